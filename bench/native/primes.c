/* primes.pas by hand, with pelunk's exact semantics (pelunk.h). */
#include "pelunk.h"

/* Counts the primes below n by trial division up to r, the whole square root of m. */
int main(void) {
    const int32_t n = readInt();
    int32_t count = 0, r = 1, m, d, isp;
    float q;
    const int32_t limitM = subInt(n, 1);
    for (m = 2; (float)limitM >= (float)m; m = addInt(m, 1)) {
        if ((float)mulInt(addInt(r, 1), addInt(r, 1)) <= (float)m) r = addInt(r, 1);
        isp = 1;
        const int32_t limitD = r;
        for (d = 2; (float)limitD >= (float)d; d = addInt(d, 1)) {
            q = divide((float)m, (float)d);
            /* Adding and taking away 2^23 rounds q to a whole number; if that changes nothing, d
               divides m. */
            if (nanRule(nanRule(q + 8388608.0f, q) - 8388608.0f, q + 8388608.0f) == q) {
                isp = 0;
                /* Ends the loop, since the increment takes d past limitD. */
                d = moveInt(r);
            }
        }
        count = addInt(count, isp);
    }
    printf("%d\n", count);
    return 0;
}
