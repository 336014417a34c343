// The translation both programs share: the source's name, its first token, the top rule.
#include "driver/driver.h"

#include <csignal>
#include <string>

#include "lexer/lexer.h"
#include "report/report.h"
#include "translator/translator.h"

void translate(int argc, char* argv[]) {
#ifdef SIGPIPE
    // A reader that has gone makes a write fail like a full disk does (status 1, said on
    // standard error), instead of ending the process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (argc < 2) {
        if (InitLexAn("test.pas") != 0) chyba("Zadej jako parametr nazev souboru. (implicitne test.pas)", 0);
    } else if (InitLexAn(argv[1]) != 0) {
        // The second name is the whole argument with ".pas" added, whatever it ends with.
        const std::string jmeno = std::string(argv[1]) + ".pas";
        if (InitLexAn(jmeno.c_str()) != 0) chyba("Chyba pri otevirani souboru", 0);
    }
    Token = NextToken();
    if (Token == TkEof) chyba("prazdny soubor", 0);
    Program();
}
