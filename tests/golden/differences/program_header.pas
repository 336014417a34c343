{ There is no program header: the source starts with var or begin. }
program hello;
begin
  writeln('hello')
end.
{ expect: ocekavam begin (radek 2) }
{ status: 1 }
