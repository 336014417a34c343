// A small seeded generator of valid pelunk sources and of inputs for them, for the
// differential test: integer and real arithmetic mixed, nested "for" loops both ways, ifs
// with else, writes of numbers and strings, reads of well-formed and malformed numbers,
// divisions that may meet zero, expressions deep enough to fill the value stack, values
// near 2^24 and near the 16-bit limits, and now and then a variable beyond the memory.
#pragma once
#include <cstdint>
#include <string>

struct GeneratedCase {
    std::string source;
    std::string input;
};

GeneratedCase generateCase(std::uint32_t seed);
