/* series.pas by hand, with pelunk's exact semantics (pelunk.h). */
#include "pelunk.h"

/* Approximates pi with 100 * n midpoint strips, in 100 blocks of n, each gathered in t before it
   joins s. */
int main(void) {
    const int32_t n = readInt();
    const float h = divide(1.0f, (float)mulInt(100, n));
    float s = 0.0f, t, x;
    int32_t b, i;
    for (b = 0; (float)99 >= (float)b; b = addInt(b, 1)) {
        t = 0.0f;
        for (i = 1; (float)n >= (float)i; i = addInt(i, 1)) {
            /* With n = 10, b = 2 and i = 3 this is strip 23, and m is 22.5. */
            const float m = (float)addInt(mulInt(b, n), i) - 0.5f;
            x = nanRule(m * h, m);
            t = nanRule(t + divide(4.0f, 1.0f + nanRule(x * x, x)), t);
        }
        s = nanRule(s + t, s);
    }
    printf("%f\n", (double)nanRule(s * h, s));
    return 0;
}
