{ args: --max-steps=1195270 limit_one_short.pas }
{ One instruction short of the run: everything is written, and the STOP is the instruction
  the limit stops, across the WebAssembly slices. }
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
{ status: 3 }
{ error: the run was stopped after 1195270 instructions (--max-steps) }
