// Native code: moving values between registers, cells and literals; the calls of the
// helpers with the caller-saved homes saved; the entry and the exit of the generated code.
#include "vm/native/compiler.h"

namespace native {

void Compiler::loadInt(const Xbyak::Reg32& r, const Place& p) {
    switch (p.kind) {
    case Place::Imm: mov(r, static_cast<std::uint32_t>(p.value)); break;
    case Place::Gpr:
        if (p.reg != r.getIdx()) mov(r, Xbyak::Reg32(p.reg));
        break;
    case Place::Mem:
        if constexpr (Narrow) movsx(r, intCell(p));
        else mov(r, intCell(p));
        break;
    case Place::Sse: throw Refused{};
    }
}

void Compiler::storeInt(const Place& p, const Xbyak::Reg32& r) {
    switch (p.kind) {
    case Place::Gpr:
        if (p.reg != r.getIdx()) mov(Xbyak::Reg32(p.reg), r);
        break;
    case Place::Mem:
        if constexpr (Narrow) mov(intCell(p), Xbyak::Reg16(r.getIdx()));
        else mov(intCell(p), r);
        break;
    case Place::Imm:
    case Place::Sse: throw Refused{};
    }
}

void Compiler::loadReal(const Xbyak::Xmm& x, const Place& p) {
    switch (p.kind) {
    case Place::Imm: movss(x, ptr[rip + literal(p.value)]); break;
    case Place::Sse:
        if (p.reg != x.getIdx()) movaps(x, Xbyak::Xmm(p.reg));
        break;
    case Place::Mem: movss(x, realCell(p)); break;
    case Place::Gpr: throw Refused{};
    }
}

void Compiler::storeReal(const Place& p, const Xbyak::Xmm& x) {
    switch (p.kind) {
    case Place::Sse:
        if (p.reg != x.getIdx()) movaps(Xbyak::Xmm(p.reg), x);
        break;
    case Place::Mem: movss(realCell(p), x); break;
    case Place::Imm:
    case Place::Gpr: throw Refused{};
    }
}

// An integer operand converted to single precision, as static_cast<float> does.
void Compiler::intAsReal(const Xbyak::Xmm& x, const Place& p) {
    switch (p.kind) {
    case Place::Imm: movss(x, ptr[rip + literal(bitsOfReal(static_cast<float>(p.value)))]); break;
    case Place::Gpr: convert(x, Xbyak::Reg32(p.reg)); break;
    case Place::Mem:
        if constexpr (Narrow) {
            movsx(edx, intCell(p));
            convert(x, edx);
        } else {
            convert(x, intCell(p));
        }
        break;
    case Place::Sse: throw Refused{};
    }
}

// x := the integer i (a register or a cell), with no wait for what x held: cvtsi2ss
// keeps x's other lanes, so x is cleared first; vcvtsi2ss takes them from xmm3, which
// the code never writes.
void Compiler::convert(const Xbyak::Xmm& x, const Xbyak::Operand& i) {
    if (avx_) {
        vcvtsi2ss(x, xmm3, i);
        return;
    }
    xorps(x, x);
    cvtsi2ss(x, i);
}

void Compiler::operandAsReal(const Xbyak::Xmm& x, const Place& p, int typ) {
    if (typ == 0) intAsReal(x, p);
    else loadReal(x, p);
}

void Compiler::moveInt(const Place& to, const Place& from) {
    if (to.kind == Place::Gpr) {
        loadInt(Xbyak::Reg32(to.reg), from);
    } else if (from.kind == Place::Gpr) {
        storeInt(to, Xbyak::Reg32(from.reg));
    } else {
        loadInt(eax, from);
        storeInt(to, eax);
    }
}

void Compiler::moveReal(const Place& to, const Place& from) {
    if (to.kind == Place::Sse) {
        loadReal(Xbyak::Xmm(to.reg), from);
    } else if (from.kind == Place::Sse) {
        storeReal(to, Xbyak::Xmm(from.reg));
    } else {
        loadReal(xmm0, from);
        storeReal(to, xmm0);
    }
}

// Jumps to slow unless lo <= r <= hi (as signed integers).
void Compiler::guardRange(const Xbyak::Reg32& r, std::int64_t lo, std::int64_t hi, const Xbyak::Label& slow) {
    lea(edx, ptr[at(r.cvt64(), -lo)]);
    cmp(edx, static_cast<std::uint32_t>(hi - lo));
    ja(slow);
}

void Compiler::saveCallerSaved() {
    for (int k = CalleeSaved; k < usedGpr_; ++k)
        mov(qword[at(rsp, std::int64_t{8} * (k - CalleeSaved))], Xbyak::Reg64(GprHomes[k]));
    for (int k = 0; k < usedSse_; ++k) movss(dword[at(rsp, 48 + std::int64_t{4} * k)], Xbyak::Xmm(4 + k));
}

void Compiler::restoreCallerSaved() {
    for (int k = CalleeSaved; k < usedGpr_; ++k)
        mov(Xbyak::Reg64(GprHomes[k]), qword[at(rsp, std::int64_t{8} * (k - CalleeSaved))]);
    for (int k = 0; k < usedSse_; ++k) movss(Xbyak::Xmm(4 + k), dword[at(rsp, 48 + std::int64_t{4} * k)]);
}

void Compiler::prologue() {
    for (const Xbyak::Reg64& r : {rbx, rbp, r12, r13, r14, r15}) push(r);
    sub(rsp, FrameSize);
    mov(base_, rdi);
    for (int key = 0; key < MemorySize; ++key) {
        const Place& h = homes_[key][m[key].typ == 0 ? 0 : 1];
        if (h.kind == Place::Gpr) loadInt(Xbyak::Reg32(h.reg), memoryOf(key));
        else if (h.kind == Place::Sse) loadReal(Xbyak::Xmm(h.reg), memoryOf(key));
    }
}

// The cell's offset from &m[0]; z lies near m, or the store is refused.
std::int32_t Compiler::disp(int key) {
    const auto offset = static_cast<std::intptr_t>(addressOf(cellOf(key)) - addressOf(m));
    if (offset < INT32_MIN || offset > INT32_MAX - 8) throw Refused{};
    return static_cast<std::int32_t>(offset);
}

// Every variable held in a register goes back to m.
void Compiler::writeBack() {
    for (int key = 0; key < MemorySize; ++key) {
        const Place& h = homes_[key][m[key].typ == 0 ? 0 : 1];
        if (h.kind == Place::Gpr) storeInt(memoryOf(key), Xbyak::Reg32(h.reg));
        else if (h.kind == Place::Sse) storeReal(memoryOf(key), Xbyak::Xmm(h.reg));
    }
}

void Compiler::leave() {
    L(leave_);
    writeBack();
    add(rsp, FrameSize);
    for (const Xbyak::Reg64& r : {r15, r14, r13, r12, rbp, rbx}) pop(r);
    ret();
}

}  // namespace native
