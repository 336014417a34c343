// Run: the one place that knows every loop and hands the run from one to the other.
#include "base/recorder.h"
#include "vm/fast/fast_ops.h"
#include "vm/vm.h"

#if PELUNK_NATIVE
#include "vm/native/native.h"
#endif
#if PELUNK_WASM
#include "vm/wasm/wasm.h"
#endif

Engine RunEngine = Engine::Automatic;

void Run() {
    ic = 0;
    v = -1;
    // Watching is the plain loop's, and so is counting every step, but in the fuzz build
    // (Recoverable), whose fast path counts steps too; native code counts none.
    const bool counted = StepsLeft >= 0;
    const bool plainOnly = recorder != nullptr || RunEngine == Engine::Plain || (counted && !Recoverable);
    const bool automatic = RunEngine == Engine::Automatic && !Recoverable;
    [[maybe_unused]] const bool native = !counted && (RunEngine == Engine::Native || automatic);
    [[maybe_unused]] const bool wasm = !counted && (RunEngine == Engine::Wasm || automatic);
    if (plainOnly || !FastDecodes()) {
        ResumePlain(0);
        return;
    }
#if PELUNK_NATIVE
    // Native code takes what it can compile; the rest runs in the fast path, unannounced.
    if (native && RunNative()) return;
#endif
#if PELUNK_WASM
    // Under WebAssembly, so does the module compiled for the store.
    if (wasm && RunWasm(RunEngine == Engine::Wasm)) return;
#endif
    // The fuzz build counts steps in the fast path too, a group at a time; the group it
    // cannot pay for runs in the plain loop, from a stack z that is exactly the plain loop's.
    // Under WebAssembly the fast path runs in slices, a call each (Sliced, vm/machine.h).
    const FastOp* rest = RunDecoded(ops);
    if constexpr (Sliced)
        while (rest != nullptr && SliceOver) rest = RunDecoded(rest);
    if (rest != nullptr) {
        v = static_cast<PlatInt>(rest->depth - 1);
        ResumePlain(rest->origin);
    }
}
