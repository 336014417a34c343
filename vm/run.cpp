// Run: the one place that knows every loop and hands the run from one to the other.
#include "base/recorder.h"
#include "vm/fast/fast_ops.h"
#include "vm/vm.h"

#if PELUNK_NATIVE
#include "vm/native/native.h"
#endif
#if PELUNK_WASM
#include "vm/wasm/slices.h"
#include "vm/wasm/wasm.h"
#endif

Engine RunEngine = Engine::Automatic;

void Run() {
    ic = 0;
    v = -1;
    // Watching is the plain loop's, and so is counting steps. The fuzz build (Recoverable)
    // runs native code only where it is named.
    const bool plainOnly = recorder != nullptr || RunEngine == Engine::Plain || StepsLeft >= 0;
    const bool automatic = RunEngine == Engine::Automatic && !Recoverable;
    [[maybe_unused]] const bool native = RunEngine == Engine::Native || automatic;
    [[maybe_unused]] const bool wasm = RunEngine == Engine::Wasm || automatic;
    if (plainOnly || !FastDecodes()) {
#if PELUNK_WASM
        ResumePlainInSlices(0);  // a call each (vm/wasm/slices.h)
#else
        ResumePlain(0);
#endif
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
    // Under WebAssembly the fast path runs in slices, a call each (Sliced, vm/fast/fast_ops.h).
    const FastOp* rest = RunDecoded(ops);
    while (rest != nullptr) rest = RunDecoded(rest);
}
