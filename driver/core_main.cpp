// pelunk-plain of the plain preset: the core a teacher can hand out, and nothing else. The
// source named by the first argument (else test.pas) is translated and run in the plain
// loop; further arguments are ignored, and there are no options.
#include "driver/source.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    openSource(argc < 2 ? nullptr : argv[1]);
    translateOpened();
    RunPlain();
    DoneLexAn();
    return outputStatus(0);
}
