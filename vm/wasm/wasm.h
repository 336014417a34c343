// The WebAssembly engine, for the core built as WebAssembly: the decoded operations
// (vm/fast/fast_ops.h) compiled into a WebAssembly module of their own, which the host's
// engine compiles to machine code, instantiated and run. vm/wasm/compiler.cpp emits the
// module (with the encoder of vm/wasm/encoder.h), vm/wasm/wasm.cpp instantiates and runs it
// and holds the helpers it calls.
#pragma once
#include <cstdint>
#include <vector>

#include "vm/machine.h"

// Compiles the operations the last successful FastDecodes() left, runs them from the first
// with an empty stack to the STOP (v and ic as the plain loop leaves them) or to the
// diagnostic of machine.h that ends the run. False, with nothing run, when the store cannot
// be compiled or the module cannot be had: then the fast path runs it. Unless named (the
// engine chosen by name), a store without a loop is left to the fast path too: it runs
// each operation once at most, and its compilation would take longer than that.
bool RunWasm(bool named);

// --- For the compiler and its module alone ---

// What the module's function returns: the index of the Stop operation reached, or one of
// these run-time ends.
enum WasmEnd : int {
    WasmOverflow = -1,
    WasmDivision = -2,
    WasmAddress = -3,
    WasmType = -4,
    WasmBadCode = -5,
    WasmNotRun = -100,  // the host would not compile or instantiate the module
    // WasmLeft - i: the run goes on in the fast path at operation i, every cell it reads in
    // memory (the code assumed a bound that an integer broke).
    WasmLeft = -1000,
};

// The functions the module imports, in this order (vm/wasm/wasm.cpp hands them over).
enum WasmHelper { HelperOutInt, HelperOutReal, HelperOutText, HelperOutLine, HelperRead, HelperCount };
// WRT 2 for the module: the string of the slot.
void wasmText(int slot);

// The module for ops[0..opCount); empty when the compiler refuses the store.
std::vector<std::uint8_t> emitWasm();
