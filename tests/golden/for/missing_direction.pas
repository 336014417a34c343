var i: integer;
begin
  for i := 1
    upto 2 do writeln(i)
end.
{ expect: ocekavam to nebo downto (radek 4) }
{ status: 1 }
