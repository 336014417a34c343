// pelunk: translates the source named on the command line and runs it.
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    translate(argc, argv);  // open the source, first token, "prazdny soubor", Program
    Run();
    DoneLexAn();
    return outputStatus(0);
}
