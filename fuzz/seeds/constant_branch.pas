{ Jumps and not one cell: a comparison of constants alone decides. }
begin
  if 16737216 = 16777217 then writeln('equal') else writeln('different')
end.
