// pelunk-native: the cost of native code generation, for the figures under bench/ only.
// Translates the source as pelunk does, then decodes and compiles the store `repeat`
// times, and prints on standard error the instructions, operations and code bytes, the
// time of the translation and the median time of one decode and compile. With a second
// argument, writes the machine code to that file (objdump -D -b binary -mi386:x86-64).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "vm/fast/fast_ops.h"
#include "vm/native/native.h"
#include "vm/vm.h"

int main(int argc, char* argv[]) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    translate(argc < 2 ? 1 : 2, argv);
    const double translateUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    const PlatInt instructions = ic;
    std::vector<double> times;
    for (int r = 0; r < 201; ++r) {
        const auto t1 = Clock::now();
        if (!FastDecodes() || !CompileNative()) {
            std::fprintf(stderr, "not compiled\n");
            return 2;
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t1).count());
    }
    std::nth_element(times.begin(), times.begin() + 100, times.end());
    std::fprintf(stderr, "instructions %d  operations %d  code bytes %zu  translate %.1f us  decode+compile %.1f us\n",
                 static_cast<int>(instructions), opCount, NativeCodeSize(), translateUs, times[100]);
    if (argc > 2) {
        std::FILE* f = std::fopen(argv[2], "wb");
        if (f == nullptr) return 2;
        std::fwrite(NativeCode(), 1, NativeCodeSize(), f);
        std::fclose(f);
    }
    DoneLexAn();
    return 0;
}
