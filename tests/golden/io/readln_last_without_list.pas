var a: integer;
begin
  read(a);
  readln
end.
{ A readln at the end, without a list, to skip the rest of the line: readln needs a list,
  and the token it finds instead is the "end" of line 5. }
{ expect: ocekavam ( (radek 5) }
{ status: 1 }
