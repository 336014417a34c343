// The programs under WebAssembly, one module for each width: the same main as the native
// pelunk and pelunk-list, chosen by the program's name (argv[0] ending in "-list" lists).
// Every run is a fresh instance of the module, as every native run is a fresh process: a
// diagnostic still ends it through std::exit, and the exit status is the instance's.
#include <cstring>

#include "driver/driver.h"

int main(int argc, char* argv[]) {
    const char* name = argc > 0 ? argv[0] : "";
    const std::size_t length = std::strlen(name);
    const bool lister = length >= 5 && std::strcmp(name + length - 5, "-list") == 0;
    return pelunkMain(argc, argv, lister);
}
