begin
  writeln('never runs')
end.
x
{ expect: extra znaky na konci (radek 4) }
{ status: 1 }
