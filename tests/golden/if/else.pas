{ if with and without else, the dangling else, and an empty then part. }
var a, b, x: integer;
begin
  a := 1; b := 2;
  if a < b then writeln('then') else writeln('else');   { expect: then }
  if a > b then writeln('then') else writeln('else');   { expect: else }
  if a > b then writeln('skipped');
  if a < b then writeln('no else');                     { expect: no else }

  { The else belongs to the nearest if. }
  x := 0;
  if a < b then if a > b then x := 1 else x := 2;
  writeln(x);                                           { expect: 2 }
  x := 0;
  if a > b then if a < b then x := 1 else x := 2;
  writeln(x);                                           { expect: 0 }

  { An empty statement after then. }
  x := 0;
  if a < b then else x := 2;
  writeln(x);                                           { expect: 0 }
  if a > b then else x := 2;
  writeln(x);                                           { expect: 2 }

  { Compound statements in both parts, and an if inside the else part. }
  if a = b then
    begin x := 10; writeln('equal') end
  else if a < b then
    begin x := 20; writeln('less') end                  { expect: less }
  else
    x := 30;
  writeln(x)                                            { expect: 20 }
end.
