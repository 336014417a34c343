{ Empty statements: an empty compound statement, bare semicolons, a ";" before end. }
begin
  begin end;
  ; ;
  begin writeln('after the empty statements'); end;
end.
{ expect: after the empty statements }
