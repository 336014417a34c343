// Native code: every operation to its emitter, in the order of the operation list, and the
// moves of one cell to another.
#include "vm/native/compiler.h"

namespace native {

// Every operation in the order of the list (vm/fast/fast_ops.h); with no default, a new
// operation nobody emits for is a -Wswitch warning here.
void Compiler::operation(int i) {
    const FastOp& o = ops[i];
    switch (o.code) {
    case OpCopy: return copy(o);
    case OpMoveInt: return moveIntOp(o);
    case OpToReal: return toReal(o);
    case OpNegInt: return negInt(o);
    case OpNegReal: return negReal(o);
    case OpAddII:
    case OpSubII:
    case OpMulII: return arithInt(o);
    case OpAddIR:
    case OpAddRI:
    case OpAddRR:
    case OpSubIR:
    case OpSubRI:
    case OpSubRR:
    case OpMulIR:
    case OpMulRI:
    case OpMulRR:
    case OpDivII:
    case OpDivIR:
    case OpDivRI:
    // (clang-format takes the labels' macro below for a statement)
    // clang-format off
    case OpDivRR: return arithReal(o);
    FAST_BRANCH_CASES return jumpUnless(o);
    // clang-format on
    case OpCompare: return compare(o);
    case OpStepJump: return stepJump(o);
    case OpJump: return jump(o);
    case OpJumpIfZero: return jumpIfZero(o);
    case OpWriteInt: return writeInt(o);
    case OpWriteReal: return writeReal(o);
    case OpWriteText: return writeText(o);
    case OpWriteLine: return writeLine();
    case OpReadInt: return read(o, 0);
    case OpReadReal: return read(o, 1);
    case OpStop: return stop(o, i);
    case OpOverflow: return endRun(EndOverflow);
    case OpBadAddress: return endRun(EndAddress);
    case OpTypeClash: return endRun(EndType);
    case FastCodeCount: break;
    }
    throw Refused{};  // not an operation
}

// Copy: a cell of either type, unchanged.
void Compiler::copy(const FastOp& o) {
    if (o.typ == 0) moveInt(destination(o.dst, 0), place(o.a, 0));
    else moveReal(destination(o.dst, 1), place(o.a, 1));
}

}  // namespace native
