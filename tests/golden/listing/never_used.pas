{ The annotated listing names each address the code uses by its variable; a variable
  declared and never used takes no part. }
var never, used: integer;
    also: real;
begin
  used := 7;
  writeln(used)   { expect: 7 }
end.
