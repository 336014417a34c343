// pelunk-engine: pelunk with the engine named by the first argument (plain, fast, native),
// the rest as pelunk takes it. For the figures under bench/ only.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("usage: pelunk-engine plain|fast|native [source]\n", stderr);
        return 2;
    }
    const char* name = argv[1];
    if (std::strcmp(name, "plain") == 0) RunEngine = Engine::Plain;
    else if (std::strcmp(name, "fast") == 0) RunEngine = Engine::Fast;
    else if (std::strcmp(name, "native") == 0) RunEngine = Engine::Native;
    else return 2;
    argv[1] = argv[0];
    translate(argc - 1, argv + 1);
    Run();
    DoneLexAn();
    return outputStatus(0);
}
