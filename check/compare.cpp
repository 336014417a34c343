// The classes of a difference, and the line that shows it.
#include "check/compare.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The line end is left out. The start may equal the text's size, which gives an empty line, but
// must not pass it, or substr throws.
std::string lineAt(const std::string& text, std::size_t from) {
    const std::size_t end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A missing line gives the bare word nothing, an empty one gives ''. Control characters are made
// visible (byte 0x1b as \x1b), while bytes from 0x80 up pass through, so UTF-8 text stays
// readable.
std::string shown(const std::string& line, bool present) {
    if (!present) return "nothing";
    std::string s = "'";
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            s += "\u240d";
        } else if (c == '\t') {
            s += "\u2409";
        } else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            s += hex;
        } else {
            s += c;
        }
    }
    return s + "'";
}

// The line from its column on, or up to it, cut short.
std::string head(const std::string& line) {
    // around writes to its column argument, so head and tail pass it a local they then drop.
    std::size_t column = 0;
    return around(line, column);
}
std::string tail(const std::string& line) {
    std::size_t column = line.size();
    return around(line, column);
}

// How the line starting at at differs, in words where the difference cannot be seen: a line
// end (⏎) or a carriage return (␍).
std::string lineDifference(const std::string& want, const std::string& got, std::size_t at) {
    // The offset at must start a line in both texts, as compare makes sure. The cases run from
    // differences that cannot be seen in the printed text to the plain one, which is the fallback.
    const std::string a = lineAt(want, at);
    const std::string b = lineAt(got, at);
    const bool hasA = at < want.size();
    const bool hasB = at < got.size();
    const bool endA = want.find('\n', at) != std::string::npos;
    const bool endB = got.find('\n', at) != std::string::npos;
    if (hasA && hasB && a == b && endA != endB)
        return "the same text " + shown(tail(a), true) + ", but " +
               (endA ? "pelunk ends it with a line end (\u23ce) and the other does not"
                     : "the other ends it with a line end (\u23ce) and pelunk does not");
    if (hasA && hasB && a + '\r' == b)
        return "the same text " + shown(tail(a), true) +
               ", but the other has a carriage return (\u240d) before its line end";
    if (hasA && hasB && b + '\r' == a)
        return "the same text " + shown(tail(b), true) +
               ", but pelunk has a carriage return (\u240d) before its line end";
    // For a line ab against abc, column stops at 2 and the result is: after 'ab', pelunk ends the
    // line and the other goes on with 'c' (column 3). This needs a line end after the shorter
    // line; without one the general form below is used.
    std::size_t column = 0;
    while (column < a.size() && column < b.size() && a[column] == b[column]) ++column;
    // One ends the line where the other goes on: the line end is the first difference.
    if (hasA && hasB && column == std::min(a.size(), b.size()) && (a.size() < b.size() ? endA : endB))
        return "after " + shown(tail(a.substr(0, column)), true) + ", " +
               (a.size() < b.size()
                    ? "pelunk ends the line (\u23ce) and the other goes on with " + shown(head(b.substr(column)), true)
                    : "the other ends the line (\u23ce) and pelunk goes on with " +
                          shown(head(a.substr(column)), true)) +
               " (column " + std::to_string(column + 1) + ")";
    // Separate copies, because around moves the column it is given and the two lines may be cut
    // differently; column itself is still needed for the number printed.
    std::size_t inA = column;
    std::size_t inB = column;
    return "expected " + shown(around(a, inA), hasA) + ", got " + shown(around(b, inB), hasB) +
           (hasA && hasB ? " (from column " + std::to_string(column + 1) + ")" : "");
}

// Where pelunk's diagnostic starts in the line (output may stand before it), or npos when
// the line holds none: one of its messages, alone or with " (radek N)" after it, that ends
// the line; or "identifikator NAME: ..." of a name's message.
std::size_t diagnosticIn(const std::string& line) {
    // The earliest start over all the messages wins, so a message that is the tail of a longer one
    // does not hide the beginning of the longer one.
    std::size_t best = std::string::npos;
    for (const std::string& m : pelunkMessages()) {
        for (std::size_t at = line.rfind(m); at != std::string::npos;
             at = at == 0 ? std::string::npos : line.rfind(m, at - 1)) {
            const std::string rest = line.substr(at + m.size());
            bool ends = rest.empty();
            if (!ends && rest.rfind(" (radek ", 0) == 0 && rest.back() == ')') {
                // The prefix has 8 characters and the closing parenthesis is one more, so " (radek
                // 12)", 11 long, leaves 2 characters: 12. The prefix ends in a space, so the
                // parenthesis comes after it and the size is at least 9. A minus passes too.
                const std::string n = rest.substr(8, rest.size() - 9);
                ends = !n.empty() && n.find_first_not_of("-0123456789") == std::string::npos;
            }
            if (ends && (best == std::string::npos || at < best)) best = at;
            if (ends) break;
        }
    }
    for (const char* named : {": druha deklarace", ": neni deklarovan"}) {
        const std::size_t ending =
            line.size() >= std::strlen(named) ? line.size() - std::strlen(named) : std::string::npos;
        if (ending == std::string::npos || line.compare(ending, std::string::npos, named) != 0) continue;
        // The prefix is 14 characters long, and the name after it may hold no space before the
        // colon. In "identifikator x: druha deklarace" the ending starts at 15 and the next space
        // is at 16, so the match holds.
        const std::size_t at = line.rfind("identifikator ", ending);
        if (at != std::string::npos && line.find(' ', at + 14) >= ending && (best == std::string::npos || at < best))
            best = at;
    }
    return best;
}

}  // namespace

