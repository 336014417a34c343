var a: integer;
begin
  a := 0;
  write('before ');
  writeln(1 / 2);
  writeln(7 / a);
  writeln('never printed')
end.
{ Output written before the error comes first. }
{ expect: before 0.500000 }
{ expect: deleni nulou }
{ status: 1 }
