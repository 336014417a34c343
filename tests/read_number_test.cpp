// The readers of vm/read_number.h against glibc's fscanf("%d") and fscanf("%f"): the value
// returned, the value stored (a float's bits, NaN sign included, and a failed read must
// store nothing) and what the stream holds afterwards. A table pins glibc's behaviour at
// the edges, so it also holds where the C library is another; a random comparison runs
// against glibc itself.
#include "vm/read_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr int IntSentinel = 123456789;
constexpr std::uint32_t FloatSentinel = 0x12345678U;

std::uint32_t bitsOf(float x) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// One read of kind 'd' or 'f' as "result" or "result:value", the value a float's bits in hex;
// the value is shown whenever the variable changed.
std::string readOne(std::FILE* in, char kind, bool glibc) {
    int result = 0;
    std::string value;
    bool changed = false;
    if (kind == 'd') {
        int i = IntSentinel;
        result = glibc ? std::fscanf(in, "%d", &i) : readInt(in, &i);
        changed = i != IntSentinel;
        value = std::to_string(i);
    } else {
        float x = 0.0f;
        std::memcpy(&x, &FloatSentinel, sizeof x);
        result = glibc ? std::fscanf(in, "%f", &x) : readFloat(in, &x);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(bitsOf(x)));
        changed = bitsOf(x) != FloatSentinel;
        value = hex;
    }
    return std::to_string(result) + (result == 1 || changed ? ":" + value : "");
}

// The reads of kinds in a row over one stream of text, then "|" and the rest of the stream.
std::string outcome(const std::string& kinds, const std::string& text, bool glibc) {
    std::string buffer = text;
    std::FILE* in = fmemopen(buffer.data(), buffer.size(), "r");
    if (in == nullptr) return "fmemopen failed";
    std::string out;
    for (const char kind : kinds) out += (out.empty() ? "" : " ") + readOne(in, kind, glibc);
    out += '|';
    for (int c = std::getc(in); c != EOF; c = std::getc(in)) out += static_cast<char>(c);
    std::fclose(in);
    return out;
}

struct Case {
    const char* kinds;
    const char* text;
    const char* want;
};

