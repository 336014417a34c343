var i: integer;
begin
  writeln('before');
  for i := 1.5 to 3 do writeln(i)
end.
{ The start value is stored into the integer variable at run time. }
{ expect: before }
{ expect: Nekompatibita typu }
{ status: 1 }
