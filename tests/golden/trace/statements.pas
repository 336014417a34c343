{ Each statement's source line where the run enters it: the loop's body at each pass, the
  branch an if takes, a compound statement through its first statement, the loop's header
  where the run comes back to its step, its test and its end; and the annotated listing,
  where the loop's test and step stand under its header. }
var i, s: integer;
begin
  s := 0;
  for i := 1 to 2 do
  begin
    if i = 1 then s := s + 10 else
      s := s - i
  end;
  writeln(s)   { expect: 8 }
end.
