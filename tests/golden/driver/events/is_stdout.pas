{ args: --events=/dev/stdout is_stdout.pas }
{ Standard output is a file here, and the events file is that file: the output would write
  over the events, so it is a usage error and nothing runs. Into a pipe or a terminal the
  two go in turn. }
begin
  writeln('never runs')
end.
{ status: 2 }
{ error: '/dev/stdout' is standard output; the output would overwrite the events }
