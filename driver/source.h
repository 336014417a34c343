// Opening the source and translating it, for every program of the family, the core alone
// (pelunk-plain) included.
#pragma once

// A reader that has gone makes a write fail like a full disk does (status 1, said on
// standard error), instead of ending the process by a signal.
void surviveLostReaders();

// Opens the source: name, else (null) "test.pas"; when name cannot be opened, name with
// ".pas" appended. A source that cannot be opened ends the process.
void openSource(const char* name);

// Reads the first token of the open source, rejects a source without any and translates
// the whole program. Returns with the code store ending in STOP and the source still open;
// every error ends the process.
void translateOpened();

// openSource of argv[1] (null when argc < 2), then translateOpened.
void translate(int argc, char* argv[]);
