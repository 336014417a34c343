// pelunk-plain (tests only): pelunk with the plain interpreter loop alone, the reference
// that the golden cases and the differential test also run against: pelunk --engine=interp.
#include <vector>

#include "driver/driver.h"

int main(int argc, char* argv[]) {
    std::vector<char*> args(argv, argv + argc);
    char engine[] = "--engine=interp";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), engine);
    args.push_back(nullptr);
    return pelunkMain(static_cast<int>(args.size() - 1), args.data(), false);
}
