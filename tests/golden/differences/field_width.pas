{ There are no field widths in a write list. }
var x: real;
begin
  x := 2.5;
  writeln(x:8:2)
end.
{ expect: ocekavam ) (radek 5) }
{ status: 1 }
