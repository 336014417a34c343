// pelunk-count: pelunk with the plain loop alone, which also prints on standard error the
// number of instructions the run executed. For the figures under bench/ only.
#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "translator/translator.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    if (argc < 2 || InitLexAn(argv[1]) != 0) chyba("usage: pelunk-count source.pas", 0);
    Token = NextToken();
    if (Token == TkEof) chyba("prazdny soubor", 0);
    Program();
    Run();
    DoneLexAn();
    std::fprintf(stderr, "%lld\n", ExecutedInstructions);
    return outputStatus(0);
}
