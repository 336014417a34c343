{ Statements nest through if, for and compound statements to any depth. }
var i, j, n: integer;
begin
  n := 0;
  for i := 1 to 5 do
    begin
      if i <> 3 then
        for j := 1 to i do
          begin
            if j = i then
              begin
                n := n + 1;
                write(i * j, ' ')
              end
            else
              n := n + (1 * (2 - (1 + (1 - 1))))
          end
    end;
  writeln(n)         { expect: 1 4 16 25 12 }
end.
