{ A string cannot hold an apostrophe: 'it''s' is two strings side by side. }
begin
  writeln('it''s')
end.
{ expect: ocekavam ) (radek 3) }
{ status: 1 }
