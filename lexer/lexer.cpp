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
Span LexASpan;
Span LexAPrevSpan;
std::string SourceSeen;

namespace {

constexpr int NoChar = -2;  // an empty slot: neither a byte nor EOF

// The source as the automaton sees it. A carriage return directly before a newline is
// dropped, as text mode does where it translates line ends. `back` is the one character of
// push-back, `ahead` the character read while looking for that newline.
int back = NoChar;
int ahead = NoChar;
bool atEnd = false;  // the end-of-file indicator: a read has met the end of input

// Byte offsets in the source, for a recorder: the bytes taken from the file, where the
// character last read starts and ends, and where the pushed-back one starts.
long taken = 0;
long lastPos = 0;
long lastEnd = 0;
long backPos = 0;
std::vector<long> lineStarts{0};  // the offset of each line of SourceSeen

// Keeps the byte just taken, the one at offset taken - 1.
void keep(int c) {
    SourceSeen.push_back(static_cast<char>(c));
    if (c == '\n') lineStarts.push_back(taken);
}

// Counts a byte taken from the file and, for a recorder, keeps it.
void took(int c) {
    ++taken;
    if (recorder != nullptr) keep(c);
}

// Back to the start of a source.
void restart() {
    back = ahead = NoChar;
    atEnd = false;
    taken = lastPos = lastEnd = backPos = 0;
    SourceSeen.clear();
    lineStarts.assign(1, 0);
    LexASpan = LexAPrevSpan = Span{};
}

int fromFile() {
    if (ahead != NoChar) {
        const int c = ahead;
        ahead = NoChar;
        return c;
    }
    const int c = std::getc(fp);
    if (c != EOF) took(c);
    return c;
}

long nextOffset() { return ahead != NoChar ? taken - 1 : taken; }

int readChar() {
    if (back != NoChar) {
        const int c = back;
        back = NoChar;
        lastPos = backPos;
        lastEnd = nextOffset();
        return c;
    }
    lastPos = nextOffset();
    int c = fromFile();
    if (c == '\r') {
        const int d = fromFile();
        if (d == '\n') {
            c = d;
            if (recorder != nullptr) recorder->decision("crlf");
        } else {
            ahead = d;
        }
    }
    if (c == EOF) atEnd = true;
    lastEnd = nextOffset();
    return c;
}

// Pushing back end of input does nothing; a character clears the end-of-file indicator.
void pushBack(int c) {
    if (c == EOF) return;
    back = c;
    backPos = lastPos;
    atEnd = false;
}

// The token being read, as it stands in the source (kept only for a recorder).
std::string tokenText;
long tokenPos = 0;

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
    if (recorder != nullptr && static_cast<long long>(value) * 10 + digit(c) != next)
        recorder->decision("literal-wrap");
    return next;
}

// The next line; with 16 bits the counter wraps past 32767.
void nextLine() {
    CisloRadku = wrapAdd(CisloRadku, 1);
    if (recorder != nullptr && CisloRadku < 1) recorder->decision("line-wrap");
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
        if (first != EOF) {
            ++taken;
            keep(first);  // always: a recorder may be set once the source is open
        }
    }
    return re;
}

void SourcePlace(long pos, long& line, long& col) {
    pos = std::max(pos, 0L);
    const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), pos);  // past lineStarts[0] = 0
    line = static_cast<long>(after - lineStarts.begin());
    col = pos - *(after - 1) + 1;
}

void DoneLexAn() {
    if (fp != nullptr) std::fclose(fp);
    fp = nullptr;
}

