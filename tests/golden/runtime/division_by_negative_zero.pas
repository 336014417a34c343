var x: real;
begin
  x := 0.0;
  writeln(1 / 0.5);
  writeln(1 / (-x))
end.
{ expect: 2.000000 }
{ expect: deleni nulou }
{ status: 1 }
