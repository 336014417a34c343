{ A run of ninety thousand passes, each ending in a jump back, that writes as it goes and
  ends in a diagnostic: the same output, message and status whether the loop runs in one
  piece or in slices that each come back to the caller. }
var i, j, s, c: integer;
    x: real;
begin
  s := 0;
  c := 0;
  for i := 1 to 3 do
    for j := 1 to 30000 do
    begin
      s := s + 1;
      if s = 10000 then
      begin
        s := 0;
        c := c + 1;
        write(c)
      end
    end;
  writeln;
  x := 1 / s
end.
{ expect: 123456789 }
{ expect: deleni nulou }
{ status: 1 }
