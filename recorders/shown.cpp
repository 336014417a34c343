// How the recorders show what they see.
#include "recorders/shown.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "lexer/lexer.h"
#include "symbols/symbols.h"
#include "vm/machine.h"

namespace {

// Indexed directly by TokenKind; the assert below checks only the count, so a reordered enum would
// pass it and print wrong names.
constexpr const char* kindNames[] = {"eof", "error", "ident", "int", "real", "string", "symbol"};
static_assert(std::size(kindNames) == TkSymbol + 1, "kindNames follows TokenKind");

// clang-format off
constexpr const char* symbolNames[] = {
    "Kvar", "Kif", "Kthen", "Kelse", "Kfor", "Kto", "Kdownto", "Kdo", "Kbegin", "Kend",
    "Kwrite", "Kread", "Kwriteln", "Kreadln", "Kinteger", "Kreal", "IDENT",
    "Sequal", "Sleft", "Sright", "Sassign", "Splus", "Sminus", "Sless", "Sgreat", "Snon",
    "Slessoreq", "Sgreatoreq", "Sstrednik", "Scarka", "Sdot", "S2dot", "Smal", "Sdiv",
    "UNKNOW", "NONE"};
// clang-format on
static_assert(std::size(symbolNames) == NONE + 1, "symbolNames follows LexTab");

}  // namespace

const char* kindName(int kind) { return kind >= 0 && kind <= TkSymbol ? kindNames[kind] : "?"; }
const char* symbolName(int symbol) { return symbol >= 0 && symbol <= NONE ? symbolNames[symbol] : "?"; }

std::vector<std::string> variableNames() {
    std::vector<std::string> names(MemorySize);
    // Addresses wrap as declarations are counted, so they can be negative or beyond the memory;
    // those entries get no name. The walk runs from newest to oldest, so where two entries share
    // an address the older name stays.
    for (const PrvekTab* e = TabSym; e != nullptr; e = e->dalsi)
        if (e->hodn >= 0 && e->hodn < MemorySize) names[static_cast<std::size_t>(e->hodn)] = e->ident;
    return names;
}

std::string listing(PlatInt at) {
    char text[ListingTextSize];
    ListingText(p[at], text);
    return text;
}

bool isJump(const Instr& in) { return in.typ == IFJ || in.typ == JU; }

bool pendingJump(PlatInt at) { return isJump(p[at]) && p[at].opd.hodn.cele == 0; }

std::vector<std::string> sourceLines() {
    const SourcePlaces& source = LexAPlaces;
    // The last start is past the end where the source ends with a newline: no line there.
    auto count = static_cast<long>(source.lineStarts.size());
    // For "a\n" the last start is 2, equal to the size, so it is not counted.
    if (source.lineStarts.back() == static_cast<long>(source.seen.size())) --count;
    std::vector<std::string> lines;
    for (long line = 1; line <= count; ++line) lines.emplace_back(source.lineText(line));
    return lines;
}

std::string visible(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, because with a signed char bytes from 0x80 up would be negative: they would
        // fail the range test, and the shift would index hex out of bounds.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 0x20 && c != 0x7f) || c == '\t') {
            shown += ch;
        } else if (c == 0) {
            shown += "\\0";
        } else if (c == '\n') {
            shown += "\\n";
        } else {
            constexpr char hex[] = "0123456789abcdef";
            // Two digits, high half first: 0x1b gives "\x1b".
            shown += {'\\', 'x', hex[c >> 4], hex[c & 15]};
        }
    }
    return shown;
}

Place placeOf(const Span& span) {
    Place place{};
    LexAPlaces.place(span.pos, place.line, place.col);
    return place;
}

long Statements::begin() {
    open_.push_back(count_);
    return count_++;
}

// Needs a matching begin still open. Once its own number is popped, the top of open_ is the
// holder: after two begins, the first end records 1 with parent 0, the second 0 with parent -1.
// The returned reference holds only until the next end, which may move all_.
const Statement& Statements::end(StatementKind kind, const Span& span, PlatInt from, PlatInt to) {
    const long stmt = open_.back();
    open_.pop_back();
    all_.push_back(Statement{stmt, open_.empty() ? -1 : open_.back(), kind, span, from, to});
    return all_.back();
}

std::string realText(float r) {
    // NaN compares false with everything, so its sign has to come from signbit.
    if (std::isnan(r)) return std::signbit(r) ? "-nan" : "nan";
    if (std::isinf(r)) return r < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(r));
    std::string s = text;
    // "%.9g" prints 3 as "3", which would read as an integer cell; it becomes "3.0", while "1e+10"
    // stays.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string cellText(const cislo& c) { return c.typ == 0 ? std::to_string(c.hodn.cele) : realText(c.hodn.real); }

std::string stackText() {
    std::string s = "[";
    // v is the index of the top cell, so a negative v gives "[]".
    for (PlatInt i = 0; i <= v; ++i) {
        if (i > 0) s += ", ";
        s += cellText(z[i]);
    }
    return s + "]";
}
