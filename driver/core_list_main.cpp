// pelunk-plain-list of the plain preset: the core's translation, with the code printed
// instead of run. The source is taken as pelunk-plain takes it.
#include "code/code.h"
#include "driver/source.h"
#include "lexer/lexer.h"
#include "report/report.h"

int main(int argc, char* argv[]) {
    openSource(argc < 2 ? nullptr : argv[1]);
    translateOpened();
    Print();
    DoneLexAn();
    return outputStatus(0);
}
