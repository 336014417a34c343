// The native engine: the decoded operations (vm/fast/fast_ops.h) compiled into x86-64 machine
// code and run. vm/native/compiler.cpp emits the code, one template per operation;
// vm/native/native.cpp holds the executable memory, the run and the helpers the code calls.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "vm/machine.h"

// Compiles the operations the last successful FastDecodes() left. False, with nothing
// changed, when the code cannot be had: an operand the compiler does not take, no
// executable memory, code larger than its buffer. Then the fast path runs the store.
bool CompileNative();

// Runs the code CompileNative() made, from the first operation with an empty stack, to its
// STOP (v and ic as the plain loop leaves them) or to the diagnostic of machine.h that ends
// the run.
void RunCompiled();

// Both: false when nothing could be compiled and so nothing ran.
bool RunNative();

// The machine code the last CompileNative() made, and its size in bytes.
const void* NativeCode();
std::size_t NativeCodeSize();

// --- For the generated code and the compiler alone ---

// What the generated function returns: the index of the Stop operation reached, or one of
// these run-time ends.
enum NativeEnd : int {
    EndOverflow = -1,
    EndDivision = -2,
    EndAddress = -3,
    EndType = -4,
    EndBadCode = -5,
    EndUnsound = -6,  // PELUNK_NATIVE_VERIFY=1: a value outside what the analysis proved
};

// PELUNK_NATIVE_VERIFY=1 asks the compiler for code that checks, before every operation,
// that each value the operation reads lies within the fact the analysis proved of it, and
// ends the run with EndUnsound where one does not: the checks left out on that fact would
// have been wrong. The code stores the index of the broken fact in unsoundFact first;
// unsoundFacts holds their texts.
extern int unsoundFact;
extern std::vector<std::string> unsoundFacts;

// Emits the code for ops[0..opCount) into buffer (size bytes, writable); returns the bytes
// used, or 0 when the compiler refuses. The entry point is the buffer's start:
// int entry(cislo* memory), where memory is &m[0].
std::size_t emitNative(void* buffer, std::size_t size);
