begin
  writeln(1)
end.
{ A UTF-8 byte-order mark, as some editors save it: its bytes begin no token. }
{ expect: ocekavam begin (radek 1) }
{ status: 1 }
