// pelunk-plain of the plain preset: the core a teacher can hand out, and nothing else. The
// source named by the first argument (else test.pas) is translated and run in the plain
// loop; further arguments are ignored, and there are no options. Built with
// PELUNK_CORE_LISTER it is pelunk-plain-list, which prints the code instead of running it.
#include "code/code.h"
#include "driver/source.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    openSource(argc < 2 ? nullptr : argv[1]);
    translateOpened();
#ifdef PELUNK_CORE_LISTER
    Print();
#else
    RunPlain();
#endif
    DoneLexAn();
    return outputStatus(0);
}
