var a, b: integer;
begin
  read(a, b);
  writeln(a, ' ', b)
end.
{ Input typed as "5,6": a reads 5; the comma is no number, so b keeps its 0 and the comma
  stays in the input. The run goes on. }
{ expect: 5 0 }
