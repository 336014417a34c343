// The one-pass recursive-descent translator: one function per grammar rule, each entered
// with its first token current and left with the token after its construct current.
#pragma once
#include "code/image.h"
#include "symbols/symbols.h"

// Nesting that costs native stack but may emit no code (parentheses, statements inside
// statements) is bounded, far beyond anything a program of 499 instructions needs.
inline constexpr int NestLimit = 4000;
void enterNest();
void leaveNest();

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

#ifdef PELUNK_RECOVERABLE
void ResetTranslator();
#endif
