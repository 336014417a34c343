{ Integer arithmetic goes through single precision and back into the platform int:
  with 16 bits results wrap, with 32 bits they are exact at these sizes. }
var a: integer;
begin
  a := 32767;
  writeln(a + 1);            { expect16: -32768 }{ expect32: 32768 }
  a := -32767 - 1;
  writeln(a);                { expect: -32768 }
  writeln(a - 1);            { expect16: 32767 }{ expect32: -32769 }
  writeln(-a);               { expect16: -32768 }{ expect32: 32768 }
  writeln(300 * 300);        { expect16: 24464 }{ expect32: 90000 }
  writeln(200 * 200);        { expect16: -25536 }{ expect32: 40000 }

  { The product rounds to 1073676288 in single precision, whose low 16 bits are 0. }
  writeln(32767 * 32767);    { expect16: 0 }{ expect32: 1073676288 }

  { Literals are built in the platform int as well. }
  writeln(65536);            { expect16: 0 }{ expect32: 65536 }
  writeln(70000);            { expect16: 4464 }{ expect32: 70000 }

  { Stored results keep the wrapped value. }
  a := 32767 + 1;
  writeln(a)                 { expect16: -32768 }{ expect32: 32768 }
end.
