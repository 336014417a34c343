{ average.pas: reads some numbers and prints the smallest, the largest and the
  average.

  The first number of the input says how many numbers follow (average.in holds
  5 and then 4 8 15 16 23). }
var count, i: integer;
    number, total, smallest, largest: real;
begin
  read(count);
  total := 0;
  for i := 1 to count do
    begin
      read(number);
      if i = 1 then
        begin smallest := number; largest := number end
      else
        begin
          if number < smallest then smallest := number;
          if number > largest then largest := number
        end;
      total := total + number
    end;
  writeln('smallest: ', smallest);
  writeln('largest:  ', largest);
  writeln('average:  ', total / count)
end.

{ expect: smallest: 4.000000 }
{ expect: largest:  23.000000 }
{ expect: average:  13.200000 }
