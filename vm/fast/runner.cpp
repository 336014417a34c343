// The runner: one handler per pre-decoded operation (vm/fast/fast_ops.h), in the order of the
// operation list (a missing one is an undefined label), and the integer arithmetic they share. It computes and prints
// exactly what the plain loop does, and stops at the same instruction with the same diagnostic.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "vm/fast/dispatch.h"
#include "vm/fast/fast_ops.h"
#include "vm/fast/fast_output.h"
#include "vm/read_number.h"

namespace {

// The integer arithmetic of BOP. Where operands and exact result lie within 2^24 in
// magnitude the passage through single precision changes nothing; elsewhere it is done
// as the plain loop does it.
PlatInt viaSingleMul(PlatInt l, PlatInt r) { return floorToPlat(static_cast<float>(l) * static_cast<float>(r)); }

#if PELUNK_INT_BITS == 16
// 16-bit operands and their sums convert exactly; the floor keeps the low 16 bits.
PlatInt addInt(PlatInt l, PlatInt r) { return wrapAdd(l, r); }
PlatInt subInt(PlatInt l, PlatInt r) { return wrap(bitsOf(l) - bitsOf(r)); }
PlatInt mulInt(PlatInt l, PlatInt r) {
    const std::int32_t product = std::int32_t{l} * std::int32_t{r};
    if (product >= -0x1000000 && product <= 0x1000000) return wrap(static_cast<std::uint32_t>(product));
    return viaSingleMul(l, r);  // rounded to single precision first
}
inline PlatInt moveInt(PlatInt i) { return i; }
#else
bool within24(PlatInt x) { return bitsOf(x) + 0x1000000u <= 0x2000000u; }
PlatInt viaSingleAdd(PlatInt l, PlatInt r) { return floorToPlat(static_cast<float>(l) + static_cast<float>(r)); }
PlatInt viaSingleSub(PlatInt l, PlatInt r) { return floorToPlat(static_cast<float>(l) - static_cast<float>(r)); }

inline PlatInt addInt(PlatInt l, PlatInt r) {
    if (within24(l) && within24(r)) {
        const PlatInt sum = l + r;
        if (within24(sum)) return sum;
    }
    return viaSingleAdd(l, r);
}
inline PlatInt subInt(PlatInt l, PlatInt r) {
    if (within24(l) && within24(r)) {
        const PlatInt difference = l - r;
        if (within24(difference)) return difference;
    }
    return viaSingleSub(l, r);
}
inline PlatInt mulInt(PlatInt l, PlatInt r) {
    if (within24(l) && within24(r)) {
        const std::int64_t product = std::int64_t{l} * std::int64_t{r};
        if (product >= -0x1000000 && product <= 0x1000000) return static_cast<PlatInt>(product);
    }
    return viaSingleMul(l, r);
}
// An integer stored into an integer variable goes through single precision.
inline PlatInt moveInt(PlatInt i) { return within24(i) ? i : floorToPlat(static_cast<float>(i)); }
#endif

inline float asI(const cislo* c) { return static_cast<float>(c->hodn.cele); }
inline float asR(const cislo* c) { return c->hodn.real; }

inline void setInt(cislo* c, PlatInt i) {
    c->hodn.cele = i;
    c->typ = 0;
}

inline void setReal(cislo* c, float r) {
    c->hodn.real = r;
    c->typ = 1;
}

// A comparison whose result stays on the stack (the translator always jumps on it).
void compare(const FastOp& o) {
    const float left = (o.types & 2) != 0 ? asR(o.a) : asI(o.a);
    const float right = (o.types & 1) != 0 ? asR(o.b) : asI(o.b);
    bool holds = false;
    switch (o.rel) {
    case Relation::Eq: holds = left == right; break;
    case Relation::Ne: holds = left != right; break;
    case Relation::Lt: holds = left < right; break;
    case Relation::Gt: holds = left > right; break;
    case Relation::Le: holds = left <= right; break;
    case Relation::Ge: holds = left >= right; break;
    }
    setInt(o.dst, static_cast<PlatInt>(holds));
}

}  // namespace

void readCell(cislo* cell, int real) {
    flushOut();
    if (real == 0) {
        int i = 0;
        if (readInt(stdin, &i) == 1) cell->hodn.cele = wrap(static_cast<std::uint32_t>(i));
    } else {
        float r = 0.0f;
        if (readFloat(stdin, &r) == 1) cell->hodn.real = r;
    }
}

namespace {

// A run-time end: what was written so far reaches stdout before the diagnostic.
[[noreturn]] void fail(void (*end)()) {
    flushOut();
    end();
    __builtin_unreachable();
}

void writeText(PlatInt slot) {
    const char* text = string[slot].c_str();
    outText(text, std::char_traits<char>::length(text));
}

}  // namespace

#define ARITH_INT(name, fn)                                      \
    HANDLER(name) {                                              \
        setInt(op->dst, fn(op->a->hodn.cele, op->b->hodn.cele)); \
        NEXT();                                                  \
    }
