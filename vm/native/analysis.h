// What native code may assume of its values: a pass over the decoded operations
// (vm/fast/fast_ops.h) before code generation. Its lattice and rules: vm/native/README.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vm/fast/fast_ops.h"

// What is known of one value: it lies in [lo, hi] (infinities included), and it may be a
// NaN only where nan is set. An integer's bounds are whole numbers within the platform int.
struct Fact {
    double lo;
    double hi;
    bool nan;

    // No value at all (never a fact of an operation the analysis lets run).
    bool empty() const { return !(lo <= hi); }
    // Converts to single precision exactly: a whole number of magnitude at most 2^24.
    bool small() const { return !empty() && lo >= -0x1p24 && hi <= 0x1p24; }
    bool nonzero() const { return !empty() && (lo > 0 || hi < 0); }
    bool finite() const;
    bool notNaN() const { return !nan; }
};

// Before an operation runs: what is known of the cells it reads (a, b) and of the cell it
// writes (dst, read too by StepJump). A field the operation does not use is unknown.
struct OpFacts {
    Fact a;
    Fact b;
    Fact dst;
};

// The facts before every operation of ops[0..opCount), the fixed point of the rules; all
// unknown when the analysis cannot be sure of anything. With readBound > 0 every integer
// read is taken to lie within [-readBound, readBound]: facts that hold only for code that
// checks this after each read and leaves for code compiled without it when it fails.
// Under such a bound, 32-bit code also checks every integer result it makes that the facts
// do not place within [-BoundedResults, BoundedResults], and leaves when it lies beyond: the
// facts take each such result within it.
std::vector<OpFacts> analyse(double readBound = 0);
constexpr int BoundedResults = 0xfffffe;  // 2^24 - 2

// Whether the integer instruction for l op r (Plus, Minus, Times) gives what the single-
// precision road gives, with no check: operands and exact result within 2^24 (16 bits:
// every sum and difference, a product within 2^24).
// With limit, the exact result within [-limit, limit] (32 bits).
bool integerExact(int op, const Fact& l, const Fact& r, double limit = 0x1p24);

// The key of a cell of m or z (m[i] is i, z[i] MemorySize + i), ConstantKey for a constant
// of the decoder's pool, ForeignKey for any other address.
inline constexpr int ConstantKey = -1;
inline constexpr int ForeignKey = -2;
int cellKey(const cislo* c);

// The lattice's rules one by one, as the analysis applies them (vm/native/README.md,
// "Facts"), for the test that proves each on concrete values. clamp and bounded: the
// first version's assumption that every integer made lies within BoundedResults.
namespace lattice {
Fact asReal(const Fact& i);  // an integer converted to single precision
// l op r of the arithmetic family member code; square: l and r are one cell.
Fact arithmetic(FastCode code, const Fact& l, const Fact& r, bool square, double clamp);
Fact movedInt(const Fact& a, bool bounded);  // MoveInt: an integer kept as the platform int
Fact negatedInt(const Fact& a);
Fact negatedReal(const Fact& a);
Fact stepped(const Fact& counter, int k, bool bounded);  // the counter after a step by k
Fact readInt(double bound);                              // an integer read under the bound
Fact join(const Fact& a, const Fact& b);
// The facts of l and r (taken as integers where whole) where l rel r holds; false, with
// both unchanged, where no value of one side could make it hold.
bool narrow(Fact& l, bool lWhole, Fact& r, bool rWhole, Relation rel);
bool holdsOnNaN(Relation rel);    // <>: a NaN operand makes it hold
Relation negation(Relation rel);  // the relation that holds where rel fails on numbers
}  // namespace lattice

// The facts as text, for PELUNK_NATIVE_EXPLAIN: "[0, 4]", "[-inf, inf] or NaN".
void describe(char* out, std::size_t size, const Fact& f);
