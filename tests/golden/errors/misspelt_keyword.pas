var a: integer;
begn
  a := 1
end.
{ A misspelt keyword is a name: after the declarations "begn" is read as one more name to
  declare, so a colon is expected after it, and the next token, "a", is on line 3. }
{ expect: ocekavam : (radek 3) }
{ status: 1 }
