// The plain loop under WebAssembly, in slices. The engine starts a function in its baseline
// code and gives it optimised code only from a later call on (it cannot swap the code of a
// loop that is running), so a whole run in one call of the plain loop would stay in
// baseline code. Natively a run is one call.
#pragma once
#include "vm/machine.h"

// ResumePlain(from) as a series of calls of the plain loop, each of at most SliceSteps
// instructions, the step limit counted across them as in one call.
void ResumePlainInSlices(PlatInt from);
