// The scanner: token classes, symbols, lexemes and line counting.
#include <gtest/gtest.h>

#include "lexer/lexer.h"
#include "tests/test_support.h"

TEST(NextToken, ClassAndSymbol) {
    const struct {
        const char* src;
        int token;
        LexTab sym;
    } cases[] = {
        {"x", TkIdent, IDENT},      {"BEGIN", TkSymbol, Kbegin}, {"1.", TkError, NONE},
        {"<>", TkSymbol, Snon},     {":=", TkSymbol, Sassign},   {"", TkEof, NONE},
        {"{ c }", TkEof, NONE},     {"(* c *)", TkEof, NONE},    {"}", TkError, NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        openSource(c.src);
        EXPECT_EQ(NextToken(), c.token);
        EXPECT_EQ(LexATab, c.sym);
    }
}
