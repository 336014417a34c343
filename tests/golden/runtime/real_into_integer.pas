var a: integer;
    x: real;
begin
  x := 4;
  writeln(x);
  a := 4 / 2;
  writeln('never printed')
end.
{ expect: 4.000000 }
{ expect: Nekompatibita typu }
{ status: 1 }
