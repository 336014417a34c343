var a: integer;
    b, A: real;
begin
end.
{ expect: identifikator a: druha deklarace }
{ expect: }
{ status: 1 }
