var a: integer;
begin
  writeln('never runs');
  a := a + B
end.
{ expect: identifikator b: neni deklarovan }
{ expect: }
{ status: 1 }
