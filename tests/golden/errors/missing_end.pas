var x, y: integer;
begin
  x := 1
  y := 2
end.
{ A missing ";" between two statements shows as a missing end. }
{ expect: ocekavam end (radek 4) }
{ status: 1 }
