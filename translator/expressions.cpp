// Expressions, conditions and write items, emitted in postfix order while they are read.
#include "lexer/lexer.h"
#include "report/report.h"
#include "translator/translator.h"

namespace {

int depth = 0;

// The start of the left operand of the Zbvyrazu or Zbtermu about to be entered: set by its
// caller just before, copied by it at once (a nested expression sets it again).
Span leftOperand;

}  // namespace

void enterNest() {
    if (++depth > NestLimit) {
        if (recorder != nullptr) recorder->decision(Decision::NestingLimit);
        chyba("Prilis hluboke vnoreni", CisloRadku);
    }
}

void leaveNest() { --depth; }

// Vyraz (an expression) -> [ "+" | "-" ] Term Zbvyrazu
//   the code of the first term, UNM after it when "-" leads (it negates the whole first term), then Zbvyrazu
void Vyraz() {
    const Rule rule("Vyraz");
    const Span start = LexAPlaces.token;
    if (LexATab == Splus) {
        Token = NextToken();
        Term();
    } else if (LexATab == Sminus) {
        Token = NextToken();
        Term();
        Gener(UNM, 0, through(start));  // the sign and its term
    } else {
        Term();
    }
    leftOperand = start;
    Zbvyrazu();
}

// Zbvyrazu (the rest of an expression) -> { ("+" | "-") Term }
//   after each further term, BOP Plus or BOP Minus: the operations group to the left
void Zbvyrazu() {
    const Rule rule("Zbvyrazu");
    const Span left = leftOperand;
    for (;;) {
        Operator op;
        if (LexATab == Splus) op = Plus;
        else if (LexATab == Sminus) op = Minus;
        else return;
        Token = NextToken();
        Term();
        Gener(BOP, op, through(left));  // the whole operation
    }
}

// Term (a term) -> Faktor Zbtermu
//   the code of the first factor, then Zbtermu
void Term() {
    const Rule rule("Term");
    const Span start = LexAPlaces.token;
    Faktor();
    leftOperand = start;
    Zbtermu();
}

// Zbtermu (the rest of a term) -> { ("*" | "/") Faktor }
//   after each further factor, BOP Times or BOP Divide: the operations group to the left
void Zbtermu() {
    const Rule rule("Zbtermu");
    const Span left = leftOperand;
    for (;;) {
        Operator op;
        if (LexATab == Smal) op = Times;
        else if (LexATab == Sdiv) op = Divide;
        else return;
        Token = NextToken();
        Faktor();
        Gener(BOP, op, through(left));
    }
}

// Faktor (a factor) -> identifier | integer | real | "(" Vyraz ")"
//   a variable: TA address, DR; an integer: TC n; a real: TCF r; parentheses: the code of the expression
void Faktor() {
    const Rule rule("Faktor");
    if (Token == TkIdent) {
        GenTR(LexAIdent.c_str(), LexAPlaces.token);
        Token = NextToken();
    } else if (Token == TkInt) {
        Gener(TC, LexAInt, LexAPlaces.token);
        Token = NextToken();
    } else if (Token == TkReal) {
        GenerF(TCF, static_cast<float>(LexAFloat), LexAPlaces.token);
        Token = NextToken();
    } else if (LexATab == Sleft) {
        const Nest nest;
        Token = NextToken();
        Vyraz();
        expect(LexATab == Sright, "ocekavam )");
    } else {
        chyba("chyba v syntaxy", CisloRadku);
    }
}

// Podminka (a condition) -> Vyraz ROperator Vyraz
//   the code of both expressions, then BOP with the comparison
void Podminka() {
    const Rule rule("Podminka");
    const Span start = LexAPlaces.token;
    Vyraz();
    const Operator op = ROperator();
    Vyraz();
    Gener(BOP, op, through(start));
}

// ROperator (a relational operator) -> "=" | "<>" | "<" | ">" | "<=" | ">="
//   nothing; the comparison: Eq, NotEq, Less, Greater, LessOrEq, GreaterOrEq
Operator ROperator() {
    const Rule rule("ROperator");
    Operator op;
    switch (LexATab) {
    case Sequal: op = Eq; break;
    case Snon: op = NotEq; break;
    case Sless: op = Less; break;
    case Sgreat: op = Greater; break;
    case Slessoreq: op = LessOrEq; break;
    case Sgreatoreq: op = GreaterOrEq; break;
    default: chyba("ocekavam operator", CisloRadku);
    }
    Token = NextToken();
    return op;
}

// Vyrorstr (an expression or a string: a write item) -> string | Vyraz
//   a string: TA slot, WRT 2; an expression: its code, WRT 1
void Vyrorstr() {
    const Rule rule("Vyrorstr");
    if (Token == TkString) {
        if (ps + 1 > StringLimit) chyba("Prilis mnoho stringu", 0);
        string[ps] = LexAStr;
        GenerSlot(ps, LexAPlaces.token);
        ++ps;
        Gener(WRT, 2, LexAPlaces.token);
        Token = NextToken();
    } else {
        const Span start = LexAPlaces.token;
        Vyraz();
        Gener(WRT, 1, through(start));
    }
}

// Xvyrorstr (the rest of the write items) -> { "," Vyrorstr }
//   the code of each item
void Xvyrorstr() {
    const Rule rule("Xvyrorstr");
    while (LexATab == Scarka) {
        Token = NextToken();
        Vyrorstr();
    }
}

void ResetTranslator() {
    for (std::string& s : string) s.clear();
    ps = 0;
    depth = 0;
}
