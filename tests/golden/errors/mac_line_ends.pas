var a: integer;begin  a := 1end.{ Old Mac line ends, a carriage return alone: no line end, and no blank either, so the  first one stops the translation, and on line 1, where everything stands. }
{ expect: ocekavam begin (radek 1) }
{ status: 1 }
