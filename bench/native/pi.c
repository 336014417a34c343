/* pi.pas by hand, with pelunk's exact semantics (pelunk.h). */
#include "pelunk.h"

/* Approximates pi by the midpoint rule on 4 / (1 + x * x), with n strips of width h from 0 to 1. */
int main(void) {
    const int32_t n = readInt();
    const float h = divide(1.0f, (float)n);
    float s = 0.0f, x;
    int32_t i;
    for (i = 1; (float)n >= (float)i; i = addInt(i, 1)) {
        x = nanRule(((float)i - 0.5f) * h, (float)i - 0.5f);
        s = nanRule(s + divide(4.0f, 1.0f + nanRule(x * x, x)), s);
    }
    printf("%f\n", (double)nanRule(s * h, s));
    return 0;
}
