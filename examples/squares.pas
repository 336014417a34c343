{ squares.pas: a table of the squares and cubes of 1 to 6.

  Items of a write list are printed with nothing between them, so the table
  writes its own spaces. }
var i: integer;
begin
  writeln('n  n*n  n*n*n');
  for i := 1 to 6 do
    begin
      write(i, '  ', i * i, '  ', i * i * i);
      writeln
    end
end.

{ expect: n  n*n  n*n*n }
{ expect: 1  1  1 }
{ expect: 2  4  8 }
{ expect: 3  9  27 }
{ expect: 4  16  64 }
{ expect: 5  25  125 }
{ expect: 6  36  216 }
