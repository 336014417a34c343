{ open point: nan-infinity, real results too large and not a number }
var x: real;
begin
  writeln(1);
  x := 1.0e38 * 1.0e38;
  writeln(x);
  writeln(-x);
  writeln(x * 0.0);
  writeln(-(x * 0.0));
  writeln(2)
end.
