// Native code: real arithmetic in single precision with the NaN rule, in place where the
// rule cannot change the result, the zero test of a divisor, conversions to a real.
#include "vm/native/compiler.h"

namespace native {

// ToReal: an integer into a real variable.
void Compiler::toReal(const FastOp& o) {
    const Place d = destination(o.dst, 1);
    const Xbyak::Xmm x = d.kind == Place::Sse ? Xbyak::Xmm(d.reg) : xmm0;
    int typ = 0;
    const Place a = realRead(o.a, typ);
    operandAsReal(x, a, typ);
    storeReal(d, x);
}

void Compiler::negReal(const FastOp& o) {
    const Place d = destination(o.dst, 1);
    const Xbyak::Xmm x = d.kind == Place::Sse ? Xbyak::Xmm(d.reg) : xmm0;
    movss(xmm1, ptr[rip + literal(bitsOfReal(-0.0f))]);
    loadReal(x, place(o.a, 1));
    xorps(x, xmm1);  // the sign bit alone, of a NaN too
    storeReal(d, x);
}

// The real BOPs (and every Div): in single precision, the NaN rule after it. Where the
// rule cannot change the result and the result has a register, the operation works on
// that register in place: x op= y, with the operands of + and * swapped where the right
// one already lives there. Swapping changes nothing then: with the left no NaN, a NaN
// result is the right operand's or the processor's own, whichever operand comes first.
void Compiler::arithReal(const FastOp& o) {
    const auto op = static_cast<Operator>(operatorOf(o.code));
    const int t = typesOf(o.code);
    int ta = t >> 1;
    int tb = t & 1;
    const Place l = realRead(o.a, ta);
    const Place r = realRead(o.b, tb);
    const Place d = destination(o.dst, 1);
    const OpFacts& k = known(o);
    if (op == Divide) {
        note("zero divisor", !k.b.nonzero(), k.b.nonzero() ? "the divisor is" : "the divisor may be 0:", k.b);
        if (!k.b.nonzero()) divisorCheck(r, tb);
    }
    // The NaN rule changes a result only where the left operand is a NaN itself; an
    // integer, a constant that is a number, or a value the analysis proved is none. (A
    // literal can be a NaN: 0e999 is 0 times infinity.)
    const bool leftMayBeNaN = l.kind == Place::Imm ? isNaN(l.value) : k.a.nan;
    if ((t >> 1) == 1 && l.kind != Place::Imm)
        note("NaN rule", k.a.nan, k.a.nan ? "the left may be NaN:" : "the left is", k.a);
    const bool withRule = ta == 1 && leftMayBeNaN;
    if (!withRule && d.kind == Place::Sse && avx_) {  // x := y op z with y in a register
        const Xbyak::Xmm x(d.reg);
        if (ta == 1 && l.kind == Place::Sse) {
            asRealOperand(r, tb, [&](const Xbyak::Operand& y) { realOp(op, x, Xbyak::Xmm(l.reg), y); });
            return;
        }
        if ((op == Plus || op == Times) && tb == 1 && r.kind == Place::Sse) {
            asRealOperand(l, ta, [&](const Xbyak::Operand& y) { realOp(op, x, Xbyak::Xmm(r.reg), y); });
            return;
        }
    }
    if (!withRule && d.kind == Place::Sse) {
        const bool rightThere = isRegister(r, tb, d.reg);
        if (!rightThere || isRegister(l, ta, d.reg)) {
            const Xbyak::Xmm x(d.reg);
            operandAsReal(x, l, ta);
            realOp(op, x, r, tb);
            return;
        }
        if (op == Plus || op == Times) {
            realOp(op, Xbyak::Xmm(d.reg), l, ta);
            return;
        }
    }
    operandAsReal(xmm0, l, ta);
    realOp(op, xmm0, r, tb);
    if (withRule) {
        Xbyak::Label& slow = newLabel();
        Xbyak::Label& back = newLabel();
        ucomiss(xmm0, xmm0);
        jp(slow);
        L(back);
        cold([this, l, &slow, &back] {
            L(slow);  // a NaN result: the left operand's when it is a NaN itself
            loadReal(xmm2, l);
            ucomiss(xmm2, xmm2);
            jnp(back);
            movaps(xmm0, xmm2);
            jmp(back);
        });
    }
    storeReal(d, xmm0);
}

// The operand is a real held in SSE register reg.
bool Compiler::isRegister(const Place& p, int typ, int reg) { return typ == 1 && p.kind == Place::Sse && p.reg == reg; }

// x := x op y, y of type typ.
void Compiler::realOp(Operator op, const Xbyak::Xmm& x, const Place& y, int typ) {
    asRealOperand(y, typ, [&](const Xbyak::Operand& operand) { realOp(op, x, operand); });
}

// x := l op y, in AVX's three operands.
void Compiler::realOp(Operator op, const Xbyak::Xmm& x, const Xbyak::Xmm& l, const Xbyak::Operand& y) {
    switch (op) {
    case Plus: return vaddss(x, l, y);
    case Minus: return vsubss(x, l, y);
    case Times: return vmulss(x, l, y);
    case Divide: return vdivss(x, l, y);
    case Eq:
    case NotEq:
    case Less:
    case Greater:
    case LessOrEq:
    case GreaterOrEq: break;  // a relation, never an arithmetic operation
    }
    throw Refused{};
}

void Compiler::realOp(Operator op, const Xbyak::Xmm& x, const Xbyak::Operand& y) {
    switch (op) {
    case Plus: return addss(x, y);
    case Minus: return subss(x, y);
    case Times: return mulss(x, y);
    case Divide: return divss(x, y);
    case Eq:
    case NotEq:
    case Less:
    case Greater:
    case LessOrEq:
    case GreaterOrEq: break;  // a relation, never an arithmetic operation
    }
    throw Refused{};
}

// "deleni nulou" when the divisor is zero (a real: either zero).
void Compiler::divisorCheck(const Place& r, int tb) {
    if (r.kind == Place::Imm) {
        const bool zero = tb == 0 ? r.value == 0 : (static_cast<std::uint32_t>(r.value) << 1) == 0;
        if (zero) jmp(end(EndDivision));
        return;
    }
    if (tb == 0) {
        if (r.kind == Place::Gpr) test(Xbyak::Reg32(r.reg), Xbyak::Reg32(r.reg));
        else cmp(intCell(r), 0);
        jz(end(EndDivision));
        return;
    }
    Xbyak::Label& nonzero = newLabel();
    xorps(xmm2, xmm2);
    if (r.kind == Place::Sse) ucomiss(xmm2, Xbyak::Xmm(r.reg));
    else ucomiss(xmm2, realCell(r));
    jp(nonzero);
    je(end(EndDivision));
    L(nonzero);
}

}  // namespace native
