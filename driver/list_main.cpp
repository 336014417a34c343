// pelunk-list: translates the source exactly as pelunk does and, instead of running the
// code, prints its listing.
#include "code/code.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"

int main(int argc, char* argv[]) {
    translate(argc, argv);
    Print();
    DoneLexAn();
    return outputStatus(0);
}
