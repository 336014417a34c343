// The scanner: a finite automaton over the source, one character of push-back, line
// counting. It never reports an error itself; what it cannot read is a TkError token.
#include "lexer/lexer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/recorder.h"

// clang-format off
const TabRow Tab[TabRows] = {
    {"if", Kif},         {"then", Kthen},       {"else", Kelse},     {"for", Kfor},
    {"to", Kto},         {"downto", Kdownto},   {"do", Kdo},         {"var", Kvar},
    {"begin", Kbegin},   {"end", Kend},         {"read", Kread},     {"write", Kwrite},
    {"readln", Kreadln}, {"writeln", Kwriteln}, {"real", Kreal},     {"integer", Kinteger},
    {"=", Sequal},       {":=", Sassign},       {":", S2dot},        {"(", Sleft},
    {")", Sright},       {"+", Splus},          {"-", Sminus},       {"<", Sless},
    {">", Sgreat},       {"<=", Slessoreq},     {">=", Sgreatoreq},  {"<>", Snon},
    {",", Scarka},       {";", Sstrednik},      {".", Sdot},         {"*", Smal},
    {"/", Sdiv},         {nullptr, IDENT},
};
// clang-format on

PlatInt Token = 0;
LexTab LexATab = NONE;
PlatInt LexAInt = 0;
double LexAFloat = 0.0;
std::string LexAIdent;
std::string LexAStr;
std::string LexASpec;
PlatInt CisloRadku = 1;
std::FILE* fp = nullptr;
SourcePlaces LexAPlaces;

void SourcePlaces::place(long pos, long& line, long& col) const {
    pos = std::max(pos, 0L);
    const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), pos);  // past lineStarts[0] = 0
    line = static_cast<long>(after - lineStarts.begin());
    col = pos - *(after - 1) + 1;
}

std::string_view SourcePlaces::lineText(long line) const {
    const auto k = static_cast<std::size_t>(line - 1);
    const auto from = static_cast<std::size_t>(lineStarts[k]);
    std::size_t to = k + 1 < lineStarts.size() ? static_cast<std::size_t>(lineStarts[k + 1]) - 1 : seen.size();
    if (to > from && seen[to - 1] == '\r') --to;
    return std::string_view(seen).substr(from, to - from);
}

namespace {

constexpr int NoChar = -2;  // an empty slot: neither a byte nor EOF

// The source as the automaton sees it. A carriage return directly before a newline is
// dropped, as text mode does where it translates line ends. `back` is the one character of
// push-back, `ahead` the character read while looking for that newline.
int back = NoChar;
int ahead = NoChar;
bool atEnd = false;  // the end-of-file indicator: a read has met the end of input

// Offsets in LexAPlaces.seen: where the character read last starts and ends, where the one
// pushed back starts, and where the token being read starts.
Span last;
long backPos = 0;
long tokenPos = 0;

void decide(Decision kind) {
    if (recorder != nullptr) recorder->decision(kind);
}

// Keeps the byte just taken from the file.
void keep(int c) {
    LexAPlaces.seen.push_back(static_cast<char>(c));
    if (c == '\n') LexAPlaces.lineStarts.push_back(static_cast<long>(LexAPlaces.seen.size()));
}

// Back to the start of a source.
void restart() {
    back = ahead = NoChar;
    atEnd = false;
    last = Span{};
    backPos = tokenPos = 0;
    LexAPlaces = SourcePlaces{};
}

int fromFile() {
    if (ahead != NoChar) {
        const int c = ahead;
        ahead = NoChar;
        return c;
    }
    const int c = std::getc(fp);
    if (c != EOF) keep(c);
    return c;
}

// Where the next byte of the file starts: the one read ahead is already kept.
long nextOffset() {
    const auto taken = static_cast<long>(LexAPlaces.seen.size());
    return ahead != NoChar ? taken - 1 : taken;
}

int readChar() {
    if (back != NoChar) {
        const int c = back;
        back = NoChar;
        last = Span{backPos, nextOffset()};
        return c;
    }
    last.pos = nextOffset();
    int c = fromFile();
    if (c == '\r') {
        const int d = fromFile();
        if (d == '\n') {
            c = d;
            decide(Decision::Crlf);
        } else {
            ahead = d;
        }
    }
    if (c == EOF) atEnd = true;
    last.end = nextOffset();
    return c;
}

// Pushing back end of input does nothing; a character clears the end-of-file indicator.
void pushBack(int c) {
    if (c == EOF) return;
    back = c;
    backPos = last.pos;
    atEnd = false;
}

// The token's bytes [pos, end) as the automaton read them: a carriage return before a
// newline dropped.
std::string textRead(long pos, long end) {
    std::string text;
    const std::string& seen = LexAPlaces.seen;
    for (auto i = static_cast<std::size_t>(pos); i < static_cast<std::size_t>(end); ++i)
        if (!(seen[i] == '\r' && i + 1 < seen.size() && seen[i + 1] == '\n')) text.push_back(seen[i]);
    return text;
}

LexTab lookUp(std::string& id, LexTab notFound) {
    for (char& ch : id)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (int i = 0; Tab[i].slovo != nullptr; ++i)
        if (id == Tab[i].slovo) return Tab[i].symb;
    return notFound;
}

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
PlatInt digit(int c) { return static_cast<PlatInt>(c - '0'); }

// value * 10 + digit, wrapping in the width of the platform int.
PlatInt appendDigit(PlatInt value, int c) {
    const PlatInt next = wrapAdd(wrapMul(value, 10), digit(c));
    if (static_cast<long long>(value) * 10 + digit(c) != next) decide(Decision::LiteralWrap);
    return next;
}

// The next line; with 16 bits the counter wraps past 32767.
void nextLine() {
    CisloRadku = wrapAdd(CisloRadku, 1);
    if (CisloRadku < 1) decide(Decision::LineWrap);
}

// 10 to the power n, exact up to 10^22, then the nearest double (or infinity).
double powerOfTen(PlatInt n) {
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n >= 0 && n <= 22) return exact[n];
    return std::pow(10.0, static_cast<double>(n));
}

}  // namespace

