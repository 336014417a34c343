var a, b: integer;
    c d: real;
begin
end.
{ expect: ocekavam : (radek 2) }
{ status: 1 }
