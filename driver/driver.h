// The translation as every program of the family does it, and the whole of a program:
// the command line, the translation, then the run or the listing.
#pragma once

// Opens the source: argv[1], else "test.pas"; when argv[1] cannot be opened, argv[1] with
// ".pas" appended. A source that cannot be opened ends the process.
void openSource(int argc, char* argv[]);

// Reads the first token of the open source, rejects a source without any and translates
// the whole program. Returns with the code store ending in STOP and the source still open;
// every error ends the process.
void translateOpened();

// openSource, then translateOpened.
void translate(int argc, char* argv[]);

// pelunk and pelunk16 (lister false), pelunk-list and pelunk16-list (lister true): the
// options, the translation, and then the run or the listing. Returns the exit status.
int pelunkMain(int argc, char* argv[], bool lister);
