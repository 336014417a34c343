// The number texts of the pre-decoded interpreter against printf: "%d" over the edges of
// both widths, "%f" over every tie at the sixth decimal a float can hold, the floats just
// beside them, random bit patterns (subnormal and huge values among them), infinities,
// NaNs of both signs and negative zero.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "vm/fast/fast_output.h"

namespace {

std::string viaFormat(float x) {
    char text[NumberTextSize];
    return std::string(text, formatReal(text, x));
}

std::string viaPrintf(float x) {
    char text[NumberTextSize + 16];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(x));
    return text;
}

// Counts the values that differ and reports the first few, so ten million stay cheap.
struct Checker {
    long long checked = 0;
    int failures = 0;
    void real(float x) {
        ++checked;
        const std::string got = viaFormat(x);
        const std::string want = viaPrintf(x);
        if (got != want && ++failures <= 10)
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(x) << ": " << got << " != " << want;
    }
};

TEST(NumberFormat, IntegersAsPrintfD) {
    std::vector<int> values = {0,     1,      -1,     INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 32767,
                               32768, -32768, -32769, 65535,   65536,   16777216,    -16777216,   16777217};
    for (long long p = 1; p <= 1000000000; p *= 10)
        for (const long long d : {-1, 0, 1}) {
            values.push_back(static_cast<int>(p + d));
            values.push_back(static_cast<int>(-p - d));
        }
    std::mt19937 rng(7);
    for (int n = 0; n < 100000; ++n) values.push_back(static_cast<int>(rng()));
    for (const int i : values) {
        char text[NumberTextSize];
        char want[32];
        std::snprintf(want, sizeof want, "%d", i);
        ASSERT_EQ(std::string(text, formatInt(text, i)), want);
    }
}

TEST(NumberFormat, SpecialRealsAsPrintfF) {
    Checker check;
    for (const float x : {0.0f, -0.0f, INFINITY, -INFINITY, FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, FLT_TRUE_MIN,
                          -FLT_TRUE_MIN, 0.0000005f, 0.0000015f, 0.5f, 1.0e-7f, 2.5f, 1.0e38f, 16777217.0f})
        check.real(x);
    // NaNs: quiet and signalling, both signs, with payloads.
    for (const std::uint32_t bits :
         {0x7fc00000u, 0xffc00000u, 0x7f800001u, 0xff800001u, 0x7fffffffu, 0xffffffffu, 0x7fa00000u, 0xffa5a5a5u})
        check.real(std::bit_cast<float>(bits));
    EXPECT_EQ(viaFormat(-NAN), "-nan");
    EXPECT_EQ(viaFormat(NAN), "nan");
    EXPECT_EQ(check.failures, 0);
}

TEST(NumberFormat, TiesAndNeighboursAsPrintfF) {
    // A float ends exactly on a five at the seventh decimal only as an odd multiple of
    // 1/128 (0.0078125 and the like): every one below 2^16, both signs, and beside each
    // the floats one step below and above.
    Checker check;
    for (std::uint32_t j = 1; j < (1u << 23); j += 2) {
        const float tie = static_cast<float>(j) / 128.0f;
        check.real((j & 2) != 0 ? -tie : tie);
        if (j < (1u << 20)) {
            check.real(std::nextafter(tie, 0.0f));
            check.real(std::nextafter(tie, INFINITY));
        }
    }
    EXPECT_EQ(check.failures, 0);
    EXPECT_GE(check.checked, 5000000);
}

TEST(NumberFormat, RandomBitPatternsAsPrintfF) {
    Checker check;
    std::mt19937 rng(2024);
    for (int n = 0; n < 5000000; ++n) check.real(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
    // Subnormals and small values, where the six decimals are all zero or nearly.
    for (int n = 0; n < 200000; ++n) check.real(std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x807fffffu));
    EXPECT_EQ(check.failures, 0);
}

}  // namespace
