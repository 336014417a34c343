begin
  writeln;
  1
end.
{ A number begins no statement: the empty statement stands before it. }
{ expect: ocekavam end (radek 3) }
{ status: 1 }
