var x: real;
begin
  x := 2e+-1
end.
{ An exponent takes one sign at most: 2e+ is no number. }
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
