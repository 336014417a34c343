{ A source of blanks, line ends and comments only holds no token. }

   	
(* a comment of the other kind,
   over two lines *)
{ expect: prazdny soubor }
{ status: 1 }
