var x, y,
    X: integer;
begin
end.
{ expect: identifikator x: druha deklarace }
{ expect: }
{ status: 1 }
