{ A square is no less than 0, and is 0 where its operand is: the second pass divides by
  the square of 0, real and integer, and ends the run after what the first printed. }
var x, y: real; i, j, k, n: integer;
begin
  read(k);
  for i := 1 to 2 do begin
    j := k + 2 - i;
    x := j;
    y := x * x;
    n := j * j;
    writeln(1 / y, ' ', 1 / n)
  end
end.
{ expect: 1.000000 1.000000 }
{ expect: deleni nulou }
{ status: 1 }
