{ The trace of a run that ends in a diagnostic: the BOP that failed has its line, marked
  failed where the stack would be (the line before shows the stack it found), then the
  message, on standard output after what the program wrote. }
var x: real;
begin
  write('a');
  x := 1 / 0
end.
{ expect: adeleni nulou }
{ status: 1 }
