{ Keywords and identifiers are case-insensitive. }
VAR Suma, i: INTEGER;
Begin
  SUMA := 0;
  FOR I := 1 TO 4 DO suma := Suma + i;
  WriteLn('suma = ', sUMA)   { expect: suma = 10 }
END.
