// Number texts with std::to_chars and the output buffer of the pre-decoded interpreter.
#include "vm/fast_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t BufferSize = 1 << 15;
char buffer[BufferSize];
std::size_t used = 0;

char* copyText(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// Room for one more number; flushes first when the buffer cannot take it.
char* room() {
    if (used + NumberTextSize > BufferSize) flushOut();
    return buffer + used;
}

}  // namespace

bool FlushEachLine = false;

char* formatInt(char* out, int i) { return std::to_chars(out, out + NumberTextSize, i).ptr; }

char* formatReal(char* out, float r) {
    const double x = static_cast<double>(r);
    // glibc's "%f" writes the sign of a NaN too.
    if (std::isnan(x)) return copyText(out, std::signbit(x) ? "-nan" : "nan");
    if (std::isinf(x)) return copyText(out, x < 0 ? "-inf" : "inf");
#if defined(__cpp_lib_to_chars)
    return std::to_chars(out, out + NumberTextSize, x, std::chars_format::fixed, 6).ptr;
#else
    // A standard library without the floating-point to_chars (libc++ 13, under emscripten):
    // the C library's own "%f", the text the plain loop prints.
    const int n = std::snprintf(out, NumberTextSize, "%f", x);
    return out + n;
#endif
}

void outText(const char* text, std::size_t length) {
    if (used + length > BufferSize) {
        flushOut();
        if (length > BufferSize) {
            std::fwrite(text, 1, length, stdout);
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

void outInt(int i) {
    char* start = room();
    used += static_cast<std::size_t>(formatInt(start, i) - start);
}

void outReal(float x) {
    char* start = room();
    used += static_cast<std::size_t>(formatReal(start, x) - start);
}

void flushOut() {
    if (used != 0) std::fwrite(buffer, 1, used, stdout);
    used = 0;
}
