var a,
  : integer;
begin
end.
{ expect: ocekavam identifikator (radek 2) }
{ status: 1 }
