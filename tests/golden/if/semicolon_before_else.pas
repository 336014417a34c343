var a, b, x: integer;
begin
  if a < b then x := 1;
  else x := 2
end.
{ The ";" ends the if; else then stands where a statement ends. }
{ expect: ocekavam end (radek 4) }
{ status: 1 }
