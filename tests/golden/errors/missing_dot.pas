{ expect: ocekavam . (radek 5) }{ status: 1 }
begin
  writeln
end
