// The template compiler: the decoded operations (vm/fast/fast_ops.h) into x86-64 machine code.
// One emitting function per operation kind, in the order of the operation list, each the
// machine code of the runner's handler (vm/fast/runner.cpp); anything rare goes out of line.
//
// The assembler is Xbyak (Debian's libxbyak-dev): one header, nothing to link and no
// library version to meet at run time; it writes instructions under their manual's names
// (add(eax, ecx)), resolves labels, and emits into a buffer of ours, so the memory and its
// protection stay in vm/native/native.cpp. asmjit would bring a shared library and a
// register-allocating compiler layer that a template compiler does not need.
//
// Values. Every cell an operation touches, a variable m[i] or a stack cell z[i] taken with
// its static type (the decoder proved one per cell and place), has one home for the whole
// run: a general register for an integer, an SSE register for a real, given to the cells
// the operations use most (uses inside loops count more), or else the cell in memory,
// addressed from r15 = &m[0]. The decoder's constants become immediates, or literals after
// the code. A stack cell's integer and real homes may differ: a cell is read only as the
// type last written to it. The run is never handed over to the plain loop, so z need not
// hold what the plain loop holds; the variables are written back to m at every end. An
// operation works on its result's register in place where it can (with AVX, real ones take
// three operands). What a counting loop reads but never changes, an integer variable taken
// as a real or an integer operation of its body, is made once before its test.
//
// Guards. Integer BOP goes through single precision; where operands and exact result lie
// within 2^24 in magnitude (16 bits: where a product does) the integer instruction gives the
// same, so the fast path is the integer instruction behind a range check, and the single-
// precision path (convert, operate, truncate to 64 bits, keep the low bits: floorToPlat for
// a whole number) waits out of line. With a constant operand the checks fold into one range
// of the other. A real result that is NaN goes out of line for the NaN rule. Comparisons of
// 32-bit integers go through single precision too, except in the test of a "for" loop right
// after its step, where the counter and a constant are known to convert exactly. What the
// analysis (analysis.h) proves leaves checks out; where a bound on what is read and made
// proves more, a first version of the code assumes it and leaves for the second, compiled
// for every run, where a check of it fails (vm/native/README.md, "Two versions").
//
// Calls. Output and input call the fast path's helpers (vm/fast/fast_output.h, readCell),
// with the caller-saved homes saved around them. A run-time end returns its NativeEnd to
// RunCompiled, which calls the diagnostic of machine.h: no C++ frame is ever unwound
// through generated code.
#include "vm/native/compiler.h"

namespace native {

std::size_t Compiler::compile() {
    explain_ = flag("PELUNK_NATIVE_EXPLAIN");
    verify_ = flag("PELUNK_NATIVE_VERIFY");
    unsoundFacts.clear();
    avx_ = hasAvx() && !flag("PELUNK_NATIVE_SSE");
    facts_[Guarded] = analyse();
    readBound_ = chooseReadBound();
    chooseHomes();
    planHoisting();
    for (std::vector<Xbyak::Label>& starts : at_) starts.resize(static_cast<std::size_t>(opCount) + 1);  // never moved
    prologue();
    if (readBound_ > 0) {
        if (explain_ && Narrow)
            std::fprintf(stderr, "native while every integer read lies within [-%d, %d]:\n", readBound_, readBound_);
        else if (explain_)
            std::fprintf(stderr,
                         "native while every integer read lies within [-%d, %d] and every one made within [-%d, %d]:\n",
                         readBound_, readBound_, BoundedResults, BoundedResults);
        emitVersion(Bounded);
        if (explain_) std::fprintf(stderr, "native after an integer beyond its bound:\n");
    }
    emitVersion(Guarded);
    leave();
    for (int e = 0; e < EndCount; ++e) {
        if (!ends_[e].used) continue;
        L(ends_[e].label);
        mov(eax, static_cast<std::uint32_t>(-(e + 1)));
        jmp(leave_);
    }
    for (auto& [bits, lit] : literals_) {
        align(4);
        L(lit);
        dd(static_cast<std::uint32_t>(bits));
    }
    if (hasUndefinedLabel()) throw Refused{};
    return getSize();
}

// The processor has AVX and the system saves its registers: asked once, with as few
// cpuid as can be, each of which costs a trip to the host in a virtual machine.
bool Compiler::hasAvx() {
    static const bool avx = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));  // XCR0: SSE and AVX state enabled
        return (low & 6) == 6;
    }();
    return avx;
}

bool Compiler::flag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '1';
}

// One version of the operations with its cold stubs, which jump back into it.
void Compiler::emitVersion(int v) {
    version_ = v;
    leaves_ = !Narrow && v == Bounded;
    std::vector<Xbyak::Label>& starts = at_[v];
    for (int i = 0; i < opCount; ++i) {
        L(starts[static_cast<std::size_t>(i)]);
        current_ = i;
        for (const Converted& c : converted_)
            if (c.before == i) convertBefore(c);
        for (const Hoisted& h : hoisted_)
            if (h.before == i && h.in[v]) hoist(h);
        if (verify_) verifyFacts(i);
        if (!isHoisted(i)) operation(i);
        if (explain_) explainOperation(i);
    }
    current_ = -1;
    L(starts[static_cast<std::size_t>(opCount)]);  // falling off the operations: never emitted so
    jmp(end(EndBadCode));
    for (std::size_t c = 0; c < cold_.size(); ++c) {
        const std::function<void()> stub = std::move(cold_[c]);  // a stub may add more
        stub();
    }
    cold_.clear();
}

