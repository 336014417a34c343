// The translation as every program of the family does it, and the whole of a program:
// the command line, the translation, then the run or the listing.
#pragma once
#include "driver/source.h"  // the translation, for the programs that include this header

// pelunk and pelunk16 (lister false), pelunk-list and pelunk16-list (lister true): the
// options, the translation, and then the run or the listing. Returns the exit status.
int pelunkMain(int argc, char* argv[], bool lister);
