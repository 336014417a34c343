// The program as a whole: "var" sections, declarations with their types, the main block.
#include "lexer/lexer.h"
#include "report/report.h"
#include "translator/translator.h"

// Program (the program) -> Xprogram Slozenyprikaz "." end-of-file
//   the code of the main block, then STOP; STOP is appended before the token after "." is judged
void Program() {
    const Rule rule("Program");
    Xprogram();
    Slozenyprikaz();
    const Span endWord = LexAPlaces.previous;
    expect(LexATab == Sdot, "ocekavam .");
    Gener(STOP, 0, through(endWord));  // made by the final "end."
    if (Token != TkEof) chyba("extra znaky na konci", CisloRadku);
}

// Xprogram (the rest of the program: its var sections) -> { Vdeklarace }
//   nothing
void Xprogram() {
    const Rule rule("Xprogram");
    while (LexATab == Kvar) Vdeklarace();
}

// Vdeklarace (variable declarations: one var section) -> "var" Deklarace ";" Xdeklarace
//   nothing
void Vdeklarace() {
    const Rule rule("Vdeklarace");
    if (LexATab != Kvar) return;
    Token = NextToken();
    Deklarace();
    expect(LexATab == Sstrednik, "ocekavam ;");
    Xdeklarace();
}

// Xdeklarace (the rest of the declarations) -> { [ Deklarace ] ";" }
//   nothing; surplus semicolons pass, the last one may be missing
void Xdeklarace() {
    const Rule rule("Xdeklarace");
    for (;;) {
        if (Token == TkIdent) Deklarace();
        if (LexATab != Sstrednik) return;
        Token = NextToken();
    }
}

// Deklarace (a declaration) -> identifier Xidentifikator ":" Intorreal
//   nothing; each name gets the next memory address
void Deklarace() {
    const Rule rule("Deklarace");
    if (Token != TkIdent) chyba("ocekavam identifikator", CisloRadku);
    deklProm(LexAIdent.c_str());
    tmpTab = TabSym;
    Token = NextToken();
    Xidentifikator();
    expect(LexATab == S2dot, "ocekavam :");
    Intorreal(tmpTab);
}

// Xidentifikator (the rest of the identifiers) -> { "," identifier }
//   nothing
void Xidentifikator() {
    const Rule rule("Xidentifikator");
    while (LexATab == Scarka) {
        Token = NextToken();
        if (Token != TkIdent) chyba("ocekavam identifikator", CisloRadku);
        deklProm(LexAIdent.c_str());
        Token = NextToken();
    }
}

// Intorreal (integer or real) -> "integer" | "real"
//   nothing; the token after the keyword is read before the group is typed
void Intorreal(PrvekTab* tmp) {
    const Rule rule("Intorreal");
    if (LexATab == Kinteger) {
        Token = NextToken();
        RetypeAll(tmp, Int);
    } else if (LexATab == Kreal) {
        Token = NextToken();
        RetypeAll(tmp, Real);
    } else {
        chyba("ocekavam integer nebo real", CisloRadku);
    }
}

// RetypeAll (retype all: the group just declared gets its type) -> (no tokens)
//   nothing; each name of the group gets its kind, and its memory cell the type flag
// Gives the group from the head of the list down to tmp its kind, and each of its memory
// cells the matching type flag. A cell outside the memory (more than 100 variables) is
// skipped; the interpreter rejects its address when the variable is used.
void RetypeAll(PrvekTab* tmp, DruhId id) {
    const Rule rule("RetypeAll");
    const PrvekTab* before = tmp->dalsi;
    for (PrvekTab* entry = TabSym; entry != nullptr && entry != before; entry = entry->dalsi) {
        entry->druh = id;
        if (recorder != nullptr) recorder->typed(entry->ident, entry->hodn, id == Real);
        if (entry->hodn < 0 || entry->hodn >= MemorySize) continue;
        cislo& cell = m[entry->hodn];
        // The value is still zero; it is written as the member the flag names.
        if (id == Int) {
            cell.typ = 0;
            cell.hodn.cele = 0;
        } else {
            cell.typ = 1;
            cell.hodn.real = 0.0f;
        }
    }
}
