{ args: --events=is_source.pas not_events.pas }
{ The events file exists and holds something other than events (another program): a usage
  error, and that file is left as it was. }
begin
  writeln('never runs')
end.
{ status: 2 }
{ error: 'is_source.pas' holds something other than events; it is left as it is }