// glibc's outcomes, found by experiment.
// clang-format off
constexpr Case Cases[] = {
    // integers: white space, signs, what ends them
    {"d", "42", "1:42|"},
    {"d", " \t\n\v\f\r-17x", "1:-17|x"},
    {"d", "\xa0" "5", "0|\xa0" "5"},
    {"d", "", "-1|"},
    {"d", " \n ", "-1|"},
    {"d", "+", "0|"},
    {"d", "-x", "0|x"},
    {"d", "+ 1", "0| 1"},
    {"d", "--1", "0|-1"},
    {"d", "-0", "1:0|"},
    {"d", "0x1f", "1:0|x1f"},
    {"d", "12.5", "1:12|.5"},
    {"d", "000000000000000000000000000000017", "1:17|"},
    // integers beyond int keep the low 32 bits of a long, beyond long it saturates
    {"d", "2147483647", "1:2147483647|"},
    {"d", "2147483648", "1:-2147483648|"},
    {"d", "-2147483649", "1:2147483647|"},
    {"d", "4294967297", "1:1|"},
    {"d", "-4294967297", "1:-1|"},
    {"d", "9223372036854775807", "1:-1|"},
    {"d", "9223372036854775808", "1:-1|"},
    {"d", "-9223372036854775808", "1:0|"},
    {"d", "-9223372036854775809", "1:0|"},
    {"d", "-99999999999999999999999999", "1:0|"},
    // reals: white space, signs, points, exponents with and without digits
    {"f", "1.5", "1:3fc00000|"},
    {"f", " \t\n\v\f\r-0.25e1x", "1:c0200000|x"},
    {"f", "\xa0" "1", "0|\xa0" "1"},
    {"f", "", "-1|"},
    {"f", "+", "0|"},
    {"f", "-x", "0|x"},
    {"f", ".", "0|"},
    {"f", "-.e5", "0|e5"},
    {"f", "e5", "0|e5"},
    {"f", "+-1", "0|-1"},
    {"f", "1.2.3", "1:3f99999a|.3"},
    {"f", "1e5.3", "1:47c35000|.3"},
    {"f", "5.", "1:40a00000|"},
    {"f", ".5", "1:3f000000|"},
    {"f", "1e", "1:3f800000|"},
    {"f", "1e+", "1:3f800000|"},
    {"f", "1e-x", "1:3f800000|x"},
    {"f", "1ex", "1:3f800000|x"},
    {"f", "1e+-5", "1:3f800000|-5"},
    {"f", "1e5e", "1:47c35000|e"},
    {"f", "1E5", "1:47c35000|"},
    {"f", "-0", "1:80000000|"},
    {"f", "-0e99", "1:80000000|"},
    // hexadecimal reals
    {"f", "0x", "0|"},
    {"f", "0xg", "0|g"},
    {"f", "0xp1", "0|p1"},
    {"f", "0x.", "1:00000000|"},
    {"f", "-0x.p1", "1:80000000|p1"},
    {"f", "0x.8", "1:3f000000|"},
    {"f", "0x1.8p3", "1:41400000|"},
    {"f", "0X1P-3", "1:3e000000|"},
    {"f", "0x1p", "1:3f800000|"},
    {"f", "0x1p+", "1:3f800000|"},
    {"f", "0x1e5", "1:43f28000|"},
    {"f", "0x1p1e", "1:40000000|e"},
    {"f", "0x1.8.8", "1:3fc00000|.8"},
    {"f", "00x1p3", "1:00000000|x1p3"},
    // words: a breaking-off one consumes its differing character; nan stops before "("
    {"f", "nan", "1:7fc00000|"},
    {"f", "-nan", "1:ffc00000|"},
    {"f", "+NaN", "1:7fc00000|"},
    {"f", "nan(123)", "1:7fc00000|(123)"},
    {"f", "nx", "0|"},
    {"f", "nax", "0|"},
    {"f", "na", "0|"},
    {"f", "i", "0|"},
    {"f", "inx", "0|"},
    {"f", "inf", "1:7f800000|"},
    {"f", "-INFx", "1:ff800000|x"},
    {"f", "infi", "0|"},
    {"f", "infinx", "0|"},
    {"f", "infinit", "0|"},
    {"f", "Infinity", "1:7f800000|"},
    {"f", "-infinityy", "1:ff800000|y"},
    // decimal rounding at the ends of the range, and past the digits kept
    {"f", "3.4028235e38", "1:7f7fffff|"},
    {"f", "3.40282357e38", "1:7f800000|"},
    {"f", "-3.4028236e38", "1:ff800000|"},
    {"f", "1e39", "1:7f800000|"},
    {"f", "1e99999999999999999999999", "1:7f800000|"},
    {"f", "1.17549435e-38", "1:00800000|"},
    {"f", "1e-45", "1:00000001|"},
    {"f", "7.006e-46", "1:00000000|"},
    {"f", "7e-46", "1:00000000|"},
    {"f", "-1e-99999999999999999999999", "1:80000000|"},
    {"f", "0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000001e86",
     "1:3f800000|"},
    {"f", "100000000000000000000000000000000000000000000000000000000e-56", "1:3f800000|"},
    {"f",
     "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625"
     "e-46",
     "1:00000000|"},
    {"f",
     "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625"
     "0000000000000000000000000000000000000001e-46",
     "1:00000001|"},
    {"f", "1.000000059604644775390625", "1:3f800000|"},
    {"f",
     "1.000000059604644775390625000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000001",
     "1:3f800001|"},
    {"f",
     "1.000000059604644775390625000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000",
     "1:3f800000|"},
    // hexadecimal rounding; in the subnormal range glibc loses the round bit
    {"f", "0x1.fffffep127", "1:7f7fffff|"},
    {"f", "0x1.fffffefp127", "1:7f7fffff|"},
    {"f", "0x1.ffffffp127", "1:7f800000|"},
    {"f", "0x1p128", "1:7f800000|"},
    {"f", "0x1.0000010000000000000001p0", "1:3f800001|"},
    {"f", "0x1.000001000000000000000p0", "1:3f800000|"},
    {"f", "0x1p-149", "1:00000001|"},
    {"f", "0x1p-150", "1:00000000|"},
    {"f", "0x1.000001p-150", "1:00000000|"},
    {"f", "0x1.000002p-150", "1:00000001|"},
    {"f", "0x1.000005p-128", "1:00200000|"},
    {"f", "0x1.0000050000001p-128", "1:00200001|"},
    {"f", "0x0.0000000000000000000000000000000000000000000000000000000000001p+244", "1:3f800000|"},
    {"f", "0x1p-99999999999999999999", "1:00000000|"},
    {"f", "-0x1p99999999999999999999", "1:ff800000|"},
    {"f", "0x0p99999999999999999999", "1:00000000|"},
    // reads in a row: each starts where the one before stopped; end of input stays
    {"dfdf", "1 2.5 3 x", "1:1 1:40200000 1:3 0|x"},
    {"fd", "1.5 2", "1:3fc00000 1:2|"},
    {"dfdf", "1e 5", "1:1 0 0 0|e 5"},
    {"dd", "-x 1", "0 0|x 1"},
    {"fdf", "nan(1) 2", "1:7fc00000 0 0|(1) 2"},
    {"fff", "1e+x2.5", "1:3f800000 0 0|x2.5"},
    {"dfd", "7", "1:7 -1 -1|"},
};
// clang-format on

