// pelunk-plain (tests only): pelunk with the plain interpreter loop alone, the reference
// that the golden cases and the differential test also run against.
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    translate(argc, argv);
    RunPlain();
    DoneLexAn();
    return outputStatus(0);
}
