// Writes generated programs and their inputs for the differential run under Node
// (web/test/wasm.test.mjs): the generator of check/program_generator.h with the seeds of
// tests/differential_test.cpp, so that the WebAssembly engine meets the programs the other
// engines are compared on.
//   pelunk-corpus DIR BITS FIRST LAST   writes DIR/SEED.pas and DIR/SEED.in for each seed
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check/program_generator.h"

namespace {

bool write(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pelunk-corpus DIR BITS FIRST LAST\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto bits = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto first = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const auto last = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    for (std::uint32_t seed = first; seed <= last; ++seed) {
        SeededChoices choices(seed * 2654435761u + bits);
        const GeneratedCase c = generateCase(choices, Loops::Bounded);
        const std::string stem = dir + "/" + std::to_string(seed);
        if (!write(stem + ".pas", c.source) || !write(stem + ".in", c.input)) {
            std::fprintf(stderr, "pelunk-corpus: %s could not be written\n", stem.c_str());
            return 1;
        }
    }
    return 0;
}
