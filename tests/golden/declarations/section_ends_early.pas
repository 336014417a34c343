var a: integer;
    b: real
    c: integer;
begin
end.
{ Two declarations without a semicolon between them: the section ends at c. }
{ expect: ocekavam begin (radek 3) }
{ status: 1 }
