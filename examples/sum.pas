{ sum.pas: adds up the whole numbers from 1 to n.

  The program reads n from the input (sum.in holds 10), counts with a for loop
  and prints the running sum. }
var n, i, sum: integer;
begin
  read(n);
  sum := 0;
  for i := 1 to n do
    sum := sum + i;
  writeln('1 + 2 + ... + ', n, ' = ', sum);

  { Gauss found a shortcut: n * (n + 1) / 2. The "/" always gives a real number,
    so the result is printed with six decimals. }
  writeln('n * (n + 1) / 2 = ', n * (n + 1) / 2)
end.

{ expect: 1 + 2 + ... + 10 = 55 }
{ expect: n * (n + 1) / 2 = 55.000000 }
