// The machine: runs the program image on a value stack, in one of two loops or as machine
// code, all of which compute and print exactly the same.
#pragma once
#include "vm/machine.h"

// Which loop runs the store. Automatic: the fastest that can prove it exact, native code
// (vm/native/) where it is built and compiles the store, under WebAssembly the module of
// vm/wasm/, else the fast path. Native and Wasm: that one where it is built and compiles
// the store, else the fast path.
// Whatever is chosen, a recorder or a step limit means the plain loop, which reports and
// counts every step; in the fuzz build native code runs only when it is named.
enum class Engine { Automatic, Plain, Fast, Native, Wasm };
extern Engine RunEngine;

// Runs the store from instruction 0 to its STOP, as RunEngine and the store allow: in the
// pre-decoded form (vm/fast/fast_ops.h) when the decoder can prove it exact, else in the plain
// loop.
void Run();

// The plain loop alone, the reference: from instruction 0 with an empty stack.
void RunPlain();

// The plain loop from instruction `from`, with the stack as z and v hold it, to the STOP
// or to the step limit (stepLimitReached).
void ResumePlain(PlatInt from);

// The plain loop itself, from instruction `from` to the STOP (true) or until StepsLeft
// runs out (false, `from` then the instruction it would execute next, StepsLeft 0).
bool StepPlain(PlatInt& from);

// Decodes the store into the pre-decoded form; true when the decoder could prove what it
// needs (vm/fast/decode.cpp). Otherwise only the plain loop can run the store.
bool FastDecodes();
