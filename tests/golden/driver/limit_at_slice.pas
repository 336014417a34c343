{ args: --max-steps=1048576 limit_at_slice.pas }
{ A limit that ends with the first WebAssembly slice of the plain loop stops the run there. }
var i, j, s: integer;
begin
  for i := 1 to 250 do
  begin
    s := 0;
    for j := 1 to 250 do s := s + j
  end;
  writeln(s)
end.
{ status: 3 }
{ error: the run was stopped after 1048576 instructions (--max-steps) }
