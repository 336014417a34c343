{ The file the programs read when given no argument; also a case of its own. }
begin writeln end.
{ expect: }
