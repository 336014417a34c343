{ Nine string literals fit into the string table. }
begin
  write('1', '2', '3', '4', '5', '6', '7', '8');
  writeln('9')
end.
{ expect: 123456789 }
