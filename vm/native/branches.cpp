// Native code: comparisons and conditional jumps, loop steps, jumps, and the operations that
// read, write and stop.
#include "vm/native/compiler.h"

namespace native {

// The side converts exactly and lies below 2^24 in magnitude: a constant, the cell
// `exact`, or one the analysis proved to.
bool Compiler::converts(const cislo* c, const Place& p, const cislo* exact, const Fact& f) {
    return c == exact || (p.kind == Place::Imm && p.value > -Lim && p.value < Lim) || (f.lo > -Lim && f.hi < Lim);
}

// a rel b is b mirrored(rel) a.
Relation Compiler::mirrored(Relation rel) {
    switch (rel) {
    case Relation::Lt: return Relation::Gt;
    case Relation::Gt: return Relation::Lt;
    case Relation::Le: return Relation::Ge;
    case Relation::Ge: return Relation::Le;
    case Relation::Eq:
    case Relation::Ne: break;
    }
    return rel;
}

// Jumps to `to` when the relation between a and b holds (holds) or fails (!holds).
// Integers compare as integers where single precision cannot change the answer: 16-bit
// ones always; 32-bit ones when one side converts exactly and lies below 2^24 in
// magnitude (rounding is monotonic, and reaches that side only from values equal to
// it): a constant, or `exact`, a cell just made so (a loop's counter after its step).
// The facts are those of the operation o (a comparison, or the test after a step).
void Compiler::branch(const FastOp& o, Relation rel, int t, bool holds, const Xbyak::Label& to, const cislo* exact) {
    const int ta = t >> 1;
    const int tb = t & 1;
    Place a = place(o.a, ta);
    Place b = place(o.b, tb);
    const OpFacts& k = known(o);
    if (t == 0 && (Narrow || converts(o.a, a, exact, k.a) || converts(o.b, b, exact, k.b))) {
        if (a.kind == Place::Imm && b.kind != Place::Imm) {
            std::swap(a, b);
            rel = mirrored(rel);
        }
        const Xbyak::Reg32 x = inRegister(a, eax);
        if (b.kind == Place::Imm) cmp(x, static_cast<std::uint32_t>(b.value));
        else cmp(x, inRegister(b, ecx));
        jumpOnFlags(rel, holds, to);
        return;
    }
    int ra = ta;
    int rb = tb;
    const Place x = realRead(o.a, ra);
    const Place y = realRead(o.b, rb);
    realBranch(rel, x, ra, y, rb, holds, to);
}

// After cmp of two integers.
void Compiler::jumpOnFlags(Relation rel, bool holds, const Xbyak::Label& to) {
    switch (rel) {
    case Relation::Eq: holds ? je(to) : jne(to); break;
    case Relation::Ne: holds ? jne(to) : je(to); break;
    case Relation::Lt: holds ? jl(to) : jge(to); break;
    case Relation::Gt: holds ? jg(to) : jle(to); break;
    case Relation::Le: holds ? jle(to) : jg(to); break;
    case Relation::Ge: holds ? jge(to) : jl(to); break;
    }
}

// a rel b in single precision. Unordered operands (a NaN) make every relation false but
// "<>"; so a < b is taken as b > a, which the flags of ucomiss tell apart from unordered.
// The side ucomiss compares from is in a register (its home, or xmm0), the other where
// it lives.
void Compiler::realBranch(Relation rel, const Place& a, int ta, const Place& b, int tb, bool holds,
                          const Xbyak::Label& to) {
    const bool mirror = rel == Relation::Lt || rel == Relation::Le;
    const Place& from = mirror ? b : a;
    const int tf = mirror ? tb : ta;
    Xbyak::Xmm x = xmm0;
    if (tf == 1 && from.kind == Place::Sse) x = Xbyak::Xmm(from.reg);
    else operandAsReal(xmm0, from, tf);
    asRealOperand(mirror ? a : b, mirror ? ta : tb, [&](const Xbyak::Operand& y) { ucomiss(x, y); });
    switch (rel) {
    case Relation::Eq:
    case Relation::Ne:
        if (holds == (rel == Relation::Eq)) {  // jump when equal
            Xbyak::Label& skip = newLabel();
            jp(skip);
            je(to);
            L(skip);
        } else {  // jump when not equal
            jp(to);
            jne(to);
        }
        break;
    case Relation::Lt:  // b above a
    case Relation::Gt: holds ? ja(to) : jbe(to); break;
    case Relation::Le:
    case Relation::Ge: holds ? jae(to) : jb(to); break;
    }
}

// Compare: the comparison's 0 or 1 in an integer cell.
void Compiler::compare(const FastOp& o) {
    if (o.rel > Relation::Ge) throw Refused{};
    Xbyak::Label& no = newLabel();
    Xbyak::Label& done = newLabel();
    branch(o, o.rel, o.types, false, no);
    mov(eax, 1);
    jmp(done);
    L(no);
    mov(eax, 0);
    L(done);
    storeInt(destination(o.dst, 0), eax);
}

// StepJump: i := i + k and the jump back to the loop's test, which is done here too
// when it is a comparison: on to the body when it holds, out of the loop when not. The
// fast path keeps the counter below 2^24 in magnitude, so the test may compare integers.
void Compiler::stepJump(const FastOp& o) {
    const Place d = destination(o.dst, 0);
    const std::int64_t k = o.aux;
    const FastOp* test = o.jump;
    const bool leaves = leavesOnGuard();
    Xbyak::Label& slow = leaves ? onInGuarded(o) : newLabel();
    const Xbyak::Reg32 x = inRegister(d, eax);
    const Fact& counter = known(o).dst;
    const bool guarded = stepGuarded(counter, k);
    if (!Narrow)
        note("range guard", guarded, guarded ? "the counter may leave 2^24:" : "the counter stays within", counter);
    if (guarded) guardRange(x, std::max(-Lim, 1 - Lim - k), std::min(Lim, Lim - 1 - k), slow);
    add(x, static_cast<std::uint32_t>(k));
    if constexpr (Narrow) movsx(x, Xbyak::Reg16(x.getIdx()));
    if (d.kind != Place::Gpr) storeInt(d, x);
    if (isBranch(test->code)) {
        branch(*test, relationOfBranch(test->code), typesOf(test->code), true, label(test + 1), o.dst);
        jmp(label(test->jump));
    } else {
        jmp(label(test));
    }
    if (guarded && !leaves) {
        const Place step{Place::Imm, 0, 0, static_cast<std::int32_t>(k)};
        cold([this, d, step, test, &slow] {
            L(slow);
            viaSingle(Plus, d, step);
            storeInt(d, eax);
            jmp(label(test));
        });
    }
}

// The step needs its guard unless the counter and its next value are proven within
// 2^24; 16-bit counters need none.
bool Compiler::stepGuarded(const Fact& counter, std::int64_t k) {
    if (Narrow) return false;
    return counter.lo < double(std::max(-Lim, 1 - Lim - k)) || counter.hi > double(std::min(Lim, Lim - 1 - k));
}

void Compiler::jumpIfZero(const FastOp& o) {
    const Place a = place(o.a, 0);
    if (a.kind == Place::Imm) {
        if (a.value == 0) jmp(label(o.jump));
        return;
    }
    if (a.kind == Place::Gpr) test(Xbyak::Reg32(a.reg), Xbyak::Reg32(a.reg));
    else cmp(intCell(a), 0);
    jz(label(o.jump));
}

void Compiler::writeInt(const FastOp& o) {
    saveCallerSaved();
    loadInt(edi, place(o.a, 0));
    callHelper(&outInt);
    restoreCallerSaved();
}

void Compiler::writeReal(const FastOp& o) {
    saveCallerSaved();
    loadReal(xmm0, place(o.a, 1));
    callHelper(&outReal);
    restoreCallerSaved();
}

void Compiler::writeText(const FastOp& o) {
    if (o.aux < 0 || o.aux >= StringSlots) throw Refused{};
    const std::string& text = string[o.aux];  // unchanged while the code runs
    saveCallerSaved();
    mov(rdi, static_cast<std::uint64_t>(addressOf(text.c_str())));
    mov(rsi, static_cast<std::uint64_t>(text.size()));
    callHelper(&outText);
    restoreCallerSaved();
}

void Compiler::writeLine() {
    saveCallerSaved();
    callHelper(&outLineEnd);
    restoreCallerSaved();
}

// ReadInt, ReadReal: readCell on the variable's cell, which holds its value first,
// since a number that cannot be read leaves it as it was.
void Compiler::read(const FastOp& o, int typ) {
    const int key = keyOf(o.dst);
    if (key < 0 || key >= MemorySize) throw Refused{};
    const Place h = destination(o.dst, typ);
    const Place cellPlace = memoryOf(key);
    if (h.kind == Place::Gpr) storeInt(cellPlace, Xbyak::Reg32(h.reg));
    else if (h.kind == Place::Sse) storeReal(cellPlace, Xbyak::Xmm(h.reg));
    saveCallerSaved();
    lea(rdi, ptr[at(base_, cellPlace.disp)]);
    mov(esi, static_cast<std::uint32_t>(typ));
    callHelper(&readCell);
    restoreCallerSaved();
    if (h.kind == Place::Gpr) loadInt(Xbyak::Reg32(h.reg), cellPlace);
    else if (h.kind == Place::Sse) loadReal(Xbyak::Xmm(h.reg), cellPlace);
    if (version_ == Bounded && typ == 0) {  // beyond the bound: on in Guarded
        const Xbyak::Reg32 x = inRegister(h, eax);
        guardRange(x, -readBound_, readBound_, intoGuarded(static_cast<int>(&o - ops) + 1));
    }
}

// Stop: the index of the operation, for RunCompiled. Translated code stops with an empty
// stack; cells left on it (a hand-made store) would have to be written out with their
// flags: the fast path does that.
void Compiler::stop(const FastOp& o, int i) {
    if (o.left != 0) throw Refused{};
    mov(eax, static_cast<std::uint32_t>(i));
    jmp(leave_);
}

}  // namespace native