// The bound on integer reads under which the most integer guards inside loops are left
// out (a larger bound where two are alike: a check outside loops costs nothing); 0 where
// no bound leaves out more than the facts that hold for every run.
int Compiler::chooseReadBound() {
    // 16 bits: the bound is on reads alone.
    if (Narrow && std::none_of(ops, ops + opCount, [](const FastOp& o) { return o.code == OpReadInt; })) return 0;
    const std::vector<int> depth = loopDepths();
    auto score = [&](const std::vector<OpFacts>& facts, std::int64_t limit) {
        std::int64_t left = 0;
        for (int i = 0; i < opCount; ++i)
            if (depth[static_cast<std::size_t>(i)] > 0)
                left += guardsLeftOut(ops[i], facts[static_cast<std::size_t>(i)], limit) *
                        weightAt(depth[static_cast<std::size_t>(i)]);
        return left;
    };
    std::int64_t best = score(facts_[Guarded], Lim);
    int bound = 0;
    for (const int candidate : ReadBounds) {
        std::vector<OpFacts> facts = analyse(candidate);
        const std::int64_t got = score(facts, Narrow ? Lim : BoundedResults);
        if (got > best) {
            best = got;
            bound = candidate;
            facts_[Bounded] = std::move(facts);
        }
    }
    return bound;
}

// How many of the guards of an integer operation (range guards, a comparison through
// single precision) the facts leave out.
// Limit: what the results are kept within.
int Compiler::guardsLeftOut(const FastOp& o, const OpFacts& f, std::int64_t limit) {
    if (o.code == OpAddII || o.code == OpSubII || o.code == OpMulII)
        return integerExact(operatorOf(o.code), f.a, f.b, double(limit)) ? 1 : 0;
    if (o.code == OpStepJump) return stepGuarded(f.dst, o.aux) ? 0 : 1;
    if (o.code == OpMoveInt) return f.a.small() ? 1 : 0;
    if (isBranch(o.code) && typesOf(o.code) == 0) return f.a.small() || f.b.small() ? 1 : 0;
    return 0;
}

// Loop depth by backward jumps.
std::vector<int> Compiler::loopDepths() {
    std::vector<int> depth(static_cast<std::size_t>(opCount), 0);
    for (int i = 0; i < opCount; ++i) {
        if (!shapeOf(ops[i].code).jumps) continue;
        if (ops[i].jump == nullptr) throw Refused{};
        const int t = static_cast<int>(ops[i].jump - ops);
        if (t < 0 || t >= opCount) throw Refused{};
        if (t > i) continue;  // forward: no loop
        for (int k = t; k <= i; ++k) ++depth[static_cast<std::size_t>(k)];
    }
    return depth;
}

// Where Bounded goes on in Guarded at operation i: its start there, or first a stub that
// puts the result of an operation Bounded hoisted and Guarded did not where Guarded
// reads it, when i is one of its readers.
Xbyak::Label& Compiler::intoGuarded(int i) {
    Xbyak::Label& start = at_[Guarded][static_cast<std::size_t>(i)];
    std::vector<Hoisted> needed;
    for (const Hoisted& h : hoisted_)
        if (h.in[Bounded] && !h.in[Guarded] && i > h.op && i <= h.until) needed.push_back(h);
    if (needed.empty()) return start;
    Xbyak::Label& stub = newLabel();
    cold([this, needed, &stub, &start] {
        L(stub);
        for (const Hoisted& h : needed) moveInt(destination(ops[h.op].dst, 0), Place{Place::Gpr, h.reg, 0, 0});
        jmp(start);
    });
    return stub;
}

// A check the code keeps or leaves out, and why, for PELUNK_NATIVE_EXPLAIN.
void Compiler::note(const char* check, bool kept, const char* reason, std::int64_t limit, const Fact& f) {
    if (!explain_) return;
    char text[96];
    if (limit == Lim) std::snprintf(text, sizeof text, "%s 2^24, left", reason);
    else
        std::snprintf(text, sizeof text, "%s [-%lld, %lld], left", reason, static_cast<long long>(limit),
                      static_cast<long long>(limit));
    note(check, kept, text, f);
}

void Compiler::note(const char* check, bool kept, const char* reason, const Fact& f) {
    if (!explain_) return;
    char text[64];
    describe(text, sizeof text, f);
    notes_ += notes_.empty() ? "" : "; ";
    notes_ += std::string(check) + (kept ? " kept: " : " left out: ") + reason + " " + text;
}

void Compiler::explainOperation(int i) {
    if (notes_.empty()) return;
    std::fprintf(stderr, "native %4d %-10s %s\n", i, shapeOf(ops[i].code).name, notes_.c_str());
    notes_.clear();
}

Xbyak::Label& Compiler::end(NativeEnd e) {
    End& x = ends_[-e - 1];
    x.used = true;
    return x.label;
}

Xbyak::Address Compiler::intCell(const Place& p) {
    if constexpr (Narrow) return word[at(base_, p.disp)];
    else return dword[at(base_, p.disp)];
}

}  // namespace native

std::size_t emitNative(void* buffer, std::size_t size) {
    try {
        native::Compiler c(buffer, size);
        return c.compile();
    } catch (const native::Refused&) {
        return 0;
    } catch (const Xbyak::Error&) {
        return 0;
    }
}
