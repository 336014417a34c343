// The annotated listing: the source read again, each line followed by its instructions.
#include "recorders/listing.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "lexer/lexer.h"
#include "recorders/shown.h"
#include "symbols/symbols.h"

void SourceListing::emit(PlatInt at, PlatInt line) { lineOf_[static_cast<std::size_t>(at)] = line; }

void SourceListing::print() {
    // The source again, from the start of the stream the translation read.
    std::vector<std::string> lines(1);
    std::rewind(fp);
    for (int c = std::getc(fp); c != EOF; c = std::getc(fp)) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += static_cast<char>(c);
    }
    if (lines.back().empty()) lines.pop_back();
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();

    // The names of the addresses the code loads and stores, from one walk of the table.
    std::unordered_map<PlatInt, std::string> names;
    for (PlatInt i = 0; i < ic; ++i)
        if (p[i].typ == TA) names.emplace(p[i].opd.hodn.cele, "");
    for (const PrvekTab* e = TabSym; e != nullptr; e = e->dalsi) {
        const auto found = names.find(e->hodn);
        if (found != names.end() && found->second.empty()) found->second = e->ident;
    }

    std::size_t shown = 0;  // source lines printed so far
    auto showUpTo = [&](std::size_t line) {
        for (; shown < line && shown < lines.size(); ++shown)
            std::printf("%5zu  %s\n", shown + 1, lines[shown].c_str());
    };
    for (PlatInt i = 0; i < ic; ++i) {
        const Instr& in = p[i];
        showUpTo(static_cast<std::size_t>(
            lineOf_[static_cast<std::size_t>(i)] > 0 ? lineOf_[static_cast<std::size_t>(i)] : 0));
        std::string note;
        if (in.typ == TA && i + 1 < ic && p[i + 1].typ == WRT && p[i + 1].opd.hodn.cele == 2) {
            note = "string " + std::to_string(in.opd.hodn.cele);  // the slot, not an address
        } else if (in.typ == WRT && in.opd.hodn.cele == 2 && i > 0 && p[i - 1].typ == TA) {
            const PlatInt slot = p[i - 1].opd.hodn.cele;
            if (slot >= 0 && slot < StringSlots) note = "'" + string[slot] + "'";
        } else if (in.typ == TA) {
            note = names[in.opd.hodn.cele];
        } else if (in.typ == TCF) {
            note = realText(in.opd.hodn.real);
        } else if (isJump(in)) {
            const PlatInt t = in.opd.hodn.cele;
            if (t >= 0 && t < ic) {
                // The STOP is emitted once the end of the file is read: after the last line.
                const PlatInt line = lineOf_[static_cast<std::size_t>(t)];
                if (p[t].typ == STOP || line > static_cast<PlatInt>(lines.size())) note = "to the end";
                else note = "to line " + std::to_string(line);
            }
        }
        if (note.empty()) std::printf("       %3d: %s\n", static_cast<int>(i), listing(i).c_str());
        else std::printf("       %3d: %-16s; %s\n", static_cast<int>(i), listing(i).c_str(), note.c_str());
    }
    showUpTo(lines.size());
}
