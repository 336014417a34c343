{ Found by the native fuzzer: a NaN literal as the left operand of + or *, the right one
  another NaN. The NaN rule gives the left one's, so native code may not swap the operands
  to work on the right one's register in place. }
begin
  writeln(-0e999 + 0e9 * (0e999));
  writeln(-0e999 * (1.5 * 0e999))
end.
{ expect: nan }
{ expect: nan }
