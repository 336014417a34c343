begin
  writeln
end;
{ expect: ocekavam . (radek 3) }
{ status: 1 }
