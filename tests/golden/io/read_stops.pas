{ A read takes the longest number it can; what follows stays in the input. }
var a, b: integer;
    x: real;
begin
  b := 5; x := 9;
  read(a);         { 12, leaving abc }
  read(b);         { abc is no number: b keeps 5 }
  read(x);         { nor is it a real: x keeps 9.0 }
  writeln(a, ' ', b, ' ', x)   { expect: 12 5 9.000000 }
end.
