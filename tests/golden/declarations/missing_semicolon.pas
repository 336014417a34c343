var a: integer;
var b: real
begin
  writeln
end.
{ The first declaration of a section needs its semicolon. }
{ expect: ocekavam ; (radek 3) }
{ status: 1 }
