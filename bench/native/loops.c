/* loops.pas by hand, with pelunk's exact semantics (pelunk.h). */
#include "pelunk.h"

/* Adds the odd numbers 2j - 1 for j to 10000, n times over, and prints the carries and the
   remainder. */
int main(void) {
    const int32_t n = readInt();
    int32_t s = 0, c = 0, i, j;
    const int32_t limitI = n;
    for (i = 1; (float)limitI >= (float)i; i = addInt(i, 1)) {
        for (j = 1; (float)10000 >= (float)j; j = addInt(j, 1)) {
            s = subInt(addInt(s, mulInt(2, j)), 1);
            /* One subtraction is enough, as a step adds at most 19999. */
            if ((float)s >= (float)1000000) {
                s = subInt(s, 1000000);
                c = addInt(c, 1);
            }
        }
        j = subInt(j, 1);
    }
    printf("%d %d\n", c, s);
    return 0;
}
