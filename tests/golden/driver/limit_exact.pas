{ args: --max-steps=1195271 limit_exact.pas }
{ A step limit that is exactly the instructions the run executes: it ends by itself.
  Under WebAssembly the plain loop runs in slices of 1048576 instructions; the limit is
  counted across them. }
var i, j, s: integer;
begin
  for i := 1 to 250 do
  begin
    s := 0;
    for j := 1 to 250 do s := s + j
  end;
  writeln(s)
end.
{ expect: 31375 }
