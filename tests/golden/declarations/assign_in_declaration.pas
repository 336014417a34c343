var a := 1;
begin
end.
{ The scanner delivers ":=" as one symbol, which is no colon. }
{ expect: ocekavam : (radek 1) }
{ status: 1 }
