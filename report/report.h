// The error reporters and the end of the process. Every diagnostic of the system goes
// through chyba or Chyba; neither returns.
#pragma once
#include <string>

#include "base/platint.h"
#include "base/recorder.h"

// Prints st (with " (radek rad)" unless rad is 0), closes the source and ends with status 1.
[[noreturn]] PlatInt chyba(const char* st, PlatInt rad);

// Prints "identifikator id: txt", then an empty line, and ends as chyba does.
[[noreturn]] void Chyba(const char* id, const char* txt);

// A diagnostic as chyba and Chyba print it, without its line end: "ocekavam end (radek 4)",
// "identifikator b: neni deklarovan".
std::string printed(const Diagnostic& said);

// Flushes standard output and gives the status to end with: status itself, or 1 when the
// output could not be written (said on standard error, the only channel left).
int outputStatus(int status);

// The status to end with as outputStatus gives it, after the recorder has been told the end
// (finish); 1 instead of 0 when a recorder could not write.
int endStatus(int status);

// The output could not be written (ferror(stdout)): ends the run at once, as outputStatus
// judges it (status 1, said on standard error).
[[noreturn]] void endAtWriteError();

// A recorder could not write what it records: says so on standard error, where that can
// still be written (one line: why, after the program's name), and ends the process with
// status 1. Called from the recorder's finish, when the process is ending anyway, it only
// makes that end's status 1 instead of 0.
void recordingFailed(const char* why);

// The name the program was called by, for its messages on standard error.
extern const char* ProgramName;

// The exit status of a run stopped by its step limit: neither success nor a diagnostic.
inline constexpr int StepLimitStatus = 3;

// Says on standard error that the run was stopped after `steps` instructions and ends with
// StepLimitStatus (standard output as outputStatus judges it).
[[noreturn]] void endAtStepLimit(long long steps);

// The fuzz build (fuzz/, compiled with PELUNK_RECOVERABLE) translates and runs many sources
// in one process. There, and only there:
//   - every end of the process (a diagnostic, a failed write, the step limit) throws
//     ProcessEnd to the harness instead; the step limit says nothing on standard error;
//   - native code runs only when named (vm/run.cpp); the harness runs the other engines
//     only where the plain loop, which alone counts steps, ended within its limit.
// Every module's Reset function puts its state back as it is at process start.
#ifdef PELUNK_RECOVERABLE
inline constexpr bool Recoverable = true;
#else
inline constexpr bool Recoverable = false;
#endif
struct ProcessEnd {
    int status;
};
