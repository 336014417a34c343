{ if with and without else: the IFJ of each condition and the JU over the else part patched. }
var a, b, x: integer;
begin
  read(a, b);
  x := 0;
  if a < b then x := 1 else x := 2;
  if a = b then x := 3;
  writeln(x)
end.
{ expect: 1 }
