#include "vm/read_number.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

static_assert(INT_MAX == 0x7fffffff, "readInt keeps 32 bits of the value");
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "floats are IEEE single precision");

namespace {

// The stream as the readers take from it; what they take is kept when a caller asks.
struct Input {
    std::FILE* file;
    std::string* taken;

    int get() {
        const int c = std::getc(file);
        if (c != EOF && taken != nullptr) taken->push_back(static_cast<char>(c));
        return c;
    }
    void unget(int c) {
        std::ungetc(c, file);
        if (taken != nullptr && !taken->empty()) taken->pop_back();
    }
};

// Significant digits kept of a real's mantissa: 128 is more than the 113 that any rounding
// boundary of a float has.
constexpr int KeptDigits = 128;
// Counts of digits and exponents stop growing here: far beyond any float and any input,
// and far from overflowing the 64-bit sums made of them.
constexpr long long CountLimit = 1000000000000000LL;

constexpr std::uint32_t SignBit = 0x80000000U;
constexpr std::uint32_t InfinityBits = 0x7f800000U;
constexpr std::uint32_t NanBits = 0x7fc00000U;

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int hexDigit(int c) {
    if (isDigit(c)) return c - '0';
    const int l = lower(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// The first character after white space, or EOF.
int skipSpace(Input& in) {
    int c = in.get();
    while (isSpace(c)) c = in.get();
    return c;
}

// The character that ends a number goes back; end of input leaves nothing to push back.
void unread(int c, Input& in) {
    if (c != EOF) in.unget(c);
}

// The rest of a word whose first letter was read; a differing character is consumed too.
bool matchRest(Input& in, const char* rest) {
    for (; *rest != '\0'; ++rest) {
        const int c = in.get();
        if (c == EOF || lower(c) != *rest) return false;
    }
    return true;
}

void bump(long long& n, long long by) {
    if (n > -CountLimit && n < CountLimit) n += by;
}

float fromBits(std::uint32_t bits) {
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A mantissa as 0.d1d2d3... times base^lead, d1 nonzero, the digits after the kept ones
// reduced to whether any of them is nonzero; digits after the point lower lead while no
// significant one has come, those before it raise lead.
struct Mantissa {
    int digit[KeptDigits] = {};
    int count = 0;
    bool sticky = false;
    long long lead = 0;
    bool point = false;

    void add(int d) {
        if (count == 0 && d == 0) {
            if (point) bump(lead, -1);
            return;
        }
        if (count < KeptDigits) digit[count++] = d;
        else if (d != 0) sticky = true;
        if (!point) bump(lead, 1);
    }
};

// A decimal mantissa times 10^exponent, correctly rounded.
float decimalValue(const Mantissa& m, long long exponent) {
    if (m.count == 0) return 0.0f;
    const long long e = m.lead + exponent;       // the value lies in [10^(e-1), 10^e)
    if (e >= 40) return fromBits(InfinityBits);  // at least 1e39, above FLT_MAX and half an ulp
    if (e <= -46) return 0.0f;                   // below 1e-46, under half the least subnormal
    char text[KeptDigits + 32];
    int n = 0;
    for (int i = 0; i < m.count; ++i) text[n++] = static_cast<char>('0' + m.digit[i]);
    if (m.sticky) text[n++] = '1';
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "e%lld", e - n);
    return std::strtof(text, nullptr);
}

// The bits of a hexadecimal mantissa times 2^exponent, rounded to nearest even as glibc's
// strtof rounds it: from 24 significant bits, a round bit and a sticky bit, except that a
// subnormal result rounds the shifted 24 bits alone and the round bit is lost.
std::uint32_t hexBits(const Mantissa& m, long long exponent) {
    if (m.count == 0) return 0;
    constexpr int Gathered = 15;  // hex digits, at least 57 significant bits
    std::uint64_t acc = 0;
    bool sticky = m.sticky;
    for (int i = 0; i < m.count; ++i)
        if (i < Gathered) acc = acc << 4 | static_cast<std::uint64_t>(m.digit[i]);
        else if (m.digit[i] != 0) sticky = true;
    const int gathered = m.count < Gathered ? m.count : Gathered;
    int width = 0;
    while (width < 64 && (acc >> width) != 0) ++width;
    // value = acc * 2^(4 * (lead - gathered) + exponent), acc's top bit at width - 1
    const long long e = width - 1 + 4 * (m.lead - gathered) + exponent;
    if (e > 127) return InfinityBits;
    if (e < -150) return 0;

    std::uint32_t mant = 0;  // 24 bits, the top one set
    bool round = false;
    if (width >= 25) {
        const int low = width - 25;
        mant = static_cast<std::uint32_t>(acc >> (low + 1));
        round = ((acc >> low) & 1U) != 0;
        sticky = sticky || (acc & ((std::uint64_t{1} << low) - 1)) != 0;
    } else {
        mant = static_cast<std::uint32_t>(acc << (24 - width));
    }

    if (e >= -126) {
        if (round && (sticky || (mant & 1U) != 0)) ++mant;
        long long biased = e + 127;
        if (mant == 0x1000000U) {
            mant >>= 1;
            ++biased;
        }
        if (biased > 254) return InfinityBits;
        return static_cast<std::uint32_t>(biased) << 23 | (mant & 0x7fffffU);
    }
    const int shift = static_cast<int>(-126 - e);  // 1 to 24
    std::uint32_t n = mant >> shift;
    const bool half = ((mant >> (shift - 1)) & 1U) != 0;
    const bool below = (mant & ((1U << (shift - 1)) - 1)) != 0 || sticky;
    if (half && (below || (n & 1U) != 0)) ++n;
    return n;  // a carry into bit 23 makes the least normal number, as it should
}

}  // namespace

int readInt(std::FILE* file, int* out, std::string* consumed) {
    Input in{file, consumed};
    int c = skipSpace(in);
    if (c == EOF) return EOF;
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = in.get();
    // The magnitude stops just past 2^63, where both saturations of a long are settled.
    constexpr std::uint64_t LongMin = std::uint64_t{1} << 63;  // its magnitude
    constexpr std::uint64_t LongMax = LongMin - 1;
    constexpr std::uint64_t Cap = LongMin + 1;
    std::uint64_t magnitude = 0;
    bool digits = false;
    for (; isDigit(c); c = in.get()) {
        digits = true;
        const auto d = static_cast<std::uint64_t>(c - '0');
        magnitude = magnitude > (Cap - d) / 10 ? Cap : magnitude * 10 + d;
    }
    unread(c, in);
    if (!digits) return 0;
    // strtol's long, saturated, as two's complement bits
    std::uint64_t bits = 0;
    if (negative) bits = 0 - (magnitude > LongMin ? LongMin : magnitude);
    else bits = magnitude > LongMax ? LongMax : magnitude;
    *out = static_cast<int>(static_cast<std::uint32_t>(bits));
    return 1;
}

int readFloat(std::FILE* file, float* out, std::string* consumed) {
    Input in{file, consumed};
    int c = skipSpace(in);
    if (c == EOF) return EOF;
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = in.get();
        if (c == EOF) return 0;
    }
    const std::uint32_t sign = negative ? SignBit : 0U;
    if (lower(c) == 'n') {
        if (!matchRest(in, "an")) return 0;
        *out = fromBits(NanBits | sign);
        return 1;
    }
    if (lower(c) == 'i') {
        if (!matchRest(in, "nf")) return 0;
        c = in.get();
        if (lower(c) == 'i') {
            if (!matchRest(in, "nity")) return 0;
        } else {
            unread(c, in);
        }
        *out = fromBits(InfinityBits | sign);
        return 1;
    }

    bool hex = false;
    Mantissa m;
    bool gotDigit = false;  // of the mantissa; a hexadecimal number's leading 0x counts not
    if (c == '0') {
        c = in.get();
        if (lower(c) == 'x') {
            hex = true;
            c = in.get();
        } else {
            gotDigit = true;
        }
    }
    const int exponentLetter = hex ? int{'p'} : int{'e'};
    bool gotExponent = false;
    bool exponentNegative = false;
    long long exponent = 0;
    int last = 0;  // the last character taken
    for (; c != EOF; c = in.get()) {
        if (isDigit(c) && gotExponent) {
            const int d = c - '0';
            exponent = exponent >= CountLimit ? CountLimit : exponent * 10 + d;
        } else if (!gotExponent && (isDigit(c) || (hex && hexDigit(c) >= 0))) {
            m.add(hexDigit(c));
            gotDigit = true;
        } else if (gotExponent && last == exponentLetter && (c == '-' || c == '+')) {
            exponentNegative = c == '-';
        } else if (gotDigit && !gotExponent && lower(c) == exponentLetter) {
            gotExponent = true;
            m.point = true;  // a point after the exponent letter ends the number
            c = exponentLetter;
        } else if (!m.point && c == '.') {
            m.point = true;
        } else {
            in.unget(c);
            break;
        }
        last = c;
    }
    // Nothing after the sign, a lone point, or 0x alone: no number. "0x." reads zero.
    if (!gotDigit && (!hex || !m.point)) return 0;

    const long long scaled = exponentNegative ? -exponent : exponent;
    if (hex) *out = fromBits(hexBits(m, scaled) | sign);
    else *out = negative ? -decimalValue(m, scaled) : decimalValue(m, scaled);
    return 1;
}
