{ There is no while loop: while is taken for the variable of an assignment. }
var a: integer;
begin
  while a < 3 do a := a + 1
end.
{ expect: identifikator while: neni deklarovan }
{ expect: }
{ status: 1 }
