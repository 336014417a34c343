begin
  writeln('never runs')
end. 5
{ expect: extra znaky na konci (radek 3) }
{ status: 1 }