namespace {

PlatInt scan() {
    LexATab = NONE;
    PlatInt stav = 0;
    PlatInt dms = 1;
    PlatInt exp = 0;
    PlatInt expsign = 1;
    for (;;) {
        if (atEnd) return TkEof;
        const int c = readChar();
        if (recorder != nullptr) {
            if (stav == 0) {
                tokenText.clear();
                tokenPos = lastPos;
            }
            if (c != EOF) tokenText.push_back(static_cast<char>(c));
        }
        switch (stav) {
        case 0:  // between tokens
            if (c == ' ' || c == '\t') break;
            if (c == '\n') {
                nextLine();
                break;
            }
            if (isLetter(c)) {
                StrSmaz(LexAIdent);
                ChrPis(LexAIdent, c);
                stav = 1;
                break;
            }
            if (isDigit(c)) {
                LexAInt = digit(c);
                stav = 3;
                break;
            }
            // One line per kind of start character.
            // clang-format off
            switch (c) {
            case '+': case '-': case ')': case '=': case ';':
            case '.': case ',': case '*': case '/':
                StrSmaz(LexASpec);
                ChrPis(LexASpec, c);
                stav = 9;
                break;
            case '(': StrSmaz(LexASpec); ChrPis(LexASpec, c); stav = 15; break;
            case '<': StrSmaz(LexASpec); ChrPis(LexASpec, c); stav = 18; break;
            case '>': StrSmaz(LexASpec); ChrPis(LexASpec, c); stav = 19; break;
            case ':': StrSmaz(LexASpec); ChrPis(LexASpec, c); stav = 10; break;
            case '{': stav = 12; break;
            case '\'': StrSmaz(LexAStr); stav = 2; break;
            case EOF: return TkEof;
            default: return TkError;  // the character is consumed
            }
            // clang-format on
            break;
        case 1:  // in an identifier
            if (isLetter(c) || isDigit(c)) {
                ChrPis(LexAIdent, c);
                if (recorder != nullptr && LexAIdent.size() == IdentifierBuffer + 1)
                    recorder->decision("long-identifier");
                break;
            }
            LexATab = IsKeyWord(LexAIdent);
            pushBack(c);
            return LexATab == IDENT ? TkIdent : TkSymbol;
        case 2:  // in a string literal
            if (c == '\'') return TkString;
            if (c == '\n' || c == EOF) {
                pushBack(c);
                return TkError;
            }
            ChrPis(LexAStr, c);
            if (recorder != nullptr && LexAStr.size() == StringBuffer + 1) recorder->decision("long-string");
            break;
        case 3:  // in the integer digits
            if (isDigit(c)) {
                LexAInt = appendDigit(LexAInt, c);
            } else if (c == '.') {
                LexAFloat = static_cast<double>(LexAInt);
                dms = 1;
                stav = 4;
            } else if (c == 'e' || c == 'E') {
                LexAFloat = static_cast<double>(LexAInt);
                exp = 0;
                expsign = 1;
                stav = 6;
            } else {
                pushBack(c);
                return TkInt;
            }
            break;
        case 4:  // just after the decimal point
        case 5:  // in the fraction digits
            if (isDigit(c)) {
                // The k-th digit after the point adds d * 0.1^k.
                LexAFloat = std::pow(0.1, static_cast<double>(dms)) * static_cast<double>(digit(c)) + LexAFloat;
                dms = wrapAdd(dms, 1);
                stav = 5;
            } else if (stav == 5 && (c == 'e' || c == 'E')) {
                exp = 0;
                expsign = 1;
                stav = 6;
            } else {
                pushBack(c);
                return stav == 4 ? TkError : TkReal;
            }
            break;
        case 6:  // just after the exponent letter
            if (c == '+') {
                stav = 7;
            } else if (c == '-') {
                expsign = 0;
                stav = 7;
            } else if (isDigit(c)) {
                exp = digit(c);
                stav = 8;
            } else {
                pushBack(c);
                return TkError;
            }
            break;
        case 7:  // just after the exponent sign
            if (!isDigit(c)) {
                pushBack(c);
                return TkError;
            }
            exp = appendDigit(exp, c);
            stav = 8;
            break;
        case 8:  // in the exponent digits
            if (isDigit(c)) {
                exp = appendDigit(exp, c);
                break;
            }
            if (expsign == 1) LexAFloat = powerOfTen(exp) * LexAFloat;
            else LexAFloat = std::pow(0.1, static_cast<double>(exp)) * LexAFloat;
            pushBack(c);
            return TkReal;
        case 9:  // a special symbol is complete
            pushBack(c);
            LexATab = IsSpec(LexASpec);
            return TkSymbol;
        case 10:  // after :
        case 18:  // after <
        case 19:  // after >
            if (c == '=' || (stav == 18 && c == '>')) {
                ChrPis(LexASpec, c);
                stav = 9;
                break;
            }
            pushBack(c);
            LexATab = IsSpec(LexASpec);
            return TkSymbol;
        case 12:  // in a brace comment
            if (c == '}') stav = 0;
            else if (c == '\n') nextLine();
            else if (c == EOF) return TkError;
            break;
        case 15:  // after (
            if (c == '*') {
                stav = 16;
                break;
            }
            pushBack(c);
            LexATab = IsSpec(LexASpec);
            return TkSymbol;
        case 16:  // in a parenthesis-asterisk comment
            if (c == '*') stav = 17;
            else if (c == '\n') nextLine();
            else if (c == EOF) return TkError;
            break;
        case 17:  // in such a comment, after asterisks
            if (c == ')') {
                stav = 0;
            } else if (c == '*') {
            } else if (c == '\n') {
                nextLine();
                stav = 16;
            } else if (c == EOF) {
                return TkError;
            } else {
                stav = 16;
            }
            break;
        default: return TkError;  // no other state is ever entered
        }
    }
}

}  // namespace

PlatInt NextToken() {
    const PlatInt kind = scan();
    if (recorder != nullptr) {
        // What was pushed back belongs to the next token; nothing of a token at the end.
        long end = lastEnd;
        if (back != NoChar) {
            end = backPos;
            if (!tokenText.empty()) tokenText.pop_back();
        }
        if (kind == TkEof) {
            tokenText.clear();
            tokenPos = end;
        }
        LexAPrevSpan = LexASpan;
        LexASpan = Span{tokenPos, end};
        recorder->token(TokenSeen{kind, LexATab, tokenText, CisloRadku, tokenPos, end});
    }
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
