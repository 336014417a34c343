{ Integers and reals mix freely; the type of each result is settled at run time. }
var i: integer;
    x: real;
begin
  i := 7;
  writeln(2*3);           { expect: 6 }
  writeln(2*3.0);         { expect: 6.000000 }
  writeln(i+0.5);         { expect: 7.500000 }
  writeln(i-0.25);        { expect: 6.750000 }

  { "/" always gives a real, even for two integers that divide evenly. }
  writeln(7/2);           { expect: 3.500000 }
  writeln(4/2);           { expect: 2.000000 }
  writeln(i/i);           { expect: 1.000000 }
  writeln(-7/2);          { expect: -3.500000 }

  { An integer stored into a real variable becomes a real. }
  x := i;
  writeln(x);             { expect: 7.000000 }
  writeln(x*2);           { expect: 14.000000 }
  writeln(-x);            { expect: -7.000000 }

  { Real literals, exponents included. }
  writeln(0.1);           { expect: 0.100000 }
  writeln(1.5e1+2.5E-1);  { expect: 15.250000 }
  writeln(1e2);           { expect: 100.000000 }
  writeln(1E+2/1e-2);     { expect: 10000.000000 }
  writeln(1e10);          { expect: 10000000000.000000 }
  writeln(3.25)           { expect: 3.250000 }
end.
