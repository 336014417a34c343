{ 0e999 is 0 times infinity: not a number. The sum of two of them, the left one negated,
  prints as the plain loop computes it: left + right keeps the left operand's sign. }
begin
  writeln(-0e999 + 0e999);
  writeln((-0e999) * (0e999))
end.
{ expect: nan }
{ expect: nan }
