// The source and its translation, as every program of the family takes them: the core a
// teacher can hand out (pelunk-plain) as well as pelunk, the listers and the harnesses.
#include "driver/source.h"

#include <csignal>
#include <string>

#include "lexer/lexer.h"
#include "report/report.h"
#include "translator/translator.h"

void surviveLostReaders() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void openSource(const char* name) {
    surviveLostReaders();
    if (name == nullptr) {
        if (InitLexAn("test.pas") != 0) chyba("Zadej jako parametr nazev souboru. (implicitne test.pas)", 0);
    } else if (InitLexAn(name) != 0) {
        // The second name is the whole argument with ".pas" added, whatever it ends with.
        const std::string jmeno = std::string(name) + ".pas";
        if (InitLexAn(jmeno.c_str()) != 0) chyba("Chyba pri otevirani souboru", 0);
    }
}

void translateOpened() {
    Token = NextToken();
    if (Token == TkEof) chyba("prazdny soubor", 0);
    Program();
}

void translate(int argc, char* argv[]) {
    openSource(argc < 2 ? nullptr : argv[1]);
    translateOpened();
}
