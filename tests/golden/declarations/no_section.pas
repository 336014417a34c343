{ A program needs no var section at all. }
begin
  writeln
end.
{ expect: }
