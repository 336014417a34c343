{ Line ends inside comments of both kinds are counted.
  Second line of the comment.
}
(* Another comment,
   over three lines
*)
var a: integer;
begin
  a := 1 (* the expected end is missing *)
  writeln(a)
end.
{ expect: ocekavam end (radek 10) }
{ status: 1 }
