{ Output without a final line end. }
begin
  write('no line end')
end.
