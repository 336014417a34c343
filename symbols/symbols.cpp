// The symbol table. The list keeps declaration order (the typing of a group walks it);
// an index from text to entry makes every lookup constant time, so a source of a million
// declarations translates in linear time. Names are unique, so the index finds exactly the
// entry the walk from the newest entry would find.
#include "symbols/symbols.h"

#include <string_view>
#include <unordered_map>

#include "base/recorder.h"
#include "report/report.h"

PrvekTab* TabSym = nullptr;
PrvekTab* tmpTab = nullptr;

namespace {

std::unordered_map<std::string_view, PrvekTab*> byName;  // keys view the entries' texts

// The next free address. It counts every declaration and wraps in the width of the
// platform int; addresses outside the memory are rejected where they are used.
PlatInt volna_adr = 0;

}  // namespace

PrvekTab::PrvekTab(const char* i, DruhId d, PlatInt h, PrvekTab* n) : ident(i), druh(d), hodn(h), dalsi(n) {}

PrvekTab* hledejId(const char* id) {
    const auto found = byName.find(id);
    return found == byName.end() ? nullptr : found->second;
}

void deklProm(const char* id) {
    if (hledejId(id) != nullptr) Chyba(id, "druha deklarace");
    TabSym = new PrvekTab(id, Nedef, volna_adr, TabSym);
    byName.emplace(TabSym->ident, TabSym);
    if (recorder != nullptr) recorder->declare(TabSym->ident, volna_adr);
    volna_adr = wrapAdd(volna_adr, 1);
}

PlatInt adrProm(const char* id) {
    const PrvekTab* entry = hledejId(id);
    if (entry == nullptr) Chyba(id, "neni deklarovan");
    return entry->hodn;
}

DruhId idProm(const char* id, PlatInt* v) {
    const PrvekTab* entry = hledejId(id);
    if (entry == nullptr) return Nedef;
    if (v != nullptr) *v = entry->hodn;
    return entry->druh;
}

void ResetSymbols() {
    while (TabSym != nullptr) {
        PrvekTab* next = TabSym->dalsi;
        delete TabSym;
        TabSym = next;
    }
    tmpTab = nullptr;
    byName.clear();
    volna_adr = 0;
}