#define ARITH_REAL(name, LA, LB, rel)          \
    HANDLER(name) {                            \
        const float x = LA(op->a);             \
        const float y = LB(op->b);             \
        setReal(op->dst, nanRule(x rel y, x)); \
        NEXT();                                \
    }
#define DIVIDE(name, LA, LB)                 \
    HANDLER(name) {                          \
        const float x = LA(op->a);           \
        const float y = LB(op->b);           \
        if (y == 0.0f) fail(divisionByZero); \
        setReal(op->dst, nanRule(x / y, x)); \
        NEXT();                              \
    }
#define JUMP_UNLESS(name, LA, LB, rel)                     \
    HANDLER(name) {                                        \
        if (!(LA(op->a) rel LB(op->b))) JUMP_TO(op->jump); \
        NEXT();                                            \
    }
#define JUMP_UNLESS_ALL(stem, rel)          \
    JUMP_UNLESS(J##stem##II, asI, asI, rel) \
    JUMP_UNLESS(J##stem##IR, asI, asR, rel) \
    JUMP_UNLESS(J##stem##RI, asR, asI, rel) \
    JUMP_UNLESS(J##stem##RR, asR, asR, rel)

#if PELUNK_COMPUTED_GOTO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"  // labels as values
#endif

// In slices (Sliced): a slice ends at its last jump; the next call goes on from the
// operation that jump reached, with every cell in memory as the run left it.
#define SLICE_CHECK()                    \
    if constexpr (Sliced) {              \
        if (--jumpsLeft == 0) return op; \
    }

const FastOp* RunDecoded(const FastOp* from) {
    const FastOp* op = from;
    [[maybe_unused]] int jumpsLeft = SliceJumps;
    DISPATCH_BEGIN()
    HANDLER(Copy) {
        *op->dst = *op->a;
        NEXT();
    }
    HANDLER(MoveInt) {
        op->dst->hodn.cele = moveInt(op->a->hodn.cele);
        NEXT();
    }
    HANDLER(ToReal) {
        op->dst->hodn.real = static_cast<float>(op->a->hodn.cele);
        NEXT();
    }
    HANDLER(NegInt) {
        setInt(op->dst, negate(op->a->hodn.cele));
        NEXT();
    }
    HANDLER(NegReal) {
        setReal(op->dst, -op->a->hodn.real);
        NEXT();
    }
    ARITH_INT(AddII, addInt)
    ARITH_REAL(AddIR, asI, asR, +)
    ARITH_REAL(AddRI, asR, asI, +)
    ARITH_REAL(AddRR, asR, asR, +)
    ARITH_INT(SubII, subInt)
    ARITH_REAL(SubIR, asI, asR, -)
    ARITH_REAL(SubRI, asR, asI, -)
    ARITH_REAL(SubRR, asR, asR, -)
    ARITH_INT(MulII, mulInt)
    ARITH_REAL(MulIR, asI, asR, *)
    ARITH_REAL(MulRI, asR, asI, *)
    ARITH_REAL(MulRR, asR, asR, *)
    DIVIDE(DivII, asI, asI)
    DIVIDE(DivIR, asI, asR)
    DIVIDE(DivRI, asR, asI)
    DIVIDE(DivRR, asR, asR)
    JUMP_UNLESS_ALL(Eq, ==)
    JUMP_UNLESS_ALL(Ne, !=)
    JUMP_UNLESS_ALL(Lt, <)
    JUMP_UNLESS_ALL(Gt, >)
    JUMP_UNLESS_ALL(Le, <=)
    JUMP_UNLESS_ALL(Ge, >=)
    HANDLER(Compare) {
        compare(*op);
        NEXT();
    }
    HANDLER(StepJump) {
        op->dst->hodn.cele = addInt(op->dst->hodn.cele, op->aux);
        JUMP_TO(op->jump);
    }
    HANDLER(Jump) { JUMP_TO(op->jump); }
    HANDLER(JumpIfZero) {
        if (op->a->hodn.cele == 0) JUMP_TO(op->jump);
        NEXT();
    }
    HANDLER(WriteInt) {
        outInt(static_cast<int>(op->a->hodn.cele));
        NEXT();
    }
    HANDLER(WriteReal) {
        outReal(op->a->hodn.real);
        NEXT();
    }
    HANDLER(WriteText) {
        writeText(op->aux);
        NEXT();
    }
    HANDLER(WriteLine) {
        outLineEnd();
        NEXT();
    }
    HANDLER(ReadInt) {
        readCell(op->dst, 0);
        NEXT();
    }
    HANDLER(ReadReal) {
        readCell(op->dst, 1);
        NEXT();
    }
    HANDLER(Stop) {
        flushOut();
        v = static_cast<PlatInt>(op->left - 1);
        ic = static_cast<PlatInt>(op->aux + 1);
        return nullptr;
    }
    HANDLER(Overflow) { fail(stackOverflow); }
    HANDLER(BadAddress) { fail(badAddress); }
    HANDLER(TypeClash) { fail(typeClash); }
    DISPATCH_END()
}

#if PELUNK_COMPUTED_GOTO
#pragma GCC diagnostic pop
#endif
