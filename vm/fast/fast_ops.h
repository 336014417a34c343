// The contract between the decoder (vm/fast/decode.cpp), the runner (vm/fast/runner.cpp)
// and native code (vm/native/): the pre-decoded operations. Each names the cells it reads
// and writes and, for a jump, the operation it jumps to, so the runner needs no stack
// pointer and no type tests.
#pragma once
#include <cstdint>

#include "vm/machine.h"

// What an operand field holds for an operation: nothing, an integer, a real, the type in
// typ (Copy), or the left or right type of `types` (Compare).
enum class Kind : std::uint8_t { No, Int, Real, Typ, Left, Right };

// What the field aux holds: nothing, the string slot (WriteText), the step (StepJump), the
// index of the STOP instruction (Stop).
enum class Aux : std::uint8_t { No, Slot, Step, Index };

// Every operation, once: its name, the kinds of a, b and dst, whether it jumps, and what
// aux holds. Arithmetic and conditional jumps come in one variant per operand types,
// II, IR, RI, RR (I integer, R real; left operand first), one line per family; a family
// of conditional jumps jumps when its relation fails. Every view of the operations (the
// decoder's choice, the runner's handlers, native code's emitters and operands) follows
// this list and its order.
// clang-format off
#define FAST_OPS(X)                                                                         \
    X(Copy,     Typ, No,  Typ,  false, No)                                                  \
    X(MoveInt,  Int, No,  Int,  false, No)                                                  \
    X(ToReal,   Int, No,  Real, false, No)                                                  \
    X(NegInt,   Int, No,  Int,  false, No)                                                  \
    X(NegReal,  Real, No, Real, false, No)                                                  \
    FAST_FAMILY(X, Add, Int) FAST_FAMILY(X, Sub, Int) FAST_FAMILY(X, Mul, Int)              \
    FAST_FAMILY(X, Div, Real)                                                               \
    FAST_BRANCHES(X, Eq) FAST_BRANCHES(X, Ne) FAST_BRANCHES(X, Lt)                          \
    FAST_BRANCHES(X, Gt) FAST_BRANCHES(X, Le) FAST_BRANCHES(X, Ge)                          \
    X(Compare,    Left, Right, Int, false, No)                                              \
    X(StepJump,   No,   No,    Int, true,  Step)                                            \
    X(Jump,       No,   No,    No,  true,  No)                                              \
    X(JumpIfZero, Int,  No,    No,  true,  No)                                              \
    X(WriteInt,   Int,  No,    No,  false, No)                                              \
    X(WriteReal,  Real, No,    No,  false, No)                                              \
    X(WriteText,  No,   No,    No,  false, Slot)                                            \
    X(WriteLine,  No,   No,    No,  false, No)                                              \
    X(ReadInt,    No,   No,    Int, false, No)                                              \
    X(ReadReal,   No,   No,    Real, false, No)                                             \
    X(Stop,       No,   No,    No,  false, Index)                                           \
    X(Overflow,   No,   No,    No,  false, No)                                              \
    X(BadAddress, No,   No,    No,  false, No)                                              \
    X(TypeClash,  No,   No,    No,  false, No)
