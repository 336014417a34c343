{ countdown.pas: counts down with "downto" and shows what the loop variable
  holds once the loop is over. }
var i: integer;
begin
  for i := 10 downto 1 do
    begin
      write(i, ' ');
      if i = 6 then writeln
    end;
  writeln('lift-off!');

  { After the loop i holds the last value the body ran for. }
  writeln('i = ', i)
end.

{ expect: 10 9 8 7 6  }
{ expect: 5 4 3 2 1 lift-off! }
{ expect: i = 1 }
