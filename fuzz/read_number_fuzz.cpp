// libFuzzer: glibc's fscanf("%d") and fscanf("%f") against the readers of vm/read_number.h.
// The first byte plans the reads, the rest is the stream: 1 + (plan >> 5) reads, the i-th a
// float when bit i % 5 of the plan is set. Each read is made by both over a stream of their
// own; what it returns, what it stores (a float's bits, a failed read's untouched variable)
// and where the stream stands after it must agree, and so must what is left unread.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vm/read_number.h"

namespace {

constexpr std::uint32_t Sentinel = 0x12345678U;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

std::uint32_t bitsOf(float x) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

void compareRead(std::FILE* theirs, std::FILE* ours, bool real) {
    if (real) {
        float a = 0.0f;
        std::memcpy(&a, &Sentinel, sizeof a);
        float b = a;
        check(std::fscanf(theirs, "%f", &a) == readFloat(ours, &b));
        check(bitsOf(a) == bitsOf(b));
    } else {
        int a = static_cast<int>(Sentinel);
        int b = a;
        check(std::fscanf(theirs, "%d", &a) == readInt(ours, &b));
        check(a == b);
    }
    check(std::ftell(theirs) == std::ftell(ours));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned plan = data[0];
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');  // never read: it only keeps the buffer of an empty stream real
    const std::size_t length = size - 1;
    std::FILE* theirs = fmemopen(text.data(), length, "r");
    std::FILE* ours = fmemopen(text.data(), length, "r");
    check(theirs != nullptr && ours != nullptr);
    for (unsigned i = 0; i <= plan >> 5; ++i) compareRead(theirs, ours, ((plan >> (i % 5)) & 1U) != 0);
    for (int c = std::getc(theirs); c != EOF; c = std::getc(theirs)) check(std::getc(ours) == c);
    check(std::getc(ours) == EOF);
    std::fclose(theirs);
    std::fclose(ours);
    return 0;
}
