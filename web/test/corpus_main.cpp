// Writes generated programs and their inputs for the differential run under Node
// (web/test/wasm.test.mjs): the generators of check/program_generator.h and
// tests/engine_programs.h with the seeds of tests/differential_test.cpp, so that the
// WebAssembly engine meets the programs the other engines are compared on.
//   pelunk-corpus DIR BITS FIRST LAST [KIND]   writes DIR/SEED.pas and DIR/SEED.in for each
//   seed; KIND: generated (the default), fact, read (fact programs reading in their loops)
//   or chain
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check/program_generator.h"
#include "tests/engine_programs.h"

namespace {

bool write(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

// The case of the seed, as tests/differential_test.cpp draws it for its kind at that width.
GeneratedCase generated(const std::string& kind, std::uint32_t seed, std::uint32_t bits) {
    using namespace engine_programs;
    if (kind == "chain") {
        ChainGen gen(seed * 2654435761u + bits);
        std::string source = gen.source();
        return GeneratedCase{source, gen.input()};
    }
    if (kind == "fact" || kind == "read") {
        FactGen gen(seed * (kind == "fact" ? 2246822519u : 3266489917u) + bits, static_cast<int>(bits));
        gen.reads = kind == "read";
        std::string source = gen.source();
        return GeneratedCase{source, gen.input()};
    }
    SeededChoices choices(seed * 2654435761u + bits);
    return generateCase(choices, Loops::Bounded);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string kind = argc == 6 ? argv[5] : "generated";
    if ((argc != 5 && argc != 6) || (kind != "generated" && kind != "fact" && kind != "read" && kind != "chain")) {
        std::fprintf(stderr, "usage: pelunk-corpus DIR BITS FIRST LAST [generated|fact|read|chain]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto bits = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto first = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const auto last = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    for (std::uint32_t seed = first; seed <= last; ++seed) {
        const GeneratedCase c = generated(kind, seed, bits);
        const std::string stem = dir + "/" + std::to_string(seed);
        if (!write(stem + ".pas", c.source) || !write(stem + ".in", c.input)) {
            std::fprintf(stderr, "pelunk-corpus: %s could not be written\n", stem.c_str());
            return 1;
        }
    }
    return 0;
}
