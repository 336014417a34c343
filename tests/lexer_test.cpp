// The scanner: token classes, symbols, lexemes and line counting.
#include "lexer/lexer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// One token as the translator sees it: the class, LexATab and the lexeme of that class
// (LexAIdent, LexASpec, LexAStr, or LexAInt in decimal; for a real, its integer part).
struct Tok {
    int kind;
    LexTab sym;
    // Numbers are kept as decimal text too, so one field serves every class and the defaulted
    // comparison covers it.
    std::string text;
    bool operator==(const Tok&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Tok;
// failed comparisons then print readable tokens.
void PrintTo(const Tok& t, std::ostream* os) { *os << "{" << t.kind << ", " << t.sym << ", \"" << t.text << "\"}"; }

Tok id(const std::string& text) { return {TkIdent, IDENT, text}; }
Tok kw(LexTab sym, const std::string& text) { return {TkSymbol, sym, text}; }
Tok sym(LexTab s, const std::string& text) { return {TkSymbol, s, text}; }
// The value is not wrapped here: a case for an overflowing literal has to give the number that
// remains after wrapping.
Tok num(long long value) { return {TkInt, NONE, std::to_string(value)}; }
// Only the digits before the point or exponent are compared; RealValues checks LexAFloat itself.
Tok real(long long intPart) { return {TkReal, NONE, std::to_string(intPart)}; }
Tok str(const std::string& text) { return {TkString, NONE, text}; }
const Tok err{TkError, NONE, ""};
const Tok eof{TkEof, NONE, ""};

// Reads the scanner's globals, so it must run after the NextToken call that returned kind and
// before the next one overwrites them.
Tok current(PlatInt kind) {
    switch (kind) {
    case TkIdent: return {kind, LexATab, LexAIdent};
    // Keywords and symbols share the class TkSymbol. Values of LexATab below IDENT are keywords,
    // whose lexeme is left in LexAIdent; the others have theirs in LexASpec.
    case TkSymbol: return {kind, LexATab, LexATab < IDENT ? LexAIdent : LexASpec};
    case TkInt:
    case TkReal: return {kind, LexATab, std::to_string(LexAInt)};
    case TkString: return {kind, LexATab, LexAStr};
    // Errors and the end of input have no lexeme, but LexATab is still taken, so err and eof also
    // require that it is NONE.
    default: return {kind, LexATab, ""};
    }
}

// Every token of src up to and including TkEof; after it the scanner must stay at TkEof.
std::vector<Tok> scan(const std::string& src) {
    openSource(src);
    // A fatal assertion leaves only the function it stands in, so a failure within openSource has
    // to be looked for here before scanning.
    if (testing::Test::HasFatalFailure()) return {};
    std::vector<Tok> toks;
    // Bounds a scanner that never reaches TkEof: after 100 tokens the list ends without eof and
    // the comparison fails instead of the test hanging. A case must therefore stay within 100
    // tokens, its eof included.
    for (int guard = 0; guard < 100; ++guard) {
        toks.push_back(current(NextToken()));
        if (toks.back().kind == TkEof) break;
    }
    EXPECT_EQ(NextToken(), TkEof) << "a call after the end of input";
    return toks;
}

struct ScanCase {
    // A std::string and not a C string, so that a source can contain NUL bytes.
    std::string src;
    std::vector<Tok> toks;
};

void expectScans(const std::vector<ScanCase>& cases) {
    for (const auto& c : cases) {
        // PrintToString escapes newlines and unprintable bytes, which keeps the trace of a failed
        // case on one line.
        SCOPED_TRACE(testing::PrintToString(c.src));
        EXPECT_EQ(scan(c.src), c.toks);
    }
}

}  // namespace

TEST(NextToken, IdentifiersAndKeywords) {
    // Lexemes are expected in lower case however the source spells them. A keyword counts only as
    // a whole word: beginx, end1 and do_ are identifiers.
    expectScans({
        {"x:=1", {id("x"), sym(Sassign, ":="), num(1), eof}},
        {"BEGIN Begin begin", {kw(Kbegin, "begin"), kw(Kbegin, "begin"), kw(Kbegin, "begin"), eof}},
        {"Suma SUMA beginx end1 do_ _X9",
         {id("suma"), id("suma"), id("beginx"), id("end1"), id("do_"), id("_x9"), eof}},
        {"VAR If THEN Else FOR To DownTo Do bEGIN End WRITE Read WriteLn READLN Integer REAL",
         {kw(Kvar, "var"), kw(Kif, "if"), kw(Kthen, "then"), kw(Kelse, "else"), kw(Kfor, "for"), kw(Kto, "to"),
          kw(Kdownto, "downto"), kw(Kdo, "do"), kw(Kbegin, "begin"), kw(Kend, "end"), kw(Kwrite, "write"),
          kw(Kread, "read"), kw(Kwriteln, "writeln"), kw(Kreadln, "readln"), kw(Kinteger, "integer"), kw(Kreal, "real"),
          eof}},
    });
}

TEST(NextToken, Symbols) {
    // Where two characters form a symbol the pair wins, and a character that does not fit is kept
    // for the next token. A blank between them prevents the pair, as in "< =", and also keeps "(
    // *" from opening a comment.
    expectScans({
        {"+ - ) = ; . , * / ( < > :",
         {sym(Splus, "+"), sym(Sminus, "-"), sym(Sright, ")"), sym(Sequal, "="), sym(Sstrednik, ";"), sym(Sdot, "."),
          sym(Scarka, ","), sym(Smal, "*"), sym(Sdiv, "/"), sym(Sleft, "("), sym(Sless, "<"), sym(Sgreat, ">"),
          sym(S2dot, ":"), eof}},
        {":= <= <> >=", {sym(Sassign, ":="), sym(Slessoreq, "<="), sym(Snon, "<>"), sym(Sgreatoreq, ">="), eof}},
        {"a<>b;a<=b;a>=b",
         {id("a"), sym(Snon, "<>"), id("b"), sym(Sstrednik, ";"), id("a"), sym(Slessoreq, "<="), id("b"),
          sym(Sstrednik, ";"), id("a"), sym(Sgreatoreq, ">="), id("b"), eof}},
        {"a< =b", {id("a"), sym(Sless, "<"), sym(Sequal, "="), id("b"), eof}},
        // A pair takes two characters at most; what follows starts the next symbol.
        {"<>=:==><=<()",
         {sym(Snon, "<>"), sym(Sequal, "="), sym(Sassign, ":="), sym(Sequal, "="), sym(Sgreat, ">"),
          sym(Slessoreq, "<="), sym(Sless, "<"), sym(Sleft, "("), sym(Sright, ")"), eof}},
        {"( *)", {sym(Sleft, "("), sym(Smal, "*"), sym(Sright, ")"), eof}},
        {">>:>", {sym(Sgreat, ">"), sym(Sgreat, ">"), sym(S2dot, ":"), sym(Sgreat, ">"), eof}},
        // After a symbol, a literal still leaves LexATab at NONE.
        {"-1+2.5*'s'", {sym(Sminus, "-"), num(1), sym(Splus, "+"), real(2), sym(Smal, "*"), str("s"), eof}},
        {"x.y", {id("x"), sym(Sdot, "."), id("y"), eof}},
    });
}

TEST(NextToken, Numbers) {
    // A number that breaks off gives one TkError covering what was read, and the character that
    // broke it starts the next token. In "1..2" the error takes "1.", the second dot becomes Sdot
    // and 2 is a number again; in "1e++2" the error takes "1e+".
    expectScans({
        {"0 7 0012 32767", {num(0), num(7), num(12), num(32767), eof}},
        {"3.25 0.125 2.5e-3 1E2 1e+2", {real(3), real(0), real(2), real(1), real(1), eof}},
        {"12abc", {num(12), id("abc"), eof}},
        {"12else", {err, id("lse"), eof}},  // e after digits always starts an exponent
        {"1. x", {err, id("x"), eof}},
        {"1.", {err, eof}},
        {"1..2", {err, sym(Sdot, "."), num(2), eof}},
        {"1.e5", {err, id("e5"), eof}},
        {".5", {sym(Sdot, "."), num(5), eof}},
        {"1e x", {err, id("x"), eof}},
        {"1e+x", {err, id("x"), eof}},
        {"1e-", {err, eof}},
        // One sign at most, and a digit after it.
        {"1e++2", {err, sym(Splus, "+"), num(2), eof}},
        {"2e+-1", {err, sym(Sminus, "-"), num(1), eof}},
        {"1e-+2", {err, sym(Splus, "+"), num(2), eof}},
        {"1e+", {err, eof}},
        {"1.5e", {err, eof}},
        {"2e3x", {real(2), id("x"), eof}},
    });
}

TEST(NextToken, RealValues) {
    const struct {
        const char* src;
        double value;
        PlatInt intPart;
    } cases[] = {
        {"3.25", 3.25, 3}, {"0.125", 0.125, 0}, {"2.5e-3", 0.0025, 2},
        {"1E2", 100.0, 1}, {"1e+2", 100.0, 1},  {"12.5e1", 125, 12},
        {"7e0", 7.0, 7},   {"0.5E-1", 0.05, 0}, {"1.0000001", 1.0000001, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        openSource(c.src);
        ASSERT_EQ(NextToken(), TkReal);
        EXPECT_EQ(LexATab, NONE);
        // The tolerance is relative, since the values differ widely in size: 1e-13 for 100, but
        // 2.5e-18 for 0.0025. It leaves room for a few rounding steps of a double.
        EXPECT_NEAR(LexAFloat, c.value, c.value * 1e-15);
        // LexAInt holds the digits before the point, not the truncated value: "12.5e1" is 125 but
        // leaves 12, and "2.5e-3" leaves 2.
        EXPECT_EQ(LexAInt, c.intPart);
        EXPECT_EQ(NextToken(), TkEof);
    }
    // Tokens of other classes leave the last real value in place.
    openSource("2.5 x 7 'a' +");
    while (NextToken() != TkEof) EXPECT_EQ(LexAFloat, 2.5);
}

TEST(NextToken, IntegerLiteralsWrap) {
#if PELUNK_INT_BITS == 16
    // The value is taken modulo 65536 and read as signed: 70000 - 65536 = 4464, and 65535 - 65536
    // = -1.
    expectScans({{"65536 70000 32768 65535", {num(0), num(4464), num(-32768), num(-1), eof}}});
#else
    // 4294967296 is 2^32 and wraps to 0; 2147483648 is 2^31, one past the largest int, and wraps
    // to the lowest.
    expectScans({{"4294967296 2147483647 2147483648", {num(0), num(2147483647), num(-2147483647 - 1), eof}}});
#endif
}

TEST(NextToken, Strings) {
    // A literal cannot span lines. In "'ab\nx" the newline ends it with an error and x is scanned
    // normally, while "'abc" runs into the end of input and gives a single error.
    expectScans({
        {"''", {str(""), eof}},
        {"''''", {str(""), str(""), eof}},  // no escaped apostrophe: two literals
        {"'it''s'", {str("it"), str("s"), eof}},
        {"'a{b}c(*d*) :=1'", {str("a{b}c(*d*) :=1"), eof}},
        {"'abc", {err, eof}},
        {"'ab\nx", {err, id("x"), eof}},
        {"'x' 'y'", {str("x"), str("y"), eof}},
    });
}

TEST(NextToken, Comments) {
    // A closed comment yields no token, and an unclosed one yields a single TkError before the
    // end. Comments do not nest: in "{a}}" the first brace closes, and the second is an unexpected
    // character.
    expectScans({
        {"{c}x(*c*)y{}z", {id("x"), id("y"), id("z"), eof}},
        {"(**)", {eof}},
        {"(*)", {err, eof}},  // the closing asterisk must follow the opening one
        {"(*) *)x", {id("x"), eof}},
        {"(* a **)z", {id("z"), eof}},
        {"(* a * ) *)z", {id("z"), eof}},
        {"{ (* }x", {id("x"), eof}},  // the two kinds do not close each other
        {"(* { *)x", {id("x"), eof}},
        {"(* } *)x", {id("x"), eof}},
        {"{a}}", {err, eof}},
        {"{ open", {err, eof}},
        {"(* open", {err, eof}},
        {"(* open *", {err, eof}},
        {"  \n\t{x}\n(*y*)\n", {eof}},
    });
}

TEST(NextToken, UnexpectedCharacters) {
    using namespace std::string_literals;
    // Literals are split after \xff because a hex escape would swallow the following b as another
    // digit, and the s suffix keeps the NUL that a C string would end at. A CR is accepted only
    // directly before LF: in "a\r\r\nb" the first is an error and the second belongs to the line
    // end.
    expectScans({
        {"[ ! \" } ?", {err, err, err, err, err, eof}},
        {"a\xff"
         "b",
         {id("a"), err, id("b"), eof}},  // the scanner goes on after it
        {"'a\xff"
         "b'",
         {str("a\xff"
              "b"),
          eof}},
        {"'a\0b'"s, {str("ab"), eof}},  // NUL is never appended
        {"a\0b"s, {id("a"), err, id("b"), eof}},
        {"a\r\nb\r\n", {id("a"), id("b"), eof}},
        {"a\rb", {id("a"), err, id("b"), eof}},
        {"a\r\r\nb", {id("a"), err, id("b"), eof}},
        {"x\r", {id("x"), err, eof}},
        {"'ab\r\n'", {err, err, eof}},  // CR LF ends the line inside a string too
    });
}

TEST(NextToken, LongLexemesStayWhole) {
    const std::string name = std::string(99999, 'Q') + "1";
    std::string lower = name;
    for (char& c : lower)
        if (c == 'Q') c = 'q';
    const std::string text(1000, 'x');
    // The same long name comes twice so that a lexeme left over from the first would show in the
    // second.
    expectScans({
        {name + " " + name, {id(lower), id(lower), eof}},
        {"'" + text + "'", {str(text), eof}},
    });
}

TEST(NextToken, LineCounting) {
    const struct {
        const char* src;
        // The scanner reads one character past many tokens, so the line is checked after each
        // call: in "a\nb\n" the newline that ends a must not count yet. An error is reported at
        // the line where scanning stopped, which for "{ open\n\n" is 3.
        std::vector<std::pair<int, int>> toks;  // class and CisloRadku after the call
    } cases[] = {
        {"a\nb\n", {{TkIdent, 1}, {TkIdent, 2}, {TkEof, 3}}},
        {"x", {{TkIdent, 1}, {TkEof, 1}}},
        // A newline pushed back after a token is counted once, when it is read again.
        {"1\n:\n<\n(\n2.5\n's'\nx",
         {{TkInt, 1},
          {TkSymbol, 2},
          {TkSymbol, 3},
          {TkSymbol, 4},
          {TkReal, 5},
          {TkString, 6},
          {TkIdent, 7},
          {TkEof, 7}}},
        {"{\n\n}x", {{TkIdent, 3}, {TkEof, 3}}},
        {"(*\n\n*)x", {{TkIdent, 3}, {TkEof, 3}}},
        {"(*\n*\n**\n*)x", {{TkIdent, 4}, {TkEof, 4}}},
        {"'ab\nx", {{TkError, 1}, {TkIdent, 2}, {TkEof, 2}}},
        {"1e+\nx", {{TkError, 1}, {TkIdent, 2}, {TkEof, 2}}},
        {"a\r\nb\r\n", {{TkIdent, 1}, {TkIdent, 2}, {TkEof, 3}}},
        {"a\r\r\nb", {{TkIdent, 1}, {TkError, 1}, {TkIdent, 2}, {TkEof, 2}}},
        {"{ open\n\n", {{TkError, 3}, {TkEof, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.src));
        openSource(c.src);
        for (const auto& [kind, line] : c.toks) {
            // This call has to come before the check of CisloRadku, which it updates.
            EXPECT_EQ(NextToken(), kind);
            EXPECT_EQ(CisloRadku, line);
        }
    }
}

TEST(Tab, LookUps) {
    const struct {
        const char* id;
        LexTab keyWord;
        LexTab symbol;
        const char* lowered;
    } cases[] = {
        {"begin", Kbegin, Kbegin, "begin"},
        {"BeGiN", Kbegin, Kbegin, "begin"},
        {"Suma", IDENT, UNKNOW, "suma"},
        {"x1_Y", IDENT, UNKNOW, "x1_y"},
        {"<=", Slessoreq, Slessoreq, "<="},
        {">=", Sgreatoreq, Sgreatoreq, ">="},
        {"<>", Snon, Snon, "<>"},
        {":", S2dot, S2dot, ":"},
        {":=", Sassign, Sassign, ":="},
        {"?", IDENT, UNKNOW, "?"},
        {"", IDENT, UNKNOW, ""},
        {"begin ", IDENT, UNKNOW, "begin "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Each function gets its own copy because both lower the case of their argument in place.
        // They differ only in what a miss returns, IDENT from IsKeyWord and UNKNOW from IsSpec.
        std::string a = c.id;
        std::string b = c.id;
        EXPECT_EQ(IsKeyWord(a), c.keyWord);
        EXPECT_EQ(IsSpec(b), c.symbol);
        EXPECT_EQ(a, c.lowered);
        EXPECT_EQ(b, c.lowered);
    }
}

// The last row has no word, and its symbol is the IDENT that IsKeyWord returns for a miss.
TEST(Tab, EndsWithItsMarker) {
    EXPECT_EQ(Tab[TabRows - 1].slovo, nullptr);
    EXPECT_EQ(Tab[TabRows - 1].symb, IDENT);
}

TEST(Buffers, ChrPisAndStrSmaz) {
    std::string s = "ab";
    ChrPis(s, 'c');
    // Appending 0 changes nothing, in line with the string literal above whose NUL disappears,
    // whereas 0xff is kept as an ordinary byte.
    ChrPis(s, 0);
    ChrPis(s, 0xff);
    EXPECT_EQ(s, "abc\xff");
    StrSmaz(s);
    EXPECT_EQ(s, "");
}

TEST(InitLexAn, ReportsASourceThatCannotBeOpened) {
    EXPECT_EQ(InitLexAn("/nonexistent/pelunk/source.pas"), 1);
    EXPECT_EQ(fp, nullptr);
    // A separate case because on Linux fopen can open a directory for reading and only the reads
    // fail; fp must still end up null.
    EXPECT_EQ(InitLexAn(::testing::TempDir().c_str()), 1);  // a directory is no source
    EXPECT_EQ(fp, nullptr);
    DoneLexAn();  // nothing open: nothing happens
    DoneLexAn();
}
