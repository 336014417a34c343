{ Braces and comment marks inside a string literal are text. }
begin
  writeln('{not a comment}');
  writeln('(* nor this *)')
end.