// Cuts a long line to about Margin bytes on either side of column, and moves column so that it
// marks the same place in the result. A line of up to 2 * Margin + 20 bytes comes back whole, with
// column untouched.
std::string around(const std::string& line, std::size_t& column) {
    if (line.size() <= 2 * Margin + 20) return line;
    // Never inside a character of UTF-8.
    auto start = [&](std::size_t at) {
        while (at > 0 && at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    column = std::min(column, line.size());
    const std::size_t from = column > Margin ? start(column - Margin) : 0;
    const std::size_t to = start(std::min(line.size(), column + Margin));
    std::string s = from > 0 ? "\u2026" : "";
    // The ellipsis takes 3 bytes in UTF-8: with the cut at byte 60, column 100 becomes 43.
    column = column - from + s.size();
    s += line.substr(from, to - from);
    if (to < line.size()) s += "\u2026";
    return s;
}

// diagnosticIn looks for these at the end of a line, and their order does not matter to it. A
// message that is absent here would have its differences classed as wrong output.
const std::vector<std::string>& pelunkMessages() {
    static const std::vector<std::string> all = {"Chyba pri otevirani souboru",
                                                 "Chybny kod",
                                                 "Nekompatibita typu",
                                                 "Preteceni zasobniku",
                                                 "Prilis dlouhy program",
                                                 "Prilis hluboke vnoreni",
                                                 "Prilis mnoho promenych",
                                                 "Prilis mnoho stringu",
                                                 "Zadej jako parametr nazev souboru. (implicitne test.pas)",
                                                 "chyba v syntaxy",
                                                 "deleni nulou",
                                                 "extra znaky na konci",
                                                 "ocekavam (",
                                                 "ocekavam )",
                                                 "ocekavam .",
                                                 "ocekavam :",
                                                 "ocekavam :=",
                                                 "ocekavam ;",
                                                 "ocekavam begin",
                                                 "ocekavam do",
                                                 "ocekavam end",
                                                 "ocekavam identifikator",
                                                 "ocekavam indetifikator",
                                                 "ocekavam integer nebo real",
                                                 "ocekavam operator",
                                                 "ocekavam promennou typu integer",
                                                 "ocekavam then",
                                                 "ocekavam to nebo downto",
                                                 "prazdny soubor",
                                                 "druha deklarace",
                                                 "neni deklarovan"};
    return all;
}

// The text with each run of digits as one 9.
std::string numbersAsNine(const std::string& text) {
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9') s += '9';
        } else {
            s += c;
        }
    }
    return s;
}

std::string symptom(const Verdict& v) { return std::string(className(v.kind)) + ": " + numbersAsNine(v.detail); }

// Coarser than symptom, as it leaves out the rest of the line: 12 printed as 13 gives "wrong
// output: 9 / 9". Verdicts without words, such as a crash or a wrong status, fall back to the
// symptom.
std::string fault(const Verdict& v) {
    if (v.words.empty()) return symptom(v);
    return std::string(className(v.kind)) + ": " + numbersAsNine(v.words);
}

const char* className(Class kind) {
    switch (kind) {
    case Class::Agree: return "agree";
    case Class::TimeOut: return "time-out";
    case Class::Flood: return "output flood";
    case Class::Crash: return "crash";
    case Class::NothingPrinted: return "nothing printed";
    case Class::WrongDiagnostic: return "wrong diagnostic";
    case Class::WrongOutput: return "wrong output";
    case Class::WrongStatus: return "wrong status";
    }
    return "?";
}

// The first row that covers the limit is taken, so the rows must stand in ascending order of
// steps. A limit beyond the last row gets the last row's seconds.
double secondsFor(long long stepLimit) {
    for (const TimeRow& row : TimeTable)
        if (stepLimit <= row.steps) return row.seconds;
    return std::end(TimeTable)[-1].seconds;
}

