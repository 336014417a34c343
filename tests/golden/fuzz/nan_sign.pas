{ Found by the grammar fuzzer: 0e999 is 0 times infinity, not a number, and the sign of
  the NaN an operation on two NaNs gives was not the same in the pre-decoded run and in
  the plain loop (-nan against nan). Both must print what the plain loop prints. }
begin
  writeln(-0e999 + 0e999);
  writeln((-0e999) * (0e999))
end.
{ expect: nan }
{ expect: nan }
