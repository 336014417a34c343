// The one-pass recursive-descent translator: one function per grammar rule, each entered
// with its first token current and left with the token after its construct current.
#pragma once
#include "base/recorder.h"
#include "code/image.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "symbols/symbols.h"

// Tells the recorder, if one is set, that a grammar rule is entered and, when the rule
// returns, that it is left: one line at the head of each rule.
class Rule {
public:
    explicit Rule(const char* name) : name_(name) {
        if (recorder != nullptr) recorder->enter(name);
    }
    ~Rule() {
        if (recorder != nullptr) recorder->leave(name_);
    }
    Rule(const Rule&) = delete;
    Rule& operator=(const Rule&) = delete;

private:
    const char* name_;
};

// The token the construct needs here: reports what was expected, in the words of the call,
// when the current token is not it, and moves on past it.
inline void expect(bool found, const char* message) {
    if (!found) chyba(message, CisloRadku);
    Token = NextToken();
}

// The span of a construct from the start of the token at start to the end of the token
// consumed last; every instruction is emitted with the span of the construct that made it.
inline Span through(const Span& start) { return Span{start.pos, LexAPlaces.previous.end}; }

// Nesting that costs native stack but may emit no code (parentheses, statements inside
// statements) is bounded, far beyond anything a program of 499 instructions needs.
inline constexpr int NestLimit = 4000;
void enterNest();
void leaveNest();

// One level of nesting for as long as it lives: a line at the head of a nested construct.
class Nest {
public:
    Nest() { enterNest(); }
    ~Nest() { leaveNest(); }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
};

// Expressions, conditions and write items.
void Vyraz();
void Zbvyrazu();
void Term();
void Zbtermu();
void Faktor();
void Podminka();
Operator ROperator();
void Vyrorstr();
void Xvyrorstr();

// Statements.
void Prikaz();
void Xprikaz();
void Castelse(PlatInt adrIFJ);
PlatInt Toordown();
void XR();
void Slozenyprikaz();

// Declarations and the program.
void Program();
void Xprogram();
void Vdeklarace();
void Xdeklarace();
void Deklarace();
void Xidentifikator();
void Intorreal(PrvekTab* tmp);
void RetypeAll(PrvekTab* tmp, DruhId id);

void ResetTranslator();  // the strings and the nesting as at process start (fuzz/)
