begin
  writeln('done')
end.
{ expect: done }
(* Comments and line ends may follow the full stop. *)

