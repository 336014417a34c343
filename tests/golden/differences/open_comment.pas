{ A comment left open runs to the end of the file, the end of the block with it. The line
  named is that of the end of the file: one past the last line, which ends with a line end. }
{ expect: ocekavam end (radek 9) }
{ status: 1 }
var a: integer;
begin
  a := 1 { never closed
end.
