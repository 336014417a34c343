// pelunk-count: pelunk with the plain loop alone, which also prints on standard error the
// number of instructions the run executed. For the figures under bench/ only.
#include <climits>
#include <cstdio>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    translate(argc, argv);
    limitSteps(LLONG_MAX);  // counted, never reached
    RunPlain();
    DoneLexAn();
    std::fprintf(stderr, "%lld\n", LLONG_MAX - StepsLeft);
    return outputStatus(0);
}
