{ The else belongs to the inner if: only the inner one gets a JU, and both end at STOP. }
var a, b, x: integer;
begin
  if a < b then if b < a then x := 1 else x := 2
end.
