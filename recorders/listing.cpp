// The annotated listing: the source again, each line followed by its instructions.
#include "recorders/listing.h"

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

    std::size_t shown = 0;  // source lines printed so far
    std::size_t under = 0;  // the line the instructions printed last stand under
    auto show = [&](std::size_t line) { std::printf("%5zu  %s\n", line, visible(lines[line - 1]).c_str()); };
    auto showUpTo = [&](std::size_t line) {
        for (; shown < line && shown < lines.size(); ++shown) show(shown + 1);
    };
    for (PlatInt i = 0; i < ic; ++i) {
        const Instr& in = p[i];
        const auto line = static_cast<std::size_t>(lineOf_[static_cast<std::size_t>(i)]);
        if (line > shown) showUpTo(line);
        else if (line != under && line >= 1) show(line);  // back on a line shown before
        under = line;
        std::string note;
        if (in.typ == TA && i + 1 < ic && p[i + 1].typ == WRT && p[i + 1].opd.hodn.cele == 2) {
            note = "string " + std::to_string(in.opd.hodn.cele);  // the slot, not an address
        } else if (in.typ == WRT && in.opd.hodn.cele == 2 && i > 0 && p[i - 1].typ == TA) {
            const PlatInt slot = p[i - 1].opd.hodn.cele;
            if (slot >= 0 && slot < StringSlots) note = "'" + visible(string[slot]) + "'";
        } else if (in.typ == TA) {
            note = names[in.opd.hodn.cele];
        } else if (in.typ == TCF) {
            note = realText(in.opd.hodn.real);
        } else if (isJump(in)) {
            const PlatInt t = in.opd.hodn.cele;
            if (t >= 0 && t < ic) {
                if (p[t].typ == STOP) note = "to the end";
                else note = "to line " + std::to_string(lineOf_[static_cast<std::size_t>(t)]);
            }
        }
        if (note.empty()) std::printf("       %3d: %s\n", static_cast<int>(i), listing(i).c_str());
        // The note's column, one blank after a longer instruction (a real literal's digits).
        else std::printf("       %3d: %-15s ; %s\n", static_cast<int>(i), listing(i).c_str(), note.c_str());
    }
    showUpTo(lines.size());
}
