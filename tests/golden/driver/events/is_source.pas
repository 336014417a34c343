{ args: --events=./is_source.pas is_source.pas }
{ The events file is the source under another spelling: a usage error, and the source is
  left as it was, neither translated nor written. }
begin
  writeln('never runs')
end.
{ status: 2 }
{ error: './is_source.pas' is the source; the events would overwrite it }
