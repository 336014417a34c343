{ The only types are integer and real. }
var done: boolean;
begin
end.
{ expect: ocekavam integer nebo real (radek 2) }
{ status: 1 }
