{ temperature.pas: converts degrees Fahrenheit to degrees Celsius.

  celsius is a real variable, so it can hold fractions. An integer stored into
  it becomes a real; a real may never be stored into an integer variable. }
var fahrenheit: integer;
    celsius: real;
begin
  for fahrenheit := 0 to 4 do
    begin
      celsius := (fahrenheit * 50 - 32) * 5 / 9;
      writeln(fahrenheit * 50, ' F = ', celsius, ' C')
    end;

  (* Body temperature: a real literal works as well. *)
  celsius := (98.6 - 32) * 5 / 9;
  writeln('98.6 F = ', celsius, ' C')
end.

{ expect: 0 F = -17.777779 C }
{ expect: 50 F = 10.000000 C }
{ expect: 100 F = 37.777779 C }
{ expect: 150 F = 65.555557 C }
{ expect: 200 F = 93.333336 C }
{ expect: 98.6 F = 37.000000 C }
