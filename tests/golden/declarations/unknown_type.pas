var a: integer;
    b: boolean;
begin
end.
{ expect: ocekavam integer nebo real (radek 2) }
{ status: 1 }
