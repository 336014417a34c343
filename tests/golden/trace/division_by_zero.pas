{ The trace of a run that ends in a diagnostic: the last line is the BOP's stack before it
  failed, then the message, on standard output after what the program wrote. }
var x: real;
begin
  write('a');
  x := 1 / 0
end.
{ expect: adeleni nulou }
{ status: 1 }
