// Native code under PELUNK_NATIVE_VERIFY=1: before every operation, each cell it reads is
// checked against the fact the analysis proved of it, and the run ends where one fails.
#include "vm/native/compiler.h"

namespace native {

// Before operation i: each cell it reads (a constant needs nothing) lies within its
// fact, or the run ends with EndUnsound naming the operation, the operand and the fact.
void Compiler::verifyFacts(int i) {
    const FastOp& o = ops[i];
    const OpShape& s = shapeOf(o.code);
    const OpFacts& f = known(o);
    const Kind kinds[] = {s.a, s.b, o.code == OpStepJump ? s.dst : Kind::No};
    const cislo* cells[] = {o.a, o.b, o.dst};
    const Fact* facts[] = {&f.a, &f.b, &f.dst};
    static const char* const names[] = {"left operand", "right operand", "counter"};
    for (int k = 0; k < 3; ++k) {
        if (kinds[k] == Kind::No || keyOf(cells[k]) < 0) continue;
        const int typ = typeOf(kinds[k], o);
        char text[64];
        describe(text, sizeof text, *facts[k]);
        unsoundFacts.push_back("operation " + std::to_string(i) + " (" + s.name + ")" +
                               (version_ == Bounded ? " of the bounded version" : "") + ": its " + names[k] +
                               " outside " + text);
        Xbyak::Label& fail = newLabel();
        const int index = static_cast<int>(unsoundFacts.size()) - 1;
        cold([this, &fail, index] {
            L(fail);
            mov(rax, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&unsoundFact)));
            mov(dword[rax], static_cast<std::uint32_t>(index));
            jmp(end(EndUnsound));
        });
        const Place home = place(cells[k], typ);
        if (typ == 0) verifyInt(home, *facts[k], fail);
        else verifyReal(home, *facts[k], fail);
    }
}

void Compiler::verifyInt(const Place& p, const Fact& f, const Xbyak::Label& fail) {
    if (f.empty()) {
        jmp(fail);
        return;
    }
    loadInt(eax, p);
    if (f.lo > IntLowest) {
        cmp(eax, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::ceil(f.lo))));
        jl(fail);
    }
    if (f.hi < IntHighest) {
        cmp(eax, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(f.hi))));
        jg(fail);
    }
}

// Compared as doubles, so that a bound between two singles is taken as it is.
void Compiler::verifyReal(const Place& p, const Fact& f, const Xbyak::Label& fail) {
    loadReal(xmm0, p);
    cvtss2sd(xmm0, xmm0);
    Xbyak::Label& done = newLabel();
    ucomisd(xmm0, xmm0);
    jp(f.nan ? done : fail);
    if (f.empty()) jmp(fail);
    auto against = [&](double bound) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &bound, sizeof bits);
        mov(rax, bits);
        movq(xmm1, rax);
        ucomisd(xmm0, xmm1);
    };
    if (f.lo > -HUGE_VAL) {
        against(f.lo);
        jb(fail);
    }
    if (f.hi < HUGE_VAL) {
        against(f.hi);
        ja(fail);
    }
    L(done);
}

}  // namespace native
