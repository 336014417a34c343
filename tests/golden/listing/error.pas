{ A translation error: the listing program reports it as pelunk does, and lists nothing. }
var a: integer
begin writeln end.
{ expect: ocekavam ; (radek 3) }
{ status: 1 }
{ liststatus: 1 }
