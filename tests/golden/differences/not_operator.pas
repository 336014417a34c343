{ There is no not: it is taken for a variable in the condition. }
var a: integer;
begin
  if not (a > 0) then writeln('not positive')
end.
{ expect: identifikator not: neni deklarovan }
{ expect: }
{ status: 1 }
