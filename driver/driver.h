// The error reporters and the shared translation step. Every diagnostic of the system goes
// through the reporters; neither returns.
#pragma once
#include "driver/platint.h"

// Prints st (with " (radek rad)" unless rad is 0), closes the source and ends with status 1.
[[noreturn]] PlatInt chyba(const char* st, PlatInt rad);

// Prints "identifikator id: txt", then an empty line, and ends as chyba does.
[[noreturn]] void Chyba(const char* id, const char* txt);

// Flushes standard output and gives the status to end with: status itself, or 1 when the
// output could not be written (said on standard error, the only channel left).
int outputStatus(int status);

// The translation as both programs do it: opens the source (argv[1], else "test.pas"; when
// argv[1] cannot be opened, argv[1] with ".pas" appended), reads the first token, rejects a
// source without any and translates the whole program. Returns with the code store ending in
// STOP and the source still open; every error ends the process.
void translate(int argc, char* argv[]);

#ifdef PELUNK_RECOVERABLE
// The fuzz build: instead of ending the process, the reporters throw this to the harness.
struct ProcessEnd {
    int status;
};
#endif
