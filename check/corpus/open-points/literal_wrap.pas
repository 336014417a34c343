{ open point: literal-wrap, an integer literal beyond both widths }
begin
  writeln(99999999999)
end.
