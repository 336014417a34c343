// The diagnostics explained: the table, its lookup, and the explainer of --explain.
#include "recorders/explain.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "lexer/lexer.h"
#include "recorders/shown.h"
#include "report/report.h"
#include "vm/machine.h"

namespace {

// clang-format off
constexpr Explanation table[] = {
    // Finding the source.
    {"Zadej jako parametr nazev souboru. (implicitne test.pas)", nullptr,
     "No file name was given and test.pas cannot be opened: name the source file on the command line."},
    {"Chyba pri otevirani souboru", nullptr,
     "Neither the name given nor that name with \".pas\" added is a file that can be opened: check the name and the folder."},
    {"prazdny soubor", nullptr,
     "The source holds no token, only blanks, line ends or comments: the shortest program is \"begin end.\"."},
    // About an identifier.
    {"druha deklarace", nullptr,
     "The name is declared a second time: each variable is declared once, in one of the var sections."},
    {"neni deklarovan", nullptr,
     "The name is used but not declared in a var section; a misspelt keyword (\"writln\") or one this language lacks (\"while\", \"repeat\") is taken for such a name."},
    // Syntax.
    {"chyba v syntaxy", nullptr,
     "The translator expected an operand here (a name, a number or an expression in parentheses), and found none."},
    {"chyba v syntaxy", "-",
     "A sign may stand only at the start of an expression, so \"a * -b\" needs parentheses: \"a * (-b)\"."},
    {"chyba v syntaxy", "+",
     "A sign may stand only at the start of an expression, so \"a * +b\" needs parentheses: \"a * (+b)\"."},
    {"chyba v syntaxy", ")",
     "An expression was expected before \")\": empty parentheses, or a write list \"write()\" with no item."},
    {"ocekavam operator", nullptr,
     "A condition compares two expressions: the translator expected one of = <> < > <= >= after the first one (there is no and, or or not)."},
    {"ocekavam )", nullptr,
     "The translator expected \")\" to close a parenthesis or a list: list items are separated by commas, and a condition is not written in parentheses (\"if (a = 0)\" stops at \"=\")."},
    {"ocekavam (", nullptr,
     "\"read\" and \"readln\" need a list of variables in parentheses: a \"readln\" alone, to skip the rest of an input line, is not part of this language."},
    {"ocekavam :=", nullptr,
     "An assignment needs \":=\" after its variable: \"=\" alone compares, and stands only in conditions."},
    {"ocekavam indetifikator", nullptr,
     "A read list holds only variables, separated by commas: the translator expected a variable's name."},
    {"ocekavam identifikator", nullptr,
     "The translator expected a name (after \"for\", after \"var\", or after a comma between declared names), and a keyword cannot be one."},
    {"ocekavam promennou typu integer", nullptr,
     "The variable of a for loop must be a declared integer variable, neither a real one nor an undeclared name."},
    {"ocekavam then", nullptr,
     "The translator expected \"then\" after the condition of an if, which is one comparison of two expressions."},
    {"ocekavam to nebo downto", nullptr,
     "The translator expected \"to\" or \"downto\" after the start value of a for."},
    {"ocekavam do", nullptr,
     "The translator expected \"do\" after the limit of a for."},
    {"ocekavam begin", nullptr,
     "The translator expected \"begin\" where the declarations end: a declaration is cut short, or two stand without \";\" between them, or the file begins with a byte-order mark."},
    {"ocekavam end", nullptr,
     "The translator expected \";\" or \"end\" after a complete statement: a \";\" missing between two statements is found only at the first word of the next one."},
    {"ocekavam end", "else",
     "A \";\" before \"else\" ends the if, and no statement begins with \"else\": remove that \";\"."},
    {"ocekavam end", "div",
     "\"div\" is no operator here but a name, which cannot follow a complete expression: \"a / b\" gives the quotient, a real."},
    {"ocekavam end", "mod",
     "\"mod\" is no operator here but a name, which cannot follow a complete expression: there is no remainder operator."},
    {"ocekavam :", nullptr,
     "The translator expected \":\" and a type after the names of a declaration; a misspelt \"begin\" after the declarations is taken for one more name to declare."},
    {"ocekavam integer nebo real", nullptr,
     "The type of a declaration is \"integer\" or \"real\": this language has no other."},
    {"ocekavam ;", nullptr,
     "The first declaration of a var section must end with \";\": the translator stands on the word after it."},
    {"ocekavam .", nullptr,
     "The final \"end\" of the program must be followed by a full stop: a \";\" there, or a \"begin\" without its \"end\", shows so."},
    {"extra znaky na konci", nullptr,
     "Only blanks, line ends and comments may follow the final \"end.\", and a comment left open there runs to the end of the file."},
    {"Prilis hluboke vnoreni", nullptr,
     "Parentheses or statements nest deeper than the translator allows: split the expression or the statement."},
    // Limits of the translation.
    {"Prilis dlouhy program", nullptr,
     "The program needs more than the 499 instructions the code store holds: make it shorter."},
    {"Prilis mnoho stringu", nullptr,
     "A program may write at most nine string literals, even where a text repeats an earlier one."},
    // While running.
    {"Preteceni zasobniku", nullptr,
     "The value stack's 100 cells are full, because of an expression too deep or of for loops nested in one another (each running loop keeps its limit there)."},
    {"deleni nulou", nullptr,
     "The divisor of this division is zero when it runs."},
    {"Prilis mnoho promenych", nullptr,
     "Only 100 variables have memory cells, and this one is declared beyond them."},
    {"Nekompatibita typu", nullptr,
     "A real value is stored into an integer variable: \"/\" always gives a real, and so does a real start value of a for."},
    {"Chybny kod", nullptr,
     "The machine met code the translator never makes: this is a fault of pelunk itself."},
    // Output.
    {"Chyba pri zapisu vystupu", nullptr,
     "Standard output could not be written, for instance to a full disk or to a pipe whose reader has gone: the run ends as soon as the output is handed on, with status 1 even after a successful run."},
};

// What the scanner could not read, in the order of Cause.
constexpr ScannerCause causes[] = {
    {"a letter beyond ASCII",
     "A letter with a diacritic (or any other byte beyond ASCII) is no letter of this language: outside a string or a comment a name is made of the letters a to z, the digits and \"_\" only, and the scanner stops at that letter."},
    {"a string never closed",
     "The string is never closed: a string ends with \"'\" on the line where it begins, and holds no \"'\" of its own."},
    {"a comment never closed",
     "The comment is never closed: a \"{\" needs its \"}\" and a \"(*\" its \"*)\", and without them the comment runs to the end of the file."},
    {"a point without a digit",
     "A number needs a digit after its point: \"1.0\" or \"1\", not \"1.\"."},
    {"an exponent without a digit",
     "The exponent of a number needs a digit after its \"e\" and after its sign, if it has one: \"1e5\", \"2.5e-3\"."},
    {"a character no token begins with",
     "No token of this language begins with this character (such as \"#\", \"[\", \"}\", a double quote or a control character), and it stands outside a string and a comment."},
};
// clang-format on

enum Cause { Diacritic, OpenString, OpenComment, BarePoint, BareExponent, Stray, NoCause };
// The assertion compares counts only: a row added without its enumerator stops the build, but two
// rows swapped would not, and likeliestCause, which indexes causes by the enumerator, would then
// give the wrong sentence.
static_assert(std::size(causes) == NoCause, "causes follows Cause");

// What the scanner rejected at the current token: a token it could not read, or a name or
// a keyword that ends where a byte beyond ASCII begins (the "pr" of a "prum" whose u has a
// ring).
Cause scannerCause() {
    // An empty text, from a token of no width, skips the first branch, since text[0] below needs
    // at least one byte.
    const std::string text = currentTokenText();
    if (Token == TkError && !text.empty()) {
        const auto first = static_cast<unsigned char>(text[0]);
        // The first byte tells which kind of token the scanner was in when it gave up, so the rest
        // of the text matters only for "(*" and for numbers.
        if (first == '\'') return OpenString;
        if (first == '{' || text.starts_with("(*")) return OpenComment;
        // A number that fails is sorted by whether it got as far as its exponent: "2.5e" holds an
        // "e" and is a BareExponent, while "1." holds none and is a BarePoint.
        if (first >= '0' && first <= '9')
            return text.find_first_of("eE") != std::string::npos ? BareExponent : BarePoint;
        // A byte-order mark has its sentence under "ocekavam begin"; only its first byte is
        // read when the translation stops, and no program begins with another letter of that
        // first byte.
        if (first >= 0x80) return LexAPlaces.token.pos == 0 && first == 0xEF ? NoCause : Diacritic;
        return Stray;
    }
    // The offset of the byte just after the token. A negative end is raised to 0 first, because
    // the cast would turn it into a huge offset.
    const auto after = static_cast<std::size_t>(std::max(LexAPlaces.token.end, 0L));
    // Names and keywords count here, and other symbols do not: only a word can have been cut short
    // by a letter it could not take in.
    const bool word = Token == TkIdent || (Token == TkSymbol && LexATab < IDENT);
    // The byte after the token is looked at only if it has been read into seen. For "pr" at offset
    // 0 followed by the byte 0xF9, after is 2, seen[2] is at least 0x80, and the cause is
    // Diacritic.
    if (word && after < LexAPlaces.seen.size() && static_cast<unsigned char>(LexAPlaces.seen[after]) >= 0x80)
        return Diacritic;
    return NoCause;
}

// Works on its own copy of the text. The cast to unsigned char is needed because std::tolower is
// undefined for negative values other than EOF, which a byte of 0x80 and above can be where char
// is signed.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text of the line of the source that holds offset pos, without its line end. A line
// the translation has not read to its end yet is read on from the source stream: the
// process ends after the diagnostic.
std::string lineAt(long pos) {
    long line = 0;
    long col = 0;
    // Sets line and col through references; col is not used here.
    LexAPlaces.place(pos, line, col);
    // A line number below the count of line starts means that a later line has begun, so this one
    // is already whole in seen. Without an open stream there is nothing more to read, and what was
    // seen has to do.
    if (line < static_cast<long>(LexAPlaces.lineStarts.size()) || fp == nullptr)
        return std::string(LexAPlaces.lineText(line));
    // Otherwise the offset is on the last line begun: take what was read of it, then add the rest
    // from the stream.
    std::string text = LexAPlaces.seen.substr(static_cast<std::size_t>(LexAPlaces.lineStarts.back()));
    // This consumes the input without adding it to seen, so the scanner cannot go on afterwards. c
    // is an int so that EOF stays distinct from the byte 0xFF.
    for (int c = std::getc(fp); c != EOF && c != '\n'; c = std::getc(fp)) text += static_cast<char>(c);
    // The loop drops the "\n"; the "\r" of a Windows line end is left in the text and goes here.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// The diagnostic again on standard error, where a long one (a name of a megabyte) is cut
// in its middle, as the line below it is: standard output has it whole.
std::string shortened(const std::string& said) {
    constexpr std::size_t Head = 100;  // characters kept before the cut
    constexpr std::size_t Tail = 60;   // and after it
    // A text is cut only when that makes it shorter: 163 characters stay as they are, and 164 or
    // more become 100 + 3 + 60 = 163.
    if (said.size() <= Head + Tail + 3) return said;
    return said.substr(0, Head) + "..." + said.substr(said.size() - Tail);
}

}  // namespace

std::span<const Explanation> explanations() { return table; }

// A row for the particular token wins over the general one wherever the two stand in the table;
// the general sentence is only remembered until the loop ends.
const char* explanationOf(std::string_view message, const std::string& token) {
    // The tokens in the table are in lower case, so a source that writes "DIV" still finds the
    // "div" row.
    const std::string at = lowered(token);
    const char* general = nullptr;
    for (const Explanation& e : table) {
        if (message != e.message) continue;
        // The first general row is kept. A second one would fall through to the next test, which
        // checks for null again before comparing.
        if (e.token == nullptr && general == nullptr) general = e.text;
        else if (e.token != nullptr && at == e.token) return e.text;
    }
    // Still null if no row has this message, or if its rows are all for other tokens.
    return general;
}

std::span<const ScannerCause> scannerCauses() { return causes; }

const char* likeliestCause(const Diagnostic& said, bool running) {
    // In a run the current token is merely where the translation ended and says nothing about the
    // failure, so the empty token selects the general row.
    if (running) return explanationOf(said.message, "");
    // A limit of the translation is met wherever it is, whatever the token.
    if (const Cause cause = scannerCause(); cause != NoCause && !std::string_view(said.message).starts_with("Prilis"))
        return causes[cause].text;
    // Reached when the scanner has no complaint or the message is about a limit; the token may
    // still select a more precise row, as "else" does for "ocekavam end".
    return explanationOf(said.message, currentTokenText());
}

std::string currentTokenText() {
    const auto pos = static_cast<std::size_t>(std::max(LexAPlaces.token.pos, 0L));
    // A token beyond the text read so far, or one of no width, has no text. The second test also
    // keeps the length below from being negative, which the cast would make huge.
    if (pos >= LexAPlaces.seen.size() || LexAPlaces.token.end <= LexAPlaces.token.pos) return "";
    return LexAPlaces.seen.substr(pos, static_cast<std::size_t>(LexAPlaces.token.end - LexAPlaces.token.pos));
}

Excerpt excerpt(const std::string& line, std::size_t at, std::size_t length) {
    constexpr std::size_t Before = 40;   // columns kept before the caret of a long line
    constexpr std::size_t Window = 100;  // columns of a long line shown
    const std::size_t n = line.size();
    // An offset past the line is moved to just after its last byte, where a lone caret can still
    // stand.
    at = std::min(at, n);
    // A token that runs on over several lines, such as an open comment, is marked only to the end
    // of this line.
    const std::size_t end = std::min(n, at + length);
    // A byte after the first of a UTF-8 letter takes no column of its own.
    auto continuation = [&](std::size_t i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // A byte from 0x80 to 0xBF counts as a continuation only after another byte of 0x80 and
        // above; on its own, as in Latin-1 text, it keeps its column.
        return c >= 0x80 && c < 0xC0 && i > 0 && static_cast<unsigned char>(line[i - 1]) >= 0x80;
    };
    // One byte may be shown as several characters, so columns measures the shown text and not the
    // byte.
    auto shown = [&](std::size_t i) { return line[i] == '\t' ? std::string("\t") : visible(line.substr(i, 1)); };
    auto columns = [&](std::size_t i) -> std::size_t {
        // A tab is reckoned at 8 columns, the most it can advance with the usual tab stops, since
        // its real width depends on where it stands.
        if (line[i] == '\t') return 8;
        return continuation(i) ? 0 : shown(i).size();
    };
    std::size_t from = 0;
    std::size_t to = n;
    std::size_t total = 0;
    // Stops as soon as the window is exceeded, so that a very long line is not measured to its
    // end.
    for (std::size_t i = 0; i < n && total <= Window; ++i) total += columns(i);
    if (total > Window) {
        from = at;
        // Walks left from the caret while the bytes fit in Before columns, then the window is
        // filled to the right from there. In plain ASCII of 300 bytes with at = 200, from becomes
        // 160 and to 260; with at = 10 they are 0 and 100.
        for (std::size_t used = 0; from > 0 && used + columns(from - 1) <= Before;) used += columns(--from);
        while (from > 0 && continuation(from)) --from;
        to = from;
        for (std::size_t used = 0; to < n && used + columns(to) <= Window;) used += columns(to++);
        while (to < n && continuation(to)) ++to;
    }
    Excerpt e;
    // The marks get three blanks for the three dots, or the caret would stand three columns too
    // far left.
    if (from > 0) {
        e.line = "...";
        e.marks = "   ";
    }
    for (std::size_t i = from; i < to; ++i) e.line += shown(i);
    if (to < n) e.line += "...";
    // The padding repeats the line's own tabs and gives every other byte the columns it is shown
    // in, so both lines advance alike up to the caret.
    for (std::size_t i = from; i < at; ++i)
        e.marks += line[i] == '\t' ? std::string("\t") : std::string(columns(i), ' ');
    std::size_t wide = 0;
    // Marks stop at the window's edge even where the token goes on. A tab within the token counts
    // as one mark.
    for (std::size_t i = at; i < std::min(end, to); ++i) wide += line[i] == '\t' ? 1 : columns(i);
    e.marks += '^';
    // The caret is the first mark, so 5 columns give "^~~~~". The test keeps wide - 1 from
    // wrapping round when nothing is marked, as at the end of a line.
    e.marks.append(wide > 1 ? wide - 1 : 0, '~');
    return e;
}

void Explainer::token(const TokenSeen& t) {
    atEnd_ = t.kind == TkEof;
    // The end of the file leaves lastEnd_ alone, so it still tells diagnostic where the last real
    // token ended.
    if (!atEnd_) lastEnd_ = t.end;
}

void Explainer::emit(PlatInt at, PlatInt /*line*/, const Span& made, Operand /*role*/) {
    // The vector always ends at the instruction just emitted: emitting at a lower index drops the
    // spans after it.
    spans_.resize(static_cast<std::size_t>(at) + 1);
    spans_[static_cast<std::size_t>(at)] = made;
}

void Explainer::diagnostic(const Diagnostic& said) {
    std::fprintf(out_, "%s\n", shortened(printed(said)).c_str());
    // Where it stands: the current token, or the construct of the failing instruction. At
    // the end of the file, just after the last token; a source without one has no place.
    bool placed = !running_ || (Executing >= 0 && static_cast<std::size_t>(Executing) < spans_.size());
    // The span is indexed by Executing only when placed has confirmed the index. Without a place
    // the empty Span is never printed.
    Span span = !running_ ? LexAPlaces.token : placed ? spans_[static_cast<std::size_t>(Executing)] : Span{};
    if (!running_ && atEnd_) {
        placed = lastEnd_ >= 0;
        // A span of no width gives a lone caret just after the last token.
        span = Span{lastEnd_, lastEnd_};
    }
    if (placed && !LexAPlaces.seen.empty()) {
        const Place place = placeOf(span);
        // Columns count from 1 and offsets from 0, hence the minus one.
        const Excerpt shown = excerpt(lineAt(span.pos), static_cast<std::size_t>(place.col - 1),
                                      static_cast<std::size_t>(std::max(span.end - span.pos, 0L)));
        // Both prefixes are 8 characters wide for line numbers of up to five digits, which keeps
        // the marks under the source text.
        std::fprintf(out_, "%5ld | %s\n      | %s\n", place.line, shown.line.c_str(), shown.marks.c_str());
    }
    const char* why = likeliestCause(said, running_);
    if (why != nullptr) std::fprintf(out_, "%s\n", why);
    std::fflush(out_);
}