// The order of the tests matters: a run that was stopped or crashed may have printed just part of
// its output, so its ending is judged before its text. The status is compared last, when the
// outputs are equal. If nothing differs, the verdict is returned as constructed.
Verdict compare(const RunResult& reference, const RunResult& other, const Limits& limits) {
    Verdict v;
    // A run ended by its limit on processor time (reached before the wall time by a run of
    // several threads) ran too long as well.
    if (other.timedOut || other.signal == SIGXCPU) {
        char detail[96];
        if (other.timedOut)
            std::snprintf(detail, sizeof detail, "still running after its time limit of %g s", limits.seconds);
        else std::snprintf(detail, sizeof detail, "ended by its limit of %ld s of processor time", cpuSeconds(limits));
        v.kind = Class::TimeOut;
        v.detail = detail;
        return v;
    }
    if (other.flooded) {
        v.kind = Class::Flood;
        v.detail = "more than " + std::to_string(limits.output) + " bytes of output";
        return v;
    }
    if (other.signal != 0 || other.failed) {
        v.kind = Class::Crash;
        if (other.failed) {
            v.detail = "could not be run";
        } else {
            // The name is null for a signal without one, and then the number stands alone; signal
            // 11 gives "killed by signal 11 (SIGSEGV)".
            const char* name = sigabbrev_np(other.signal);
            v.detail =
                "killed by signal " + std::to_string(other.signal) + (name ? std::string(" (SIG") + name + ")" : "");
        }
        return v;
    }
    if (other.out != reference.out) {
        if (other.out.empty()) {
            v.kind = Class::NothingPrinted;
            v.detail = "expected " + shown(lineAt(reference.out, 0), true);
            return v;
        }
        // The loop stops at the first differing byte, so at lies inside the common beginning or at
        // its end and is a line start in both texts. For 1, 2, 3 against 1, 2, 4 on separate
        // lines, at is 4 and line is 3.
        std::size_t at = 0;  // the start of the first line that differs
        std::size_t line = 1;
        for (std::size_t i = 0; i < reference.out.size() && i < other.out.size() && reference.out[i] == other.out[i];
             ++i)
            if (reference.out[i] == '\n') {
                at = i + 1;
                ++line;
            }
        const std::string want = lineAt(reference.out, at);
        const std::string got = lineAt(other.out, at);
        // pelunk's diagnostic is recognised by its message (output may stand before it on its
        // line), or is the empty line after a name's message; output before it is compared
        // as output.
        bool diagnostic = false;
        if (reference.status == 1) {
            // In the test for the line after a name's message, rfind gives npos when that message
            // is on the first line, and adding 1 wraps it to 0, the start of the text.
            const std::size_t from = diagnosticIn(want);
            const bool afterName =
                want.empty() && at >= 2 && reference.out[at - 1] == '\n' &&
                lineAt(reference.out, reference.out.rfind('\n', at - 2) + 1).rfind("identifikator ", 0) == 0;
            // The other run must match up to where the message starts. If "5deleni nulou" is
            // expected, "5" alone is a wrong diagnostic, while "6deleni nulou" is a wrong output.
            diagnostic = afterName || (from != std::string::npos && got.compare(0, from, want, 0, from) == 0);
        }
        v.kind = diagnostic ? Class::WrongDiagnostic : Class::WrongOutput;
        // The words where the lines first differ: around that column, the characters of the
        // same kind as the one there (a number's digits and point, a word's letters).
        std::size_t column = 0;
        while (column < want.size() && column < got.size() && want[column] == got[column]) ++column;
        auto wordAt = [column](const std::string& text, bool present) {
            if (!present) return std::string("(nothing)");
            if (column >= text.size()) return std::string("(line end)");
            auto kind = [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return std::isdigit(u) || c == '.' ? 1 : std::isalpha(u) ? 2 : 0;
            };
            // The kind is taken from each text by itself: 12 against 1x differs at column 1 and
            // gives "12 / x". A character that is no digit, point or letter stands alone. Widening
            // to the left takes in the equal beginning, so 3.141 against 3.142 shows both numbers
            // whole.
            const int k = kind(text[column]);
            if (k == 0) return text.substr(column, 1);
            std::size_t from = column;
            while (from > 0 && kind(text[from - 1]) == k) --from;
            std::size_t to = column;
            while (to < text.size() && kind(text[to]) == k) ++to;
            return text.substr(from, to - from);
        };
        v.words = wordAt(want, at < reference.out.size()) + " / " + wordAt(got, at < other.out.size());
        v.detail = "line " + std::to_string(line) + ": " + lineDifference(reference.out, other.out, at);
        return v;
    }
    if (other.status != reference.status) {
        v.kind = Class::WrongStatus;
        v.detail = "status " + std::to_string(other.status) + ", expected " + std::to_string(reference.status);
    }
    return v;
}
