var i: integer;
begin
  for i := 1 to n do writeln(i)
end.
{ expect: identifikator n: neni deklarovan }
{ expect: }
{ status: 1 }
