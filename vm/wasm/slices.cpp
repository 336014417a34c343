// The plain loop's slices under WebAssembly: the step counter of the plain loop ends each
// slice, and is set to what is left of the run's own limit between them.
#include "vm/wasm/slices.h"

#include "vm/vm.h"

namespace {
constexpr long long SliceSteps = 1 << 20;
}

void ResumePlainInSlices(PlatInt from) {
    // Each slice a call of its own, through a pointer the optimiser cannot see through, so
    // that no inlining makes the slices one call again.
    static bool (*volatile slice)(PlatInt&) = StepPlain;
    PlatInt pc = from;
    for (;;) {
        const long long limit = StepsLeft;  // negative: none
        const long long steps = limit >= 0 && limit <= SliceSteps ? limit : SliceSteps;
        StepsLeft = steps;
        const bool stopped = slice(pc);
        StepsLeft = limit < 0 ? -1 : limit - (steps - StepsLeft);
        if (stopped) return;
        if (steps == limit) stepLimitReached();  // the run's own limit ran out, not the slice
    }
}
