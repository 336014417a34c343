// The token vocabulary and the scanner: token classes, lexical symbols, the word table and
// the globals through which each token reaches the translator.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/platint.h"
#include "base/recorder.h"

enum TokenKind { TkEof, TkError, TkIdent, TkInt, TkReal, TkString, TkSymbol };

// Keywords, then symbols, as the word table groups them.
// clang-format off
enum LexTab {
    Kvar, Kif, Kthen, Kelse, Kfor, Kto, Kdownto, Kdo, Kbegin, Kend,
    Kwrite, Kread, Kwriteln, Kreadln, Kinteger, Kreal, IDENT,
    Sequal, Sleft, Sright, Sassign, Splus, Sminus, Sless, Sgreat, Snon,
    Slessoreq, Sgreatoreq, Sstrednik, Scarka, Sdot, S2dot, Smal, Sdiv,
    UNKNOW, NONE
};
// clang-format on

struct TabRow {
    const char* slovo;  // null in the end marker
    LexTab symb;
};
inline constexpr int TabRows = 34;
extern const TabRow Tab[TabRows];

// The current token. The buffers grow with the text: an identifier or a string literal of
// any length is kept whole, beyond the lengths a fixed buffer of the classic design holds
// (a "long-identifier" or "long-string" decision, for a recorder).
inline constexpr std::size_t IdentifierBuffer = 2047;
inline constexpr std::size_t StringBuffer = 254;
extern PlatInt Token;          // the class, written only by the callers of NextToken
extern LexTab LexATab;         // keyword or symbol; IDENT for an identifier; else NONE
extern PlatInt LexAInt;        // integer literal; the integer part of a real literal
extern double LexAFloat;       // real literal
extern std::string LexAIdent;  // identifier or keyword, lower case
extern std::string LexAStr;    // string literal without its quotes
extern std::string LexASpec;   // special symbol, one or two characters
extern PlatInt CisloRadku;     // the line being read, from 1
extern std::FILE* fp;          // the source

// Where the scanner stands in the source, kept for every source, watched or not: every
// byte read so far with the offset at which each line starts, and the bytes [pos, end) of
// the current token and of the one before it. The character reader feeds it; the spans of
// the translator and what the recorders show of the source are read from it.
struct SourcePlaces {
    std::string seen;
    std::vector<long> lineStarts{0};  // lineStarts[k] is where line k + 1 starts in seen
    Span token;
    Span previous;
    // The line (from 1, one per newline byte) and the column (from 1, in bytes) of offset
    // pos of seen.
    void place(long pos, long& line, long& col) const;
    // The bytes of line (from 1) read so far, without its newline and without a carriage
    // return at its end.
    std::string_view lineText(long line) const;
};
extern SourcePlaces LexAPlaces;

LexTab IsKeyWord(std::string& id);  // lower-cases id; IDENT when it is no keyword
LexTab IsSpec(std::string& id);     // lower-cases id; UNKNOW when it is not in Tab

PlatInt InitLexAn(const char* fname);  // 0 when the source is open, 1 when it is not
void DoneLexAn();
PlatInt NextToken();

void ChrPis(std::string& str, int c);  // appends c; the character 0 is not appended
void StrSmaz(std::string& str);

void ResetLexer();  // back to the state at process start (a harness of many sources, fuzz/)
