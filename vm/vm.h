// The interpreter: runs the code store on a value stack and a variable memory.
#pragma once
#include "code/code.h"

inline constexpr PlatInt StackSize = 100;
inline constexpr PlatInt MemorySize = 100;

extern cislo z[StackSize];   // the value stack
extern PlatInt v;            // its top; -1 when empty
extern cislo m[MemorySize];  // the variable memory; the translator sets its type flags

// Runs the store from instruction 0 to its STOP: in the pre-decoded form (vm/fast.h) when
// the decoder can prove it exact, else (and always in a build with PELUNK_PLAIN_RUN) in the
// plain loop.
void Run();

// The plain loop alone, the reference: from instruction 0 with an empty stack.
void RunPlain();

// The plain loop from instruction `from`, with the stack as z and v hold it.
void ResumePlain(PlatInt from);

// The whole number nearest below x in the platform int, keeping the low bits of a result
// outside its range.
PlatInt floorToPlat(float x);

#ifdef PELUNK_COUNT_INSTRUCTIONS
// The bench build pelunk-count only (plain loop): the instructions executed so far.
extern long long ExecutedInstructions;
#endif

// The result of a real operation. Which of two NaN operands the processor passes on depends
// on the order the compiler gives them in; it is fixed here as the left one, so every build
// prints the same sign.
inline float nanRule(float result, float left) { return result != result && left != left ? left : result; }

#ifdef PELUNK_RECOVERABLE
// The fuzz build only: a run that executes more instructions than this ends as if a
// diagnostic had stopped it (ProcessEnd with status 2), so endless programs are no hangs.
extern long long RunBudget;
void ResetVm();
#endif
