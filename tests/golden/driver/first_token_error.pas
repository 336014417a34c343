} { A character that begins no token is still handed to the translator. }
begin
  writeln('never runs')
end.
{ expect: ocekavam begin (radek 1) }
{ status: 1 }
