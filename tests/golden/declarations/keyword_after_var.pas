var
begin
end.
{ A keyword is no identifier. }
{ expect: ocekavam identifikator (radek 2) }
{ status: 1 }
