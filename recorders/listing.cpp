// The annotated listing: the source again, each line followed by its instructions.
#include "recorders/listing.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "lexer/lexer.h"
#include "recorders/shown.h"
#include "symbols/symbols.h"

void SourceListing::emit(PlatInt at, PlatInt /*line*/, const Span& made, Operand /*role*/) {
    lineOf_[static_cast<std::size_t>(at)] = placeOf(made).line;
}

void SourceListing::print() {
    const std::vector<std::string> lines = sourceLines();  // all of it: the translation read to the end

    // The names of the addresses the code loads and stores, from one walk of the table.
    std::unordered_map<PlatInt, std::string> names;
    for (PlatInt i = 0; i < ic; ++i)
        if (p[i].typ == TA) names.emplace(p[i].opd.hodn.cele, "");
    for (const PrvekTab* e = TabSym; e != nullptr; e = e->dalsi) {
        const auto found = names.find(e->hodn);
        if (found != names.end() && found->second.empty()) found->second = e->ident;
    }

    // What an instruction's line notes after its text: the name, string or value it stands
    // for, or where a jump goes; empty for none.
    auto noteOf = [&](PlatInt i) {
        std::string note;
        if (p[i].typ == TA && i + 1 < ic && p[i + 1].typ == WRT && p[i + 1].opd.hodn.cele == 2) {
            note = "string " + std::to_string(p[i].opd.hodn.cele);  // the slot, not an address
        } else if (p[i].typ == WRT && p[i].opd.hodn.cele == 2 && i > 0 && p[i - 1].typ == TA) {
            const PlatInt slot = p[i - 1].opd.hodn.cele;
            if (slot >= 0 && slot < StringSlots) note = "'" + visible(string[slot]) + "'";
        } else if (p[i].typ == TA) {
            note = names[p[i].opd.hodn.cele];
        } else if (p[i].typ == TCF) {
            note = realText(p[i].opd.hodn.real);
        } else if (isJump(p[i])) {
            const PlatInt t = p[i].opd.hodn.cele;
            if (t >= 0 && t < ic) {
                if (p[t].typ == STOP) note = "to the end";
                else note = "to line " + std::to_string(lineOf_[static_cast<std::size_t>(t)]);
            }
        }
        return note;
    };
    // The notes' column: one for the whole listing, past the longest instruction with a note
    // (a real literal's digits can be long), so that every note stands in it.
    int column = 15;
    for (PlatInt i = 0; i < ic; ++i)
        if (!noteOf(i).empty()) column = std::max(column, static_cast<int>(listing(i).size()));

    std::size_t shown = 0;  // source lines printed so far
    std::size_t under = 0;  // the line the instructions printed last stand under
    auto show = [&](std::size_t line) { std::printf("%5zu  %s\n", line, visible(lines[line - 1]).c_str()); };
    auto showUpTo = [&](std::size_t line) {
        for (; shown < line && shown < lines.size(); ++shown) show(shown + 1);
    };
    for (PlatInt i = 0; i < ic; ++i) {
        const auto line = static_cast<std::size_t>(lineOf_[static_cast<std::size_t>(i)]);
        if (line > shown) showUpTo(line);
        else if (line != under && line >= 1) show(line);  // back on a line shown before
        under = line;
        const std::string note = noteOf(i);
        if (note.empty()) std::printf("       %3d: %s\n", static_cast<int>(i), listing(i).c_str());
        else std::printf("       %3d: %-*s ; %s\n", static_cast<int>(i), column, listing(i).c_str(), note.c_str());
    }
    showUpTo(lines.size());
}