LexTab IsKeyWord(std::string& id) { return lookUp(id, IDENT); }
LexTab IsSpec(std::string& id) { return lookUp(id, UNKNOW); }

void ChrPis(std::string& str, int c) {
    if (c != 0) str.push_back(static_cast<char>(c));
}

void StrSmaz(std::string& str) { str.clear(); }

PlatInt InitLexAn(const char* fname) {
    PlatInt re = 0;
    restart();
    fp = std::fopen(fname, "rt");
    if (fp == nullptr) return 1;
    // A stream that opens but cannot be read (a directory) is not a source.
    const int first = std::getc(fp);
    if (first == EOF && std::ferror(fp) != 0) {
        std::fclose(fp);
        fp = nullptr;
        re = 1;
    } else {
        ahead = first;
        if (first != EOF) keep(first);
    }
    return re;
}

void DoneLexAn() {
    if (fp != nullptr) std::fclose(fp);
    fp = nullptr;
}

namespace {

// The states of the automaton, numbered as its transition table numbers them (11, 13 and
// 14 are not used).
enum Stav : PlatInt {
    BetweenTokens = 0,
    InIdentifier = 1,
    InString = 2,
    InInteger = 3,
    AfterPoint = 4,
    InFraction = 5,
    AfterExponentLetter = 6,
    AfterExponentSign = 7,
    InExponent = 8,
    SymbolComplete = 9,
    AfterColon = 10,
    InBraceComment = 12,
    AfterParen = 15,
    InParenComment = 16,
    AfterCommentStar = 17,
    AfterLess = 18,
    AfterGreater = 19,
};

// The first character of a special symbol: it alone is the symbol's text so far.
Stav startSymbol(int c, Stav next) {
    StrSmaz(LexASpec);
    ChrPis(LexASpec, c);
    return next;
}

// A special symbol that ends before c: c is pushed back.
PlatInt endSymbol(int c) {
    pushBack(c);
    LexATab = IsSpec(LexASpec);
    return TkSymbol;
}

PlatInt scan() {
    LexATab = NONE;
    Stav stav = BetweenTokens;
    PlatInt dms = 1;
    PlatInt exp = 0;
    PlatInt expsign = 1;
    for (;;) {
        if (atEnd) return TkEof;
        const int c = readChar();
        switch (stav) {
        case BetweenTokens:
            tokenPos = last.pos;  // a token that starts here starts with c
            if (c == ' ' || c == '\t') break;
            if (c == '\n') {
                nextLine();
                break;
            }
            if (isLetter(c)) {
                StrSmaz(LexAIdent);
                ChrPis(LexAIdent, c);
                stav = InIdentifier;
                break;
            }
            if (isDigit(c)) {
                LexAInt = digit(c);
                stav = InInteger;
                break;
            }
            // One line per kind of start character.
            // clang-format off
            switch (c) {
            case '+': case '-': case ')': case '=': case ';':
            case '.': case ',': case '*': case '/':
                      stav = startSymbol(c, SymbolComplete); break;
            case '(': stav = startSymbol(c, AfterParen); break;
            case '<': stav = startSymbol(c, AfterLess); break;
            case '>': stav = startSymbol(c, AfterGreater); break;
            case ':': stav = startSymbol(c, AfterColon); break;
            case '{': stav = InBraceComment; break;
            case '\'': StrSmaz(LexAStr); stav = InString; break;
            case EOF: return TkEof;
            default: return TkError;  // the character is consumed
            }
            // clang-format on
            break;
        case InIdentifier:
            if (isLetter(c) || isDigit(c)) {
                ChrPis(LexAIdent, c);
                if (LexAIdent.size() == IdentifierBuffer + 1) decide(Decision::LongIdentifier);
                break;
            }
            LexATab = IsKeyWord(LexAIdent);
            pushBack(c);
            return LexATab == IDENT ? TkIdent : TkSymbol;
        case InString:
            if (c == '\'') return TkString;
            if (c == '\n' || c == EOF) {
                pushBack(c);
                return TkError;
            }
            ChrPis(LexAStr, c);
            if (LexAStr.size() == StringBuffer + 1) decide(Decision::LongString);
            break;
        case InInteger:
            if (isDigit(c)) {
                LexAInt = appendDigit(LexAInt, c);
            } else if (c == '.') {
                LexAFloat = static_cast<double>(LexAInt);
                dms = 1;
                stav = AfterPoint;
            } else if (c == 'e' || c == 'E') {
                LexAFloat = static_cast<double>(LexAInt);
                exp = 0;
                expsign = 1;
                stav = AfterExponentLetter;
            } else {
                pushBack(c);
                return TkInt;
            }
            break;
        case AfterPoint:
        case InFraction:
            if (isDigit(c)) {
                // The k-th digit after the point adds d * 0.1^k.
                LexAFloat = std::pow(0.1, static_cast<double>(dms)) * static_cast<double>(digit(c)) + LexAFloat;
                dms = wrapAdd(dms, 1);
                stav = InFraction;
            } else if (stav == InFraction && (c == 'e' || c == 'E')) {
                exp = 0;
                expsign = 1;
                stav = AfterExponentLetter;
            } else {
                pushBack(c);
                return stav == AfterPoint ? TkError : TkReal;
            }
            break;
        case AfterExponentLetter:
            if (c == '+') {
                stav = AfterExponentSign;
            } else if (c == '-') {
                expsign = 0;
                stav = AfterExponentSign;
            } else if (isDigit(c)) {
                exp = digit(c);
                stav = InExponent;
            } else {
                pushBack(c);
                return TkError;
            }
            break;
        case AfterExponentSign:
            if (!isDigit(c)) {
                pushBack(c);
                return TkError;
            }
            exp = appendDigit(exp, c);
            stav = InExponent;
            break;
        case InExponent:
            if (isDigit(c)) {
                exp = appendDigit(exp, c);
                break;
            }
            if (expsign == 1) LexAFloat = powerOfTen(exp) * LexAFloat;
            else LexAFloat = std::pow(0.1, static_cast<double>(exp)) * LexAFloat;
            pushBack(c);
            return TkReal;
        case SymbolComplete: return endSymbol(c);
        case AfterColon:
        case AfterLess:
        case AfterGreater:
            if (c == '=' || (stav == AfterLess && c == '>')) {
                ChrPis(LexASpec, c);
                stav = SymbolComplete;
                break;
            }
            return endSymbol(c);
        case InBraceComment:
            if (c == '}') stav = BetweenTokens;
            else if (c == '\n') nextLine();
            else if (c == EOF) return TkError;
            break;
        case AfterParen:
            if (c == '*') {
                stav = InParenComment;
                break;
            }
            return endSymbol(c);
        case InParenComment:
            if (c == '*') stav = AfterCommentStar;
            else if (c == '\n') nextLine();
            else if (c == EOF) return TkError;
            break;
        case AfterCommentStar:
            if (c == ')') {
                stav = BetweenTokens;
            } else if (c == '*') {
            } else if (c == '\n') {
                nextLine();
                stav = InParenComment;
            } else if (c == EOF) {
                return TkError;
            } else {
                stav = InParenComment;
            }
            break;
        }
    }
}

}  // namespace

PlatInt NextToken() {
    const PlatInt kind = scan();
    // What was pushed back belongs to the next token; a token at the end holds nothing.
    const long end = back != NoChar ? backPos : last.end;
    const long pos = kind == TkEof ? end : tokenPos;
    LexAPlaces.previous = LexAPlaces.token;
    LexAPlaces.token = Span{pos, end};
    if (recorder != nullptr) recorder->token(TokenSeen{kind, LexATab, textRead(pos, end), CisloRadku, pos, end});
    return kind;
}

void ResetLexer() {
    DoneLexAn();
    Token = 0;
    LexATab = NONE;
    LexAInt = 0;
    LexAFloat = 0.0;
    LexAIdent.clear();
    LexAStr.clear();
    LexASpec.clear();
    CisloRadku = 1;
    restart();
}