// d := a op b; II gives `ii` (an integer, but a real for Div), every other variant a real.
#define FAST_FAMILY(X, f, ii)                                                               \
    X(f##II, Int, Int, ii, false, No) X(f##IR, Int, Real, Real, false, No)                  \
    X(f##RI, Real, Int, Real, false, No) X(f##RR, Real, Real, Real, false, No)
// Jump unless a rel b.
#define FAST_BRANCHES(X, rel)                                                               \
    X(J##rel##II, Int, Int, No, true, No) X(J##rel##IR, Int, Real, No, true, No)            \
    X(J##rel##RI, Real, Int, No, true, No) X(J##rel##RR, Real, Real, No, true, No)
// clang-format on

#define FAST_OP_ENUM(name, ...) Op##name,
enum FastCode : std::uint8_t { FAST_OPS(FAST_OP_ENUM) FastCodeCount };
#undef FAST_OP_ENUM

// One row of the list, as data.
struct OpShape {
    const char* name;
    Kind a, b, dst;
    bool jumps;
    Aux aux;
};
#define FAST_OP_SHAPE(name, a, b, dst, jumps, aux) OpShape{#name, Kind::a, Kind::b, Kind::dst, jumps, Aux::aux},
inline constexpr OpShape OpShapes[] = {FAST_OPS(FAST_OP_SHAPE)};
#undef FAST_OP_SHAPE
inline constexpr const OpShape& shapeOf(FastCode c) { return OpShapes[c]; }

// The relations of comparisons, in the order of the branch families and of Operator's
// Eq..GreaterOrEq.
enum class Relation : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge };
inline constexpr Relation relationOf(int op) { return static_cast<Relation>(op - Eq); }

// The variant of a family for the operand types (left * 2 + right, 0 integer, 1 real).
inline constexpr FastCode arithmeticCode(int op, int types) { return static_cast<FastCode>(OpAddII + 4 * op + types); }
inline constexpr FastCode branchCode(Relation rel, int types) {
    return static_cast<FastCode>(OpJEqII + 4 * static_cast<int>(rel) + types);
}
inline constexpr bool isArithmetic(FastCode c) { return c >= OpAddII && c <= OpDivRR; }
inline constexpr bool isBranch(FastCode c) { return c >= OpJEqII && c <= OpJGeRR; }
// The operator (Plus..Divide) or relation of a family member, and its operand types.
inline constexpr int operatorOf(FastCode c) { return (c - OpAddII) / 4; }
inline constexpr Relation relationOfBranch(FastCode c) { return static_cast<Relation>((c - OpJEqII) / 4); }
inline constexpr int typesOf(FastCode c) { return (c - (isBranch(c) ? OpJEqII : OpAddII)) % 4; }

// The case labels of every arithmetic operation and of every conditional jump, for a
// switch that takes each group as one.
#define FAST_CASE(name, ...) case Op##name:
// clang-format off
#define FAST_ARITHMETIC_CASES                                                               \
    FAST_FAMILY(FAST_CASE, Add, Int) FAST_FAMILY(FAST_CASE, Sub, Int)                       \
    FAST_FAMILY(FAST_CASE, Mul, Int) FAST_FAMILY(FAST_CASE, Div, Real)
#define FAST_BRANCH_CASES                                                                   \
    FAST_BRANCHES(FAST_CASE, Eq) FAST_BRANCHES(FAST_CASE, Ne) FAST_BRANCHES(FAST_CASE, Lt)  \
    FAST_BRANCHES(FAST_CASE, Gt) FAST_BRANCHES(FAST_CASE, Le) FAST_BRANCHES(FAST_CASE, Ge)
// clang-format on

static_assert(arithmeticCode(Divide, 1) == OpDivIR && shapeOf(OpDivII).dst == Kind::Real);
static_assert(branchCode(Relation::Ge, 3) == OpJGeRR && shapeOf(OpJGeRR).a == Kind::Real);
static_assert(relationOf(GreaterOrEq) == Relation::Ge);

struct FastOp {
    const void* label;  // the handler, under computed goto
    cislo* dst;         // the cell written
    const cislo* a;     // the operands read, left first
    const cislo* b;
    const FastOp* jump;  // the target of a jump
    FastCode code;
    std::uint8_t typ;    // the type of the cell written: Copy (of the cell read too), MoveInt, ToReal
    std::uint8_t types;  // Compare: the operand types, left * 2 + right
    Relation rel;        // Compare: the relation
    std::uint8_t left;   // Stop: the cells left on the stack
    std::int16_t aux;    // as the list says (Aux)
};
static_assert(sizeof(FastOp) <= 48, "five pointers and the small fields in one more word");

// The type an operand field of o is read or written as (0 integer, 1 real), as the
// operation list says; -1 for a field the operation does not use.
inline constexpr int typeOf(Kind kind, const FastOp& o) {
    switch (kind) {
    case Kind::No: return -1;
    case Kind::Int: return 0;
    case Kind::Real: return 1;
    case Kind::Typ: return o.typ & 1;
    case Kind::Left: return (o.types >> 1) & 1;
    case Kind::Right: return o.types & 1;
    }
    return -1;
}

// Every instruction emits at most one operation and every described value is copied to
// its cell at most once, so twice the store (and the final STOP) is enough.
inline constexpr int FastSize = 2 * CodeSize + 2;
extern FastOp ops[FastSize];
extern int opCount;

// Runs the decoded operations from `from` (ops, or where the last slice ended). Returns
// null after the STOP; in slices (Sliced), the operation that the slice's last jump
// reached, for the next call to go on from.
const FastOp* RunDecoded(const FastOp* from);

// RD of the decoded paths (the runner, native code, WebAssembly): reads an integer (real ==
// 0) or a real into the cell with the number readers of vm/read_number.h. A number that
// cannot be read leaves the cell as it was; whatever was written so far reaches stdout
// first, as it would have through printf.
void readCell(cislo* cell, int real);

// Under WebAssembly the fast path runs in slices of SliceJumps jumps, each a call of its own,
// as the plain loop does (vm/wasm/slices.h says why). Natively a run is one call, and no
// jump is counted.
#ifdef __EMSCRIPTEN__
inline constexpr bool Sliced = true;
#else
inline constexpr bool Sliced = false;
#endif
inline constexpr int SliceJumps = 1 << 16;