TEST(ReadNumber, EdgeCasesAsGlibc) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.kinds) + " over \"" + c.text + "\"");
        EXPECT_EQ(outcome(c.kinds, c.text, false), c.want);
#ifdef __GLIBC__
        EXPECT_EQ(outcome(c.kinds, c.text, true), c.want);
#endif
    }
}

// Runs of the characters numbers are made of, and whole numbers near the edges: long
// mantissas, exponents at the ends of the float range, hexadecimal subnormals.
std::string randomText(std::mt19937& rng) {
    constexpr std::string_view Alphabet = "0123456789+-.eExXpPinfaINFty() \n\t";
    constexpr std::string_view Sparse = "0000000000123456789";
    constexpr std::string_view Hex = "0123456789abcdefABCDEF00018f";
    constexpr std::string_view SparseHex = "000000000000001248";  // rounding ties, subnormal ones among them
    const auto pick = [&](std::size_t n) { return static_cast<int>(rng() % n); };
    const auto from = [&](std::string_view set) { return set[static_cast<std::size_t>(pick(set.size()))]; };
    std::string text;
    for (int pieces = 1 + pick(5); pieces > 0; --pieces) {
        const int kind = pick(4);
        if (kind < 2) {
            for (int n = 1 + pick(8); n > 0; --n) text += from(Alphabet);
            continue;
        }
        if (pick(3) == 0) text += from("+-");
        const bool hex = kind == 3;
        const bool tie = pick(2) == 0;
        const int digits = pick(4) == 0 ? 100 + pick(60) : 1 + pick(hex ? 10 : 30);
        const int point = pick(static_cast<std::size_t>(digits) + 1);
        text += hex ? "0x" : "";
        for (int i = 0; i < digits; ++i) {
            if (i == point) text += '.';
            text += from(!hex ? Sparse : tie ? SparseHex : Hex);
        }
        const int exponent = !hex ? pick(100) - 52 - point : (tie ? pick(40) - 160 : pick(300) - 165) - 4 * point;
        text += (hex ? "p" : "e") + std::to_string(exponent);
        if (pick(2) == 0) text += ' ';
    }
    return text;
}

TEST(ReadNumber, RandomTextsAsFscanf) {
#ifndef __GLIBC__
    GTEST_SKIP() << "compares against glibc";
#endif
    std::mt19937 rng(20270101);
    int failures = 0;
    for (int n = 0; n < 200000 && failures < 10; ++n) {
        const std::string text = randomText(rng);
        std::string kinds;
        for (unsigned k = 1 + rng() % 4; k > 0; --k) kinds += rng() % 2 == 0 ? 'd' : 'f';
        const std::string want = outcome(kinds, text, true);
        const std::string got = outcome(kinds, text, false);
        if (got == want) continue;
        ADD_FAILURE() << kinds << " over \"" << text << "\": " << got << " != " << want;
        ++failures;
    }
}

}  // namespace
