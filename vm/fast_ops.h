// The contract between the decoder (vm/decode.cpp) and the runner (vm/runner.cpp): the
// pre-decoded operations. Each names the cells it reads and writes and, for a jump, the
// operation it jumps to, so the runner needs no stack pointer and no type tests.
#pragma once
#include <cstdint>

#include "vm/machine.h"

// The operations. Arithmetic and conditional jumps come in one variant per operand types,
// II, IR, RI, RR (I integer, R real; left operand first), one line per family.
// clang-format off
#define FAST_OPS(X)                                                                                 \
    X(Copy) X(MoveInt) X(ToReal) X(NegInt) X(NegReal)                                               \
    X(AddII) X(AddIR) X(AddRI) X(AddRR) X(SubII) X(SubIR) X(SubRI) X(SubRR)                         \
    X(MulII) X(MulIR) X(MulRI) X(MulRR) X(DivII) X(DivIR) X(DivRI) X(DivRR)                         \
    X(JEqII) X(JEqIR) X(JEqRI) X(JEqRR) X(JNeII) X(JNeIR) X(JNeRI) X(JNeRR)                         \
    X(JLtII) X(JLtIR) X(JLtRI) X(JLtRR) X(JGtII) X(JGtIR) X(JGtRI) X(JGtRR)                         \
    X(JLeII) X(JLeIR) X(JLeRI) X(JLeRR) X(JGeII) X(JGeIR) X(JGeRI) X(JGeRR)                         \
    X(Compare) X(StepJump) X(Jump) X(JumpIfZero)                                                    \
    X(WriteInt) X(WriteReal) X(WriteText) X(WriteLine) X(ReadInt) X(ReadReal)                       \
    X(Stop) X(Overflow) X(BadAddress) X(TypeClash) X(Nop)
// clang-format on

#define FAST_OP_ENUM(name) Op##name,
enum FastCode : std::uint8_t { FAST_OPS(FAST_OP_ENUM) FastCodeCount };
#undef FAST_OP_ENUM

struct FastOp {
    const void* label;  // the handler, under computed goto
    cislo* dst;         // the cell written
    const cislo* a;     // the operands read, left first
    const cislo* b;
    const FastOp* jump;  // the target of a jump
    FastCode code;
    std::uint8_t typ;  // Compare: operand types (left * 2 + right); Stop: the depth;
                       // Copy, MoveInt, ToReal: the type of the cell written
    std::int16_t aux;  // Compare: the operator; WriteText: the string slot;
                       // StepJump: the step; Stop: the index of the STOP
    // A group is a stretch of instructions that starts where the stack z is exactly the
    // plain loop's; its first operation records where, so that a run can be handed over
    // to the plain loop there.
    std::int16_t depth;   // cells on the stack when the group below starts
    std::int16_t origin;  // the first instruction of the group this operation opens, or -1
    std::int16_t budget;  // instructions that group executes at least
};

// Every instruction emits at most one operation and every described value is copied to
// its cell at most once, so twice the store (and the final STOP) is enough.
inline constexpr int FastSize = 2 * CodeSize + 2;
extern FastOp ops[FastSize];
extern int opCount;

// Runs the decoded operations from the first. Returns null after the STOP; where the fast
// path counts steps (Recoverable, report/report.h), the operation opening the group that
// the steps left cannot pay for, with nothing of that group run and every output written.
const FastOp* RunDecoded();
