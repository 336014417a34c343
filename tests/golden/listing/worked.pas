{ The worked example, named without its suffix: "worked" is missing, "worked.pas" is found. }
{ args: worked }
var n: integer; begin read(n); writeln('n + n = ', n + n) end.
{ expect: n + n = 42 }
