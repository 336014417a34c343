{ Nested loops, each holding its own limit on the stack. }
var i, j, k: integer;
begin
  for i := 1 to 3 do
    begin
      for j := i downto 1 do write(i * j, ' ');
      writeln
    end;
  { expect: 1  }
  { expect: 4 2  }
  { expect: 9 6 3  }

  { The inner start is evaluated anew for each pass of the outer loop. }
  k := 0;
  for i := 1 to 4 do
    for j := i to 4 do
      k := k + 1;
  writeln(k, ' ', i, ' ', j)        { expect: 10 4 4 }
end.
