// The run of the module vm/wasm/compiler.cpp emits: handed to the host's JavaScript as bytes,
// compiled there by WebAssembly.Module, instantiated with this module's memory and the
// helpers below (the functions themselves, from this module's table: a call of one is a
// call from WebAssembly to WebAssembly), and called. A run-time end comes back as the
// function's result, and the diagnostic of machine.h is called here: no C++ frame is
// unwound through the module.
//
// Under Node the module is compiled with the optimising compiler at once: the host's
// engine would first give it baseline code, and a loop that is running cannot change its
// code, so a run in one call would stay in baseline code. The baseline compiler is turned
// back on afterwards; lazy compilation stays off (the Node runner starts with it off).
#include "vm/wasm/wasm.h"

// Built under emscripten alone; the guard keeps the JavaScript below from tools that read
// every file of the tree as C++.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vm/fast/fast_ops.h"
#include "vm/fast/fast_output.h"

// Compiles and instantiates the module of size bytes at code, with the helpers whose table
// indices are at helpers, and runs it: its result, or WasmNotRun when the host would not
// compile or instantiate it (nothing ran). *compiled: the milliseconds its compilation took.
// clang-format off
EM_JS(int, pelunkRunModule, (const std::uint8_t* code, int size, const int* helpers, double* compiled), {
    const bytes = HEAPU8.slice(code, code + size);
    const node = typeof process === "object" && typeof process.getBuiltinModule === "function";
    const v8 = node ? process.getBuiltinModule("v8") : null;
    let instance;
    try {
        const start = performance.now();
        if (v8) v8.setFlagsFromString("--no-liftoff --no-wasm-lazy-compilation");
        let compiledModule;
        try {
            compiledModule = new WebAssembly.Module(bytes);
        } finally {
            if (v8) v8.setFlagsFromString("--liftoff");
        }
        HEAPF64[compiled >> 3] = performance.now() - start;
        const helper = (k) => wasmTable.get(HEAP32[(helpers >> 2) + k]);
        instance = new WebAssembly.Instance(compiledModule, {
            env: {
                memory: wasmMemory,
                outInt: helper(0),
                outReal: helper(1),
                outText: helper(2),
                outLine: helper(3),
                read: helper(4)
            }
        });
    } catch (e) {
        return -100;
    }
    return instance.exports.run();
});
// clang-format on

namespace {

bool flag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '1';
}

// A function's index in this module's table: its address.
template <class F>
int helperIndex(F* f) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(f));
}

}  // namespace

void wasmText(int slot) {
    const std::string& text = string[slot];
    outText(text.c_str(), text.size());
}

bool RunWasm(bool named) {
    const bool explain = flag("PELUNK_WASM_EXPLAIN");
    const bool loops = std::any_of(
        ops, ops + opCount, [](const FastOp& o) { return shapeOf(o.code).jumps && o.jump != nullptr && o.jump <= &o; });
    if (!named && !loops) {
        if (explain) std::fprintf(stderr, "wasm: no loop; the fast path runs the store\n");
        return false;
    }
    const double start = emscripten_get_now();
    const std::vector<std::uint8_t> code = emitWasm();
    const double emitted = emscripten_get_now() - start;
    if (code.empty()) {
        if (explain) std::fprintf(stderr, "wasm: not compiled; the fast path runs the store\n");
        return false;
    }
    static_assert(WasmOverflow == -1 && WasmNotRun == -100, "pelunkRunModule returns -100");
    const int helpers[HelperCount] = {helperIndex(&outInt), helperIndex(&outReal), helperIndex(&wasmText),
                                      helperIndex(&outLineEnd), helperIndex(&readCell)};
    double compiled = 0;
    if (explain) std::fprintf(stderr, "wasm: %d operations into %zu bytes in %.3f ms\n", opCount, code.size(), emitted);
    const int end = pelunkRunModule(code.data(), static_cast<int>(code.size()), helpers, &compiled);
    if (end == WasmNotRun) {
        if (explain) std::fprintf(stderr, "wasm: the host refused the module; the fast path runs the store\n");
        return false;
    }
    if (explain) std::fprintf(stderr, "wasm: the host compiled it in %.3f ms\n", compiled);
    if (end <= WasmLeft && WasmLeft - end < opCount) {
        if (explain)
            std::fprintf(stderr, "wasm: an integer left the bound; the fast path goes on at %d\n", WasmLeft - end);
        const FastOp* rest = RunDecoded(&ops[WasmLeft - end]);
        while (rest != nullptr) rest = RunDecoded(rest);
        return true;
    }
    flushOut();  // before the diagnostic of a run-time end too
    if (end >= 0 && end < opCount && ops[end].code == OpStop) {
        v = static_cast<PlatInt>(ops[end].left - 1);
        ic = static_cast<PlatInt>(ops[end].aux + 1);
        return true;
    }
    switch (end) {
    case WasmOverflow: stackOverflow();
    case WasmDivision: divisionByZero();
    case WasmAddress: badAddress();
    case WasmType: typeClash();
    default: badCode();
    }
}

#endif  // __EMSCRIPTEN__
