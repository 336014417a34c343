// Statements: assignment, if, for, read, write, writeln, compound and empty statements.
#include "lexer/lexer.h"
#include "report/report.h"
#include "translator/translator.h"

namespace {

// Assignment -> identifier ":=" Vyraz          TA address, code of the expression, ST
void assignment() {
    const Rule rule("assignment");
    Gener(TA, adrProm(LexAIdent.c_str()));
    Token = NextToken();
    if (LexATab != Sassign) chyba("ocekavam :=", CisloRadku);
    Token = NextToken();
    Vyraz();
    Gener(ST, 0);
}

// If -> "if" Podminka "then" Prikaz Castelse
void ifStatement() {
    const Rule rule("ifStatement");
    Token = NextToken();
    Podminka();
    const PlatInt adrIFJ = Gener(IFJ, 0);
    if (LexATab != Kthen) chyba("ocekavam then", CisloRadku);
    Token = NextToken();
    Prikaz();
    Castelse(adrIFJ);
}

// i := i op 1, the step of a loop and its undoing at the exit
void stepLoopVariable(PlatInt ident, Operator op) {
    Gener(TA, ident);
    Gener(TA, ident);
    Gener(DR, 0);
    Gener(TC, 1);
    Gener(BOP, op);
    Gener(ST, 0);
}

// For -> "for" identifier ":=" Vyraz Toordown Vyraz "do" Prikaz
//   TA i, start, ST            i := start
//   limit                      stays on the value stack for the whole loop
//   H: CP, TA i, DR, BOP test, IFJ X
//   body
//   step i, JU H
//   X: undo the last step, DEL
void forStatement() {
    const Rule rule("forStatement");
    Token = NextToken();
    if (Token != TkIdent) chyba("ocekavam identifikator", CisloRadku);
    if (idProm(LexAIdent.c_str(), nullptr) != Int) chyba("ocekavam promennou typu integer", CisloRadku);
    const PlatInt ident = adrProm(LexAIdent.c_str());
    Token = NextToken();
    if (LexATab != Sassign) chyba("ocekavam :=", CisloRadku);
    Token = NextToken();
    Gener(TA, ident);
    Vyraz();
    Gener(ST, 0);
    const PlatInt tmp = Toordown();
    Vyraz();
    if (LexATab != Kdo) chyba("ocekavam do", CisloRadku);
    Token = NextToken();

    const bool up = tmp == 1;
    const PlatInt adrJU = GetIC();
    Gener(CP, 0);
    Gener(TA, ident);
    Gener(DR, 0);
    Gener(BOP, up ? GreaterOrEq : LessOrEq);
    const PlatInt adrIFJ = Gener(IFJ, 0);
    Prikaz();
    stepLoopVariable(ident, up ? Plus : Minus);
    Gener(JU, adrJU);
    PutIC(adrIFJ);
    stepLoopVariable(ident, up ? Minus : Plus);
    Gener(DEL, 0);
}

// One variable of a read list: TA address, RD 0 for an integer or 1 for a real
void readItem() {
    Gener(TA, adrProm(LexAIdent.c_str()));
    Gener(RD, idProm(LexAIdent.c_str(), nullptr) == Int ? 0 : 1);
    Token = NextToken();
}

// Read -> ("read" | "readln") "(" identifier XR ")"
void readStatement() {
    const Rule rule("readStatement");
    Token = NextToken();
    if (LexATab != Sleft) chyba("ocekavam (", CisloRadku);
    Token = NextToken();
    if (Token != TkIdent) chyba("ocekavam indetifikator", CisloRadku);
    readItem();
    XR();
    if (LexATab != Sright) chyba("ocekavam )", CisloRadku);
    Token = NextToken();
}

// The write list after "(": Vyrorstr Xvyrorstr ")"
void writeList() {
    Token = NextToken();
    Vyrorstr();
    Xvyrorstr();
}

void closeWriteList() {
    if (LexATab != Sright) chyba("ocekavam )", CisloRadku);
    Token = NextToken();
}

// Write -> "write" [ "(" list ")" ]; without a list it emits nothing
void writeStatement() {
    const Rule rule("writeStatement");
    Token = NextToken();
    if (LexATab != Sleft) return;
    writeList();
    closeWriteList();
}

// Writeln -> "writeln" [ "(" list ")" ]; the line end WRT 0 comes after the list
void writelnStatement() {
    const Rule rule("writelnStatement");
    Token = NextToken();
    if (LexATab == Sleft) {
        writeList();
        Gener(WRT, 0);
        closeWriteList();
    } else {
        Gener(WRT, 0);
    }
}

}  // namespace

// Prikaz -> assignment | if | for | read | write | writeln | Slozenyprikaz | empty
void Prikaz() {
    const Rule rule("Prikaz");
    switch (LexATab) {
    case Kif:
        enterNest();
        ifStatement();
        leaveNest();
        break;
    case Kfor:
        enterNest();
        forStatement();
        leaveNest();
        break;
    case Kbegin:
        enterNest();
        Slozenyprikaz();
        leaveNest();
        break;
    case Kwrite: writeStatement(); break;
    case Kread:
    case Kreadln: readStatement(); break;
    case Kwriteln: writelnStatement(); break;
    case IDENT: assignment(); break;
    default: break;  // the empty statement: nothing consumed, nothing emitted
    }
}

// Xprikaz -> { ";" Prikaz }
void Xprikaz() {
    const Rule rule("Xprikaz");
    while (LexATab == Sstrednik) {
        Token = NextToken();
        Prikaz();
    }
}

// Castelse -> [ "else" Prikaz ]
//   with else:    cond IFJ E  then  JU X  E: else  X:
//   without else: cond IFJ X  then  X:
void Castelse(PlatInt adrIFJ) {
    const Rule rule("Castelse");
    if (LexATab == Kelse) {
        Token = NextToken();
        const PlatInt adrJU = Gener(JU, 0);  // skips the else part; patched below
        PutIC(adrIFJ);                       // a false condition enters the else part
        Prikaz();
        PutIC(adrJU);
    } else {
        PutIC(adrIFJ);  // a false condition skips the then part
    }
}

// Toordown -> "to" | "downto"; 1 for "to", 2 for "downto"
PlatInt Toordown() {
    const Rule rule("Toordown");
    PlatInt tmp = 0;
    if (LexATab == Kto) tmp = 1;
    else if (LexATab == Kdownto) tmp = 2;
    else chyba("ocekavam to nebo downto", CisloRadku);
    Token = NextToken();
    return tmp;
}

// XR -> { "," identifier }
void XR() {
    const Rule rule("XR");
    while (LexATab == Scarka) {
        Token = NextToken();
        if (Token != TkIdent) chyba("ocekavam indetifikator", CisloRadku);
        readItem();
    }
}

// Slozenyprikaz -> "begin" Prikaz Xprikaz "end"
void Slozenyprikaz() {
    const Rule rule("Slozenyprikaz");
    if (LexATab != Kbegin) chyba("ocekavam begin", CisloRadku);
    Token = NextToken();
    Prikaz();
    Xprikaz();
    if (LexATab != Kend) chyba("ocekavam end", CisloRadku);
    Token = NextToken();
}
