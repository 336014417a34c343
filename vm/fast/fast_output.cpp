// Number texts with std::to_chars and the output buffer of the pre-decoded interpreter.
#include "vm/fast/fast_output.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "report/report.h"

namespace {

constexpr std::size_t BufferSize = 1 << 15;
char buffer[BufferSize];
std::size_t used = 0;

char* copyText(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// Hands text to stdout; output that could not be written ends the run.
void put(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stdout);
    if (std::ferror(stdout) != 0) endAtWriteError();
}

// Room for one more number; flushes first when the buffer cannot take it.
char* room() {
    if (used + NumberTextSize > BufferSize) flushOut();
    return buffer + used;
}

#if !defined(__cpp_lib_to_chars) || defined(PELUNK_NO_FLOAT_TO_CHARS)
// For a standard library without the floating-point to_chars (libc++ 13, under emscripten),
// whose C library's "%f" computes in a software long double: "%f" of a finite float in
// integers alone. |r| = m * 2^shift with a whole m below 2^24; the sixth decimal is rounded
// to nearest, ties to even, on that exact value.
char* fixedSix(char* out, float r) {
    if (std::signbit(r)) *out++ = '-';
    int exponent = 0;
    const float fraction = std::frexp(std::fabs(r), &exponent);  // 0.5 <= fraction < 1, or 0
    std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    const int shift = exponent - 24;
    std::uint64_t micro = 0;  // the six decimals
    if (shift < 0) {
        // m * 10^6 stays below 2^44; from 2^-45 on nothing reaches the sixth decimal.
        const std::uint64_t scaled = m * 1000000u;
        std::uint64_t q = 0;
        if (-shift < 64) {
            const unsigned k = static_cast<unsigned>(-shift);
            q = scaled >> k;
            const std::uint64_t rest = scaled & ((std::uint64_t{1} << k) - 1);
            const std::uint64_t half = std::uint64_t{1} << (k - 1);
            if (rest > half || (rest == half && (q & 1u) != 0)) ++q;
        }
        m = q / 1000000u;
        micro = q % 1000000u;
    }
    // The whole part, least significant digit first: m, doubled shift times (up to 2^128).
    char digits[48];
    int n = 0;
    do {
        digits[n++] = static_cast<char>(m % 10u);
        m /= 10u;
    } while (m != 0);
    for (int i = 0; i < shift; ++i) {
        int carry = 0;
        for (int d = 0; d < n; ++d) {
            const int twice = digits[d] * 2 + carry;
            digits[d] = static_cast<char>(twice % 10);
            carry = twice / 10;
        }
        if (carry != 0) digits[n++] = static_cast<char>(carry);
    }
    while (n > 0) *out++ = static_cast<char>('0' + digits[--n]);
    *out++ = '.';
    for (std::uint64_t unit = 100000u; unit != 0; unit /= 10u) *out++ = static_cast<char>('0' + micro / unit % 10u);
    return out;
}
#endif

}  // namespace

bool FlushEachLine = false;

char* formatInt(char* out, int i) { return std::to_chars(out, out + NumberTextSize, i).ptr; }

char* formatReal(char* out, float r) {
    const double x = static_cast<double>(r);
    // glibc's "%f" writes the sign of a NaN too.
    if (std::isnan(x)) return copyText(out, std::signbit(x) ? "-nan" : "nan");
    if (std::isinf(x)) return copyText(out, x < 0 ? "-inf" : "inf");
#if defined(__cpp_lib_to_chars) && !defined(PELUNK_NO_FLOAT_TO_CHARS)
    return std::to_chars(out, out + NumberTextSize, x, std::chars_format::fixed, 6).ptr;
#else
    return fixedSix(out, r);
#endif
}

void outText(const char* text, std::size_t length) {
    if (used + length > BufferSize) {
        flushOut();
        if (length > BufferSize) {
            put(text, length);
            return;
        }
    }
    std::memcpy(buffer + used, text, length);
    used += length;
}

void outChar(char c) {
    if (used == BufferSize) flushOut();
    buffer[used++] = c;
}

void outLineEnd() {
    outChar('\n');
    if (FlushEachLine) flushOut();
}

void outInt(int i) {
    char* start = room();
    used += static_cast<std::size_t>(formatInt(start, i) - start);
}

void outReal(float x) {
    char* start = room();
    used += static_cast<std::size_t>(formatReal(start, x) - start);
}

void flushOut() {
    const std::size_t n = used;
    used = 0;
    if (n != 0) put(buffer, n);
}
