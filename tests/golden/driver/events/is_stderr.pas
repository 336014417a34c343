{ args: --trace --events=/dev/stderr is_stderr.pas }
{ Standard error is a file here, and the events file is that file: the trace would write
  over the events, so it is a usage error and nothing runs. }
begin
  writeln('never runs')
end.
{ status: 2 }
{ error: '/dev/stderr' is standard error; what is written there would overwrite the events }
