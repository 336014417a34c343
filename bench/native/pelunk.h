/* pelunk's arithmetic for the hand-written C peers of the benchmarks: 32-bit integers that
   go through single precision (exact within 2^24, the fast path's test), reals in single
   precision with the left operand's NaN kept, "%d" and "%f" output. Compile with
   -ffp-contract=off (or -std=c11), so that no multiply and add fuse. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static inline int32_t floorToPlat(float x) {
    const float f = floorf(x);
    if (!(fabsf(f) < 0x1p63f)) return 0;
    return (int32_t)(uint32_t)(uint64_t)(int64_t)f;
}
static inline int within24(int32_t x) { return (uint32_t)x + 0x1000000u <= 0x2000000u; }
#define likely(c) __builtin_expect(!!(c), 1)
static inline int32_t addInt(int32_t l, int32_t r) {
    if (likely(within24(l) && within24(r) && within24(l + r))) return l + r;
    return floorToPlat((float)l + (float)r);
}
static inline int32_t subInt(int32_t l, int32_t r) {
    if (likely(within24(l) && within24(r) && within24(l - r))) return l - r;
    return floorToPlat((float)l - (float)r);
}
static inline int32_t mulInt(int32_t l, int32_t r) {
    if (likely(within24(l) && within24(r))) {
        const int64_t p = (int64_t)l * r;
        if (likely(p >= -0x1000000 && p <= 0x1000000)) return (int32_t)p;
    }
    return floorToPlat((float)l * (float)r);
}
static inline int32_t moveInt(int32_t i) { return likely(within24(i)) ? i : floorToPlat((float)i); }
static inline float nanRule(float result, float left) {
    return __builtin_expect(result != result, 0) && left != left ? left : result;
}
static inline float divide(float l, float r) {
    if (__builtin_expect(r == 0.0f, 0)) {
        puts("deleni nulou");
        exit(1);
    }
    return nanRule(l / r, l);
}
static inline int32_t readInt(void) {
    int i = 0;
    if (scanf("%d", &i) != 1) i = 0;
    return (int32_t)i;
}
