{ The trace of an if with else: the IFJ jumps over the then part to the else part. }
var a, x: integer;
begin
  a := 2;
  if a > 3 then x := 1 else x := 2;
  writeln(x)   { expect: 2 }
end.
