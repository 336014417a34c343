{ An integer literal keeps the bits of its width: TC 70000 for 32 bits, TC 4464 for 16. }
begin writeln(70000) end.
{ expect32: 70000 }
{ expect16: 4464 }
