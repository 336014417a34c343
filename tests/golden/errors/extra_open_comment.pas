begin
  writeln('never runs')
end.
(* This comment is never closed: the braces below are text inside it.
{ expect: extra znaky na konci (radek 7) }
{ status: 1 }
