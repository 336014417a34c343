{ The same NaN fails every comparison, so i reaches its square as read: 4097 * 4097 goes
  through single precision, which rounds it to 16785408. }
var x, w, z, a: real; k, i: integer;
begin
  read(i);
  x := 1.0e39; x := x + 1;
  w := x;
  if k = 0 then x := 0;
  z := x * w;
  a := 0;
  if z < 1 then writeln('lt') else
  if a < z then writeln('lt2') else
  if i < z then writeln('lt3') else
  if i > z then writeln('gt') else writeln(i * i)
end.
{ expect16: 8192 }{ expect32: 16785408 }
