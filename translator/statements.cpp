// Statements: assignment, if, for, read, write, writeln, compound and empty statements.
#include "lexer/lexer.h"
#include "report/report.h"
#include "translator/translator.h"

namespace {

// Tells the recorder, if one is set, that a statement begins and, when Prikaz returns, its
// kind, its span and the instructions it owns: the head of Prikaz, in place of a Rule. An
// empty statement stands where the token before it ends, inside the statement holding it.
class StatementRule {
public:
    explicit StatementRule(StatementKind kind) : kind_(kind), start_(LexAPlaces.token), from_(GetIC()) {
        if (recorder != nullptr) recorder->statementBegin(from_);
    }
    ~StatementRule() {
        if (recorder == nullptr) return;
        const bool empty = LexAPlaces.previous.end <= start_.pos;  // nothing consumed
        const Span span = empty ? Span{LexAPlaces.previous.end, LexAPlaces.previous.end} : through(start_);
        recorder->statementEnd(kind_, span, from_, GetIC());
    }
    StatementRule(const StatementRule&) = delete;
    StatementRule& operator=(const StatementRule&) = delete;

private:
    StatementKind kind_;
    Span start_;
    PlatInt from_;
};

// The kind of the statement that starts with the symbol, for the recorder.
StatementKind statementKind(LexTab symbol) {
    switch (symbol) {
    case Kif: return StatementKind::If;
    case Kfor: return StatementKind::For;
    case Kbegin: return StatementKind::Compound;
    case Kwrite:
    case Kwriteln: return StatementKind::Write;
    case Kread:
    case Kreadln: return StatementKind::Read;
    case IDENT: return StatementKind::Assign;
    default: return StatementKind::Empty;
    }
}

// assignment (an assignment) -> identifier ":=" Vyraz
//   TA address, the code of the expression, ST
void assignment() {
    const Rule rule("assignment");
    const Span target = LexAPlaces.token;
    Gener(TA, adrProm(LexAIdent.c_str()), target);
    Token = NextToken();
    expect(LexATab == Sassign, "ocekavam :=");
    Vyraz();
    Gener(ST, 0, through(target));
}

// ifStatement (an if statement) -> "if" Podminka "then" Prikaz Castelse
//   the code of the condition, IFJ (patched by Castelse), the code of the statement, then Castelse
void ifStatement() {
    const Rule rule("ifStatement");
    Token = NextToken();
    const Span condition = LexAPlaces.token;
    Podminka();
    const PlatInt adrIFJ = Gener(IFJ, 0, through(condition));
    expect(LexATab == Kthen, "ocekavam then");
    Prikaz();
    Castelse(adrIFJ);
}

// i := i op 1, the step of a loop and its undoing at the exit, made by the loop's header
void stepLoopVariable(PlatInt ident, Operator op, const Span& header) {
    Gener(TA, ident, header);
    Gener(TA, ident, header);
    Gener(DR, 0, header);
    Gener(TC, 1, header);
    Gener(BOP, op, header);
    Gener(ST, 0, header);
}

// forStatement (a for statement) -> "for" identifier ":=" Vyraz Toordown Vyraz "do" Prikaz
//   TA i, start, ST            i := start
//   limit                      stays on the value stack for the whole loop
//   H: CP, TA i, DR, BOP test, IFJ X
//   body
//   step i, JU H
//   X: undo the last step, DEL
// i := start is made by those words; the rest of the loop's own code by its header, from
// "for" to "do".
void forStatement() {
    const Rule rule("forStatement");
    const Span forWord = LexAPlaces.token;
    Token = NextToken();
    if (Token != TkIdent) chyba("ocekavam identifikator", CisloRadku);
    if (idProm(LexAIdent.c_str(), nullptr) != Int) chyba("ocekavam promennou typu integer", CisloRadku);
    const PlatInt ident = adrProm(LexAIdent.c_str());
    const Span counter = LexAPlaces.token;
    Token = NextToken();
    expect(LexATab == Sassign, "ocekavam :=");
    Gener(TA, ident, counter);
    Vyraz();
    Gener(ST, 0, through(counter));
    const PlatInt tmp = Toordown();
    Vyraz();
    expect(LexATab == Kdo, "ocekavam do");
    const Span header = through(forWord);

    const bool up = tmp == 1;
    const PlatInt adrJU = GetIC();
    Gener(CP, 0, header);
    Gener(TA, ident, header);
    Gener(DR, 0, header);
    Gener(BOP, up ? GreaterOrEq : LessOrEq, header);
    const PlatInt adrIFJ = Gener(IFJ, 0, header);
    Prikaz();
    stepLoopVariable(ident, up ? Plus : Minus, header);
    Gener(JU, adrJU, header);
    PutIC(adrIFJ);
    stepLoopVariable(ident, up ? Minus : Plus, header);
    Gener(DEL, 0, header);
}

// One variable of a read list: TA address, RD 0 for an integer or 1 for a real
void readItem() {
    Gener(TA, adrProm(LexAIdent.c_str()), LexAPlaces.token);
    Gener(RD, idProm(LexAIdent.c_str(), nullptr) == Int ? 0 : 1, LexAPlaces.token);
    Token = NextToken();
}

// readStatement (a read statement) -> ("read" | "readln") "(" identifier XR ")"
//   for each variable: TA address, RD 0 for an integer or RD 1 for a real
void readStatement() {
    const Rule rule("readStatement");
    Token = NextToken();
    expect(LexATab == Sleft, "ocekavam (");
    if (Token != TkIdent) chyba("ocekavam indetifikator", CisloRadku);
    readItem();
    XR();
    expect(LexATab == Sright, "ocekavam )");
}

// The write list after "(": Vyrorstr Xvyrorstr ")"
void writeList() {
    Token = NextToken();
    Vyrorstr();
    Xvyrorstr();
}

// writeStatement (a write statement) -> "write" [ "(" Vyrorstr Xvyrorstr ")" ]
//   the code of the items; without a list, nothing
void writeStatement() {
    const Rule rule("writeStatement");
    Token = NextToken();
    if (LexATab != Sleft) return;
    writeList();
    expect(LexATab == Sright, "ocekavam )");
}

// writelnStatement (a writeln statement) -> "writeln" [ "(" Vyrorstr Xvyrorstr ")" ]
//   the code of the items, then WRT 0, the line end
void writelnStatement() {
    const Rule rule("writelnStatement");
    const Span word = LexAPlaces.token;
    Token = NextToken();
    if (LexATab == Sleft) {
        writeList();
        Gener(WRT, 0, word);
        expect(LexATab == Sright, "ocekavam )");
    } else {
        Gener(WRT, 0, word);
    }
}

}  // namespace

