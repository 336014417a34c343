// Native code: integer arithmetic, the integer instruction behind the range checks that it
// gives what single precision gives, the single-precision road out of line.
#include "vm/native/compiler.h"

namespace native {

// MoveInt: an integer into an integer variable passes through single precision.
void Compiler::moveIntOp(const FastOp& o) {
    const Place a = place(o.a, 0);
    const Place d = destination(o.dst, 0);
    if constexpr (Narrow) {
        moveInt(d, a);  // 16 bits convert exactly
        return;
    }
    const Fact& value = known(o).a;
    note("range guard", !value.small(), value.small() ? "the value is" : "the value may leave 2^24:", value);
    if (value.small()) {
        moveInt(d, a);
        return;
    }
    const bool leaves = leavesOnGuard();
    Xbyak::Label& slow = leaves ? onInGuarded(o) : newLabel();
    Xbyak::Label& back = newLabel();
    loadInt(eax, a);
    guardRange(eax, -Lim, Lim, slow);
    L(back);
    storeInt(d, eax);
    if (leaves) return;
    cold([this, &slow, &back] {
        L(slow);
        xorps(xmm0, xmm0);
        cvtsi2ss(xmm0, eax);
        cvttss2si(rax, xmm0);  // a whole number: its floor; the low 32 bits kept
        jmp(back);
    });
}

void Compiler::negInt(const FastOp& o) {
    loadInt(eax, place(o.a, 0));
    neg(eax);  // -MinInt stays MinInt
    if constexpr (Narrow) movsx(eax, ax);
    storeInt(destination(o.dst, 0), eax);
}

// AddII, SubII, MulII: addInt, subInt, mulInt of the runner. The integer instruction
// where it gives what single precision gives, else the single-precision road out of line.
void Compiler::arithInt(const FastOp& o) {
    const auto op = static_cast<Operator>(operatorOf(o.code));
    const Place l = place(o.a, 0);
    const Place r = place(o.b, 0);
    const Place d = destination(o.dst, 0);
    const bool leaves = leavesOnGuard();
    Xbyak::Label& slow = leaves ? onInGuarded(o) : newLabel();
    Xbyak::Label& done = newLabel();
    const OpFacts& k = known(o);
    const std::int64_t limit = resultLimit();
    const bool proven = integerExact(op, k.a, k.b, double(limit));
    note("range guards", !proven, proven ? "operands and result within" : "may leave", limit, k.a);
    const Fast kind = fastInt(op, l, r, d, slow, proven, k, limit);
    if (kind == Fast::None) {
        viaSingle(op, l, r);
        if (leaves) guardRange(eax, -limit, limit, slow);
        storeInt(d, eax);
    }
    L(done);
    if (kind == Fast::Guarded && !leaves) {
        cold([this, op, l, r, d, &slow, &done] {
            L(slow);
            viaSingle(op, l, r);
            storeInt(d, eax);
            jmp(done);
        });
    }
}

// The single-precision road of an integer BOP, into eax: exact, for any operands.
void Compiler::viaSingle(Operator op, const Place& l, const Place& r) {
    intAsReal(xmm0, l);
    intAsReal(xmm1, r);
    if (op == Plus) addss(xmm0, xmm1);
    else if (op == Minus) subss(xmm0, xmm1);
    else mulss(xmm0, xmm1);
    // A sum, difference or product of whole numbers is whole: its floor is itself. Of
    // magnitude 2^63 or more the conversion gives 2^63, whose low bits are 0, as
    // floorToPlat gives.
    cvttss2si(rax, xmm0);
    if constexpr (Narrow) movsx(eax, ax);
}

// The operand in a general register: its home, or scratch loaded with it.
Xbyak::Reg32 Compiler::inRegister(const Place& p, const Xbyak::Reg32& scratch) {
    if (p.kind == Place::Gpr) return Xbyak::Reg32(p.reg);
    loadInt(scratch, p);
    return scratch;
}

// out := x + delta
void Compiler::addConstant(const Xbyak::Reg32& out, const Xbyak::Reg32& x, std::int64_t delta) {
    if (out.getIdx() == x.getIdx()) add(out, static_cast<std::uint32_t>(delta));
    else lea(out, ptr[at(x.cvt64(), delta)]);
}

// The integer instruction for d := l op r, behind the checks that it gives what single
// precision gives; they jump to slow before anything is written. Where d lives in a
// register and a check comes first, the result is made there directly.
// Proven: the analysis showed no check can fail; the instruction stands alone.
// An operand the analysis proved within 2^24 needs no guard of its own.
// The result is kept within [-limit, limit] (2^24, or less where a failed check leaves
// for the other version).
Compiler::Fast Compiler::fastInt(Operator op, Place l, Place r, const Place& d, const Xbyak::Label& slow, bool proven,
                                 const OpFacts& k, std::int64_t limit) {
    if (l.kind == Place::Imm && r.kind != Place::Imm && op != Minus) std::swap(l, r);
    const Xbyak::Reg32 out = d.kind == Place::Gpr ? Xbyak::Reg32(d.reg) : eax;
    const Fast kind = r.kind == Place::Imm ? byConstant(op, l, r.value, out, slow, proven, limit)
                      : l.kind == Place::Imm
                          ? constantMinus(l.value, r, out, slow, proven, limit)
                          : byRegisters(op, l, r, out, slow, proven, k.a.small(), k.b.small(), limit);
    if (kind != Fast::None && d.kind != Place::Gpr) storeInt(d, out);
    return kind;
}

// out := l op c, for Plus, Minus, Times.
Compiler::Fast Compiler::byConstant(Operator op, const Place& l, std::int64_t c, const Xbyak::Reg32& out,
                                    const Xbyak::Label& slow, bool proven, std::int64_t limit) {
    if (!Narrow && !within24(c)) return Fast::None;
    Fast kind = Fast::Unguarded;
    if (op == Times && c == 0) {
        mov(out, 0);  // +-0 after any whole number: 0
    } else if (op == Times) {
        const Xbyak::Reg32 x = inRegister(l, eax);
        const std::int64_t k = limit / std::max<std::int64_t>(c < 0 ? -c : c, 1);
        if ((!Narrow || k < 32768) && !proven) {  // |l| <= k keeps the product within the limit
            guardRange(x, -k, k, slow);
            kind = Fast::Guarded;
        }
        imul(out, x, static_cast<int>(c));
    } else {
        const Xbyak::Reg32 x = inRegister(l, eax);
        const std::int64_t delta = op == Plus ? c : -c;
        if (!Narrow && !proven) {  // l within 2^24, l + delta within the limit
            guardRange(x, std::max(-Lim, -limit - delta), std::min(Lim, limit - delta), slow);
            kind = Fast::Guarded;
        }
        addConstant(out, x, delta);
    }
    if constexpr (Narrow) movsx(out, Xbyak::Reg16(out.getIdx()));
    return kind;
}

// out := c - r
Compiler::Fast Compiler::constantMinus(std::int64_t c, const Place& r, const Xbyak::Reg32& out,
                                       const Xbyak::Label& slow, bool proven, std::int64_t limit) {
    if (!Narrow && !within24(c)) return Fast::None;
    Fast kind = Fast::Unguarded;
    const Xbyak::Reg32 y = inRegister(r, ecx);
    if (!Narrow && !proven) {  // r within 2^24, c - r within the limit
        guardRange(y, std::max(-Lim, c - limit), std::min(Lim, c + limit), slow);
        kind = Fast::Guarded;
    }
    if (out.getIdx() == y.getIdx()) {
        neg(out);
        add(out, static_cast<std::uint32_t>(c));
    } else {
        mov(out, static_cast<std::uint32_t>(c));
        sub(out, y);
    }
    if constexpr (Narrow) movsx(out, Xbyak::Reg16(out.getIdx()));
    return kind;
}

// out := l op r, neither a constant.
Compiler::Fast Compiler::byRegisters(Operator op, const Place& l, const Place& r, const Xbyak::Reg32& out,
                                     const Xbyak::Label& slow, bool proven, bool smallL, bool smallR,
                                     std::int64_t limit) {
    const Xbyak::Reg32 x = inRegister(l, eax);
    const Xbyak::Reg32 y = inRegister(r, ecx);
    if ((Narrow && op != Times) || proven) {  // no check: straight into out
        const bool swapped = out.getIdx() == y.getIdx() && out.getIdx() != x.getIdx();
        const Xbyak::Reg32 into = swapped && op == Minus ? eax : out;
        const Xbyak::Reg32 first = swapped && op != Minus ? y : x;
        const Xbyak::Reg32 second = swapped && op != Minus ? x : y;
        if (op == Plus && into.getIdx() != first.getIdx() && into.getIdx() != second.getIdx()) {
            lea(into, ptr[first.cvt64() + second.cvt64()]);
        } else {
            if (into.getIdx() != first.getIdx()) mov(into, first);
            if (op == Plus) add(into, second);
            else if (op == Minus) sub(into, second);
            else imul(into, second);
        }
        if constexpr (Narrow) movsx(into, Xbyak::Reg16(into.getIdx()));
        if (into.getIdx() != out.getIdx()) mov(out, into);
        return Fast::Unguarded;
    }
    // Checked: 32-bit operands within 2^24, then the result within the limit (a 16-bit
    // product's alone).
    if (!Narrow) {
        if (!smallL) guardRange(x, -Lim, Lim, slow);
        if (!smallR) guardRange(y, -Lim, Lim, slow);
    }
    if (!Narrow && op == Times) {  // the 64-bit product, then its range
        movsxd(rax, x);
        movsxd(rcx, y);
        imul(rax, rcx);
        lea(rdx, ptr[at(rax, limit)]);
        cmp(rdx, static_cast<std::uint32_t>(2 * limit));
        ja(slow);
    } else {
        if (x.getIdx() != eax.getIdx()) mov(eax, x);
        if (op == Plus) add(eax, y);
        else if (op == Minus) sub(eax, y);
        else imul(eax, y);  // 16-bit operands: no overflow in 32
        guardRange(eax, -limit, limit, slow);
    }
    if constexpr (Narrow) movsx(eax, ax);
    if (out.getIdx() != eax.getIdx()) mov(out, eax);
    return Fast::Guarded;
}

}  // namespace native
