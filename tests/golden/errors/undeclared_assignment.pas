var suma: integer;
begin
  suma := 0;
  Sume := suma + 1
end.
{ The identifier is quoted in lower case, without a line number. }
{ expect: identifikator sume: neni deklarovan }
{ expect: }
{ status: 1 }