// Prikaz (a statement) -> assignment | ifStatement | forStatement | readStatement | writeStatement
//                         | writelnStatement | Slozenyprikaz | empty
//   the code of the statement; the empty statement consumes and emits nothing
void Prikaz() {
    const StatementRule statement(statementKind(LexATab));
    switch (LexATab) {
    case Kif: {
        const Nest nest;
        ifStatement();
        break;
    }
    case Kfor: {
        const Nest nest;
        forStatement();
        break;
    }
    case Kbegin: {
        const Nest nest;
        Slozenyprikaz();
        break;
    }
    case Kwrite: writeStatement(); break;
    case Kread:
    case Kreadln: readStatement(); break;
    case Kwriteln: writelnStatement(); break;
    case IDENT: assignment(); break;
    default: break;  // the empty statement: nothing consumed, nothing emitted
    }
}

// Xprikaz (the rest of the statements) -> { ";" Prikaz }
//   the code of each statement
void Xprikaz() {
    const Rule rule("Xprikaz");
    while (LexATab == Sstrednik) {
        Token = NextToken();
        Prikaz();
    }
}

// Castelse (the else part) -> [ "else" Prikaz ]
//   with else:    cond IFJ E  then  JU X  E: else  X:
//   without else: cond IFJ X  then  X:
void Castelse(PlatInt adrIFJ) {
    const Rule rule("Castelse");
    if (LexATab == Kelse) {
        const Span elseWord = LexAPlaces.token;
        Token = NextToken();
        const PlatInt adrJU = Gener(JU, 0, elseWord);  // skips the else part; patched below
        PutIC(adrIFJ);                                 // a false condition enters the else part
        Prikaz();
        PutIC(adrJU);
    } else {
        PutIC(adrIFJ);  // a false condition skips the then part
    }
}

// Toordown (to or downto) -> "to" | "downto"
//   nothing; the direction: 1 for "to", 2 for "downto"
PlatInt Toordown() {
    const Rule rule("Toordown");
    PlatInt tmp = 0;
    if (LexATab == Kto) tmp = 1;
    else if (LexATab == Kdownto) tmp = 2;
    else chyba("ocekavam to nebo downto", CisloRadku);
    Token = NextToken();
    return tmp;
}

// XR (the rest of the read list) -> { "," identifier }
//   for each variable: TA address, RD 0 or RD 1
void XR() {
    const Rule rule("XR");
    while (LexATab == Scarka) {
        Token = NextToken();
        if (Token != TkIdent) chyba("ocekavam indetifikator", CisloRadku);
        readItem();
    }
}

// Slozenyprikaz (a compound statement) -> "begin" Prikaz Xprikaz "end"
//   the code of its statements, one after the other
void Slozenyprikaz() {
    const Rule rule("Slozenyprikaz");
    expect(LexATab == Kbegin, "ocekavam begin");
    Prikaz();
    Xprikaz();
    expect(LexATab == Kend, "ocekavam end");
}
