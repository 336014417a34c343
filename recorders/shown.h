// How the recorders show what they see: token classes and symbols by name, an instruction
// as the listing prints it, a cell and the stack as text, the variables' names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/recorder.h"
#include "code/image.h"

const char* kindName(int kind);      // the scanner's TokenKind: "ident", "int", ...
const char* symbolName(int symbol);  // the scanner's LexTab: "Kvar", "Sassign", ...

// The names of the variables with memory cells, by address ("" where there is none).
std::vector<std::string> variableNames();

// The instruction in slot at as the listing prints it: "TA 3", "BOP 0 (Plus)".
std::string listing(PlatInt at);

bool isJump(const Instr& in);
// A forward jump is emitted with the target 0 and patched when its target is reached;
// no jump ever goes back to instruction 0, which is never a loop head.
bool pendingJump(PlatInt at);

// The lines of the source read so far, without their line ends ("\r\n" or "\n"); no
// empty last line after a final line end.
std::vector<std::string> sourceLines();

// Text of the source or the input as the views show it in a terminal: every control
// character but the tab escaped ("\0" for NUL, "\n" for a line end, "\x1b" and so on for the
// rest, DEL too), everything else as it is. Nothing raw reaches the terminal, and a NUL no
// longer ends the text it stands in.
std::string visible(std::string_view text);

// The line and column of a span's start: {"pos":P,"end":E,"line":L,"col":C} as JSON fields.
struct Place {
    long line;
    long col;
};
Place placeOf(const Span& span);

// The statements as the translator reports them, numbered from 0 in the order of their
// starts, each with the number of the statement that holds it (-1 for none).
struct Statement {
    long stmt;
    long parent;
    StatementKind kind;
    Span span;
    PlatInt from;  // it owns the instructions [from, to)
    PlatInt to;
};

class Statements {
public:
    long begin();  // the number of the statement that begins
    const Statement& end(StatementKind kind, const Span& span, PlatInt from, PlatInt to);
    const std::vector<Statement>& all() const { return all_; }  // in the order of their ends

private:
    std::vector<Statement> all_;
    std::vector<long> open_;
    long count_ = 0;
};

// A real with nine significant digits and always a point or an exponent ("2.5", "3.0",
// "1e+10", "nan", "-inf").
std::string realText(float r);
// A cell as text: an integer as "%d", a real as realText.
std::string cellText(const cislo& c);
// The machine's stack, bottom first: "[1, 2.5]".
std::string stackText();
