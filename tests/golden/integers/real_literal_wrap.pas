{ A real literal's digits are gathered in the platform int, as an integer's are, and wrap
  with it; only a literal with an exponent is computed as a real. }
begin
  writeln(40000.0);          { expect16: -25536.000000 }{ expect32: 40000.000000 }
  writeln(4e4);              { expect: 40000.000000 }
  writeln(123456789012.5)    { expect16: 6676.500000 }{ expect32: -1097262592.000000 }
end.
