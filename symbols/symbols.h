// The symbol table: one flat list of the declared variables, newest first, with their
// kinds and their addresses in the variable memory.
#pragma once
#include <string>

#include "base/platint.h"

enum DruhId { Nedef, Int, Real };

class PrvekTab {
public:
    PrvekTab(const char* i, DruhId d, PlatInt h, PrvekTab* n);

    std::string ident;  // the entry's own copy of the identifier
    DruhId druh;
    PlatInt hodn;     // the address
    PrvekTab* dalsi;  // the entry declared just before this one
};

extern PrvekTab* TabSym;  // the newest entry
extern PrvekTab* tmpTab;  // the first entry of the declaration group being read

PrvekTab* hledejId(const char* id);
void deklProm(const char* id);
PlatInt adrProm(const char* id);
DruhId idProm(const char* id, PlatInt* v);

// Frees every entry: the table as at process start, for a harness that translates many
// sources in one process (fuzz/).
void ResetSymbols();
