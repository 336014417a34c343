{ for ... to: start stored, limit pushed, test at the head, step, jump back, undo and DEL. }
var i: integer;
begin
  for i := 1 to 3 do write(i);
  writeln(' ', i)
end.
{ expect: 123 3 }
