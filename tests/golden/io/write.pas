{ Write items follow each other with nothing between them; only writeln ends a line. }
var i: integer;
    x: real;
begin
  i := 42; x := 2.5;
  write('i=', i);
  write;
  write(', x=', x, ', sum=', i + x);
  writeln;                           { expect: i=42, x=2.500000, sum=44.500000 }
  writeln(i, i, -i);                 { expect: 4242-42 }
  writeln('', 'empty strings print nothing', '');   { expect: empty strings print nothing }
  writeln;                           { expect: }
  writeln(x, -x)                     { expect: 2.500000-2.500000 }
end.
