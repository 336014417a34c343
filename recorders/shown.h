// How the recorders show what they see: token classes and symbols by name, an instruction
// as the listing prints it, a cell and the stack as text, the variables' names.
#pragma once
#include <string>
#include <vector>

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

// A real with nine significant digits and always a point or an exponent ("2.5", "3.0",
// "1e+10", "nan", "-inf").
std::string realText(float r);
// A cell as text: an integer as "%d", a real as realText.
std::string cellText(const cislo& c);
// The machine's stack, bottom first: "[1, 2.5]".
std::string stackText();
