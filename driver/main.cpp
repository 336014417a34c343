// pelunk: translates the source named on the command line and runs it.
#include <string>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "translator/translator.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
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
    Run();
    DoneLexAn();
    return outputStatus(0);
}
