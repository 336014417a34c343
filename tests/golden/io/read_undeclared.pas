var a: integer;
begin
  read(a, Beta)
end.
{ expect: identifikator beta: neni deklarovan }
{ expect: }
{ status: 1 }
