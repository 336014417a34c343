// The error reporters, the end of the process, and the translation both programs share.
#include "driver/driver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lexer/lexer.h"
#include "translator/translator.h"

int outputStatus(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("Chyba pri zapisu vystupu\n", stderr);
        return 1;
    }
    return status;
}

PlatInt chyba(const char* st, PlatInt rad) {
    if (rad != 0)
        std::printf("%s (radek %d)\n", st, static_cast<int>(rad));
    else
        std::printf("%s\n", st);
    DoneLexAn();
#ifdef PELUNK_RECOVERABLE
    throw ProcessEnd{1};
#else
    std::exit(outputStatus(1));
#endif
}

void Chyba(const char* id, const char* txt) {
    std::printf("identifikator %s: %s\n", id, txt);
    chyba("", 0);
}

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
