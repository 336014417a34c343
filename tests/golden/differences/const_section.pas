{ There is no const section. }
const n = 3;
begin
  writeln(n)
end.
{ expect: ocekavam begin (radek 2) }
{ status: 1 }
