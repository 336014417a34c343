// The pre-decoded interpreter. In translated code the stack depth and the type of every
// cell are fixed per instruction, so the store is decoded once more, before the run, into
// operations that name their stack cells, memory cells and constants directly, fused over
// the sequences the translator emits. It computes and prints exactly what the plain loop
// does, and stops at the same instruction with the same diagnostic.
#pragma once

// Decodes the store from instruction 0; true when the decoder could prove what it needs
// (fixed depth and types at every instruction it reaches, known addresses, the operands the
// translator gives). Otherwise the plain loop must run the store.
bool FastDecodes();

// Decodes and runs the store (ic and v already reset); false, with nothing run, when the
// store cannot be decoded.
bool RunFast();
