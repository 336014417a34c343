// Run: the one place that knows both loops and hands the run from one to the other.
#include "vm/fast_ops.h"
#include "vm/vm.h"

void Run() {
    ic = 0;
    v = -1;
#ifndef PELUNK_RECOVERABLE
    // A step limit counts every instruction: only the plain loop does.
    if (StepsLeft >= 0) {
        ResumePlain(0);
        return;
    }
#endif
    if (!FastDecodes()) {
        ResumePlain(0);
        return;
    }
    // The fuzz build counts steps in the fast path too, a group at a time; the group it
    // cannot pay for runs in the plain loop, from a stack z that is exactly the plain loop's.
    if (const FastOp* rest = RunDecoded()) {
        v = static_cast<PlatInt>(rest->depth - 1);
        ResumePlain(rest->origin);
    }
}
