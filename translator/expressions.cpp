// Expressions, conditions and write items, emitted in postfix order while they are read.
#include "lexer/lexer.h"
#include "report/report.h"
#include "translator/translator.h"

namespace {

int depth = 0;

}  // namespace

void enterNest() {
    if (++depth > NestLimit) {
        if (recorder != nullptr) recorder->decision("nesting-limit");
        chyba("Prilis hluboke vnoreni", CisloRadku);
    }
}

void leaveNest() { --depth; }

// Vyraz -> [ "+" | "-" ] Term Zbvyrazu
//   a leading "-" negates the whole first term: code of t, UNM, further terms
void Vyraz() {
    const Rule rule("Vyraz");
    if (LexATab == Splus) {
        Token = NextToken();
        Term();
    } else if (LexATab == Sminus) {
        Token = NextToken();
        Term();
        Gener(UNM, 0);
    } else {
        Term();
    }
    Zbvyrazu();
}

// Zbvyrazu -> { ("+" | "-") Term }, grouping to the left
void Zbvyrazu() {
    const Rule rule("Zbvyrazu");
    for (;;) {
        Operator op;
        if (LexATab == Splus) op = Plus;
        else if (LexATab == Sminus) op = Minus;
        else return;
        Token = NextToken();
        Term();
        Gener(BOP, op);
    }
}

// Term -> Faktor Zbtermu
void Term() {
    const Rule rule("Term");
    Faktor();
    Zbtermu();
}

// Zbtermu -> { ("*" | "/") Faktor }, grouping to the left
void Zbtermu() {
    const Rule rule("Zbtermu");
    for (;;) {
        Operator op;
        if (LexATab == Smal) op = Times;
        else if (LexATab == Sdiv) op = Divide;
        else return;
        Token = NextToken();
        Faktor();
        Gener(BOP, op);
    }
}

// Faktor -> identifier | integer | real | "(" Vyraz ")"
void Faktor() {
    const Rule rule("Faktor");
    if (Token == TkIdent) {
        GenTR(LexAIdent.c_str());
        Token = NextToken();
    } else if (Token == TkInt) {
        Gener(TC, LexAInt);
        Token = NextToken();
    } else if (Token == TkReal) {
        GenerF(TCF, static_cast<float>(LexAFloat));
        Token = NextToken();
    } else if (LexATab == Sleft) {
        enterNest();
        Token = NextToken();
        Vyraz();
        if (LexATab != Sright) chyba("ocekavam )", CisloRadku);
        Token = NextToken();
        leaveNest();
    } else {
        chyba("chyba v syntaxy", CisloRadku);
    }
}

// Podminka -> Vyraz ROperator Vyraz; the comparison follows the right operand
void Podminka() {
    const Rule rule("Podminka");
    Vyraz();
    const Operator op = ROperator();
    Vyraz();
    Gener(BOP, op);
}

// ROperator -> "=" | "<>" | "<" | ">" | "<=" | ">="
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

// Vyrorstr -> string | Vyraz
//   string: TA slot, WRT 2        expression: code of it, WRT 1
void Vyrorstr() {
    const Rule rule("Vyrorstr");
    if (Token == TkString) {
        if (ps + 1 > StringLimit) chyba("Prilis mnoho stringu", 0);
        string[ps] = LexAStr;
        Gener(TA, ps);
        ++ps;
        Gener(WRT, 2);
        Token = NextToken();
    } else {
        Vyraz();
        Gener(WRT, 1);
    }
}

// Xvyrorstr -> { "," Vyrorstr }
void Xvyrorstr() {
    const Rule rule("Xvyrorstr");
    while (LexATab == Scarka) {
        Token = NextToken();
        Vyrorstr();
    }
}

#ifdef PELUNK_RECOVERABLE
void ResetTranslator() {
    for (std::string& s : string) s.clear();
    ps = 0;
    depth = 0;
}
#endif
