{ A for loop's line where the run comes back to the loop's own code: its test after each
  pass, its step after an inner loop's end, and its end; not within it (an empty body). }
var i, j, n: integer;
begin
  for i := 1 to 2 do
    for j := 1 to 2 do ;
  writeln(i)   { expect: 2 }
end.
