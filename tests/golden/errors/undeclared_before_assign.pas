begin
  Suma 1
end.
{ The assignment looks its variable up before it looks for ":=". }
{ expect: identifikator suma: neni deklarovan }
{ expect: }
{ status: 1 }
