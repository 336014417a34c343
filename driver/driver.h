// The translation as every program of the family does it, and the whole of a program:
// the command line, the translation, then the run or the listing.
#pragma once

// Opens the source: name, else (null) "test.pas"; when name cannot be opened, name with
// ".pas" appended. A source that cannot be opened ends the process.
void openSource(const char* name);

// Reads the first token of the open source, rejects a source without any and translates
// the whole program. Returns with the code store ending in STOP and the source still open;
// every error ends the process.
void translateOpened();

// openSource of argv[1] (null when argc < 2), then translateOpened.
void translate(int argc, char* argv[]);

// pelunk and pelunk16 (lister false), pelunk-list and pelunk16-list (lister true): the
// options, the translation, and then the run or the listing. Returns the exit status.
int pelunkMain(int argc, char* argv[], bool lister);
