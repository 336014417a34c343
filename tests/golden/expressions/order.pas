{ The order of the emitted code shows in the results. }
var a, b, c: integer;
begin
  a := 2; b := 3; c := 10;

  { A leading sign applies to the whole first term, products included, and to
    nothing after it. }
  writeln(-2*3+10);       { expect: 4 }
  writeln(-a*b+c);        { expect: 4 }
  writeln(-a+b);          { expect: 1 }
  writeln(-(a+b)*2);      { expect: -10 }
  writeln(+5);            { expect: 5 }

  { Operators of one level group to the left. }
  writeln(10-3-2);        { expect: 5 }
  writeln(c-a-b);         { expect: 5 }
  writeln(8/2/2);         { expect: 2.000000 }
  writeln(2-(3-4));       { expect: 3 }
  writeln(c-a*b-1);       { expect: 3 }

  { "*" and "/" bind tighter than "+" and "-". }
  writeln(2+3*4);         { expect: 14 }
  writeln((2+3)*4);       { expect: 20 }
  writeln(1+6/4);         { expect: 2.500000 }

  { A sign after an operator needs parentheses. }
  writeln(a*(-b));        { expect: -6 }
  writeln(c-(-a));        { expect: 12 }
  writeln(-(-a))          { expect: 2 }
end.
