{ With 32 bits an integer above 2^24 = 16777216 rounds to single precision wherever it
  is computed, compared or stored; loading, pushing and printing it stay exact. With
  16 bits the same literals wrap: 16777216 is 0, 16777217 is 1, 16777219 is 3. }
var a: integer;
begin
  writeln(16777217);                 { expect16: 1 }{ expect32: 16777217 }
  writeln(16777216 + 1);             { expect16: 1 }{ expect32: 16777216 }
  writeln(16777217 + 0);             { expect16: 1 }{ expect32: 16777216 }
  a := 16777219;
  writeln(a);                        { expect16: 3 }{ expect32: 16777220 }
  if 16777216 = 16777217 then writeln('equal') else writeln('different');
  { expect16: different }{ expect32: equal }
  a := 16777215;
  writeln(a + 1, ' ', a - 1)         { expect16: 0 -2 }{ expect32: 16777216 16777214 }
end.
