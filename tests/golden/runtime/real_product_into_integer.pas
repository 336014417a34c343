var a: integer;
begin
  a := 2 * 3;
  write(a);
  a := 2 * 3.0
end.
{ An integer times a real is a real. }
{ expect: 6Nekompatibita typu }
{ status: 1 }
