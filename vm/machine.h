// The machine's state beside the program image, and the rules both interpreter loops share:
// the float-to-int conversion, the NaN rule, the step limit and the run-time diagnostics.
#pragma once
#include "code/image.h"
#include "report/report.h"

inline constexpr PlatInt StackSize = 100;

extern cislo z[StackSize];  // the value stack
extern PlatInt v;           // its top; -1 when empty

// The whole number nearest below x in the platform int, keeping the low bits of a result
// outside its range.
PlatInt floorToPlat(float x);

// How a 32-bit integer result beyond the width is read (--beyond-width, the interp engine
// only): its low bits (the default), held at the ends of the width, or the lowest integer
// (for pelunk-check, which compares with translators that read it so).
enum class BeyondWidth { LowBits, Saturated, Lowest };
extern BeyondWidth IntegerBeyond;

// The result of a real operation. Which of two NaN operands the processor passes on depends
// on the order the compiler gives them in; it is fixed here as the left one, so every build
// prints the same sign.
inline float nanRule(float result, float left) { return result != result && left != left ? left : result; }

// The instruction the plain loop is executing, kept while a recorder watches, so that it can
// name the instruction a run-time diagnostic stopped.
extern PlatInt Executing;

// The instructions the run may still execute; negative: no limit (the default). A run that
// would execute one more ends through stepLimitReached.
extern long long StepsLeft;
extern long long StepLimit;  // the limit StepsLeft started from
void limitSteps(long long limit);

// The ends of a run. The fast path and native code hand on the output they hold back
// (vm/fast/fast_output.h) before they call one.
[[noreturn]] void stackOverflow();
[[noreturn]] void divisionByZero();
[[noreturn]] void badAddress();
[[noreturn]] void typeClash();
[[noreturn]] void badCode();  // code the translator never emits (a hand-made store)
[[noreturn]] void stepLimitReached();

void ResetVm();  // the stack, the memory and the limit as at process start (fuzz/)
