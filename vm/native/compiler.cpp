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
// Calls. Output and input call the fast path's helpers (vm/fast/fast_output.h, nativeRead), with
// the caller-saved homes saved around them. A run-time end returns its NativeEnd to
// RunCompiled, which calls the diagnostic of machine.h: no C++ frame is ever unwound
// through generated code.
#include <cpuid.h>
#include <xbyak/xbyak.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "vm/fast/fast_ops.h"
#include "vm/fast/fast_output.h"
#include "vm/native/analysis.h"
#include "vm/native/native.h"

namespace {

constexpr bool Narrow = PELUNK_INT_BITS == 16;
constexpr std::int64_t Lim = 0x1000000;  // 2^24: every integer up to it converts exactly
// The bounds on integer reads native code may compile a second version for.
constexpr int ReadBounds[] = {0xfffffe, 0x100000, 0x20000, 0x4000, 0x800, 0x100};

bool within24(std::int64_t x) { return x >= -Lim && x <= Lim; }

// The platform int's ends, as the facts give them.
constexpr double IntLowest = Narrow ? -32768.0 : -2147483648.0;
constexpr double IntHighest = Narrow ? 32767.0 : 2147483647.0;

// The compiler gives up on the whole store; the fast path runs it.
struct Refused {};

// Where a value lives.
struct Place {
    enum Kind : std::uint8_t { Imm, Gpr, Sse, Mem } kind;
    int reg;             // Gpr, Sse: the register
    std::int32_t disp;   // Mem: the cell's offset from &m[0]
    std::int32_t value;  // Imm: an integer, or the bits of a real
};

// Cells: m[0..99] are keys 0..99, z[0..99] keys 100..199; each with a home per type.
constexpr int Keys = MemorySize + StackSize;

// Homes, most used first: callee-saved registers, then those a call clobbers.
constexpr int GprHomes[] = {Xbyak::Operand::RBX, Xbyak::Operand::RBP, Xbyak::Operand::R12, Xbyak::Operand::R13,
                            Xbyak::Operand::R14, Xbyak::Operand::RSI, Xbyak::Operand::RDI, Xbyak::Operand::R8,
                            Xbyak::Operand::R9,  Xbyak::Operand::R10, Xbyak::Operand::R11};
constexpr int CalleeSaved = 5;  // the first five above
constexpr int SseHomes = 12;    // xmm4..xmm15; xmm0..xmm3 are scratch
constexpr int FrameSize = 104;  // 6 * 8 saved registers + 12 * 4 saved reals, keeping rsp aligned

// The operands of an operation, with the type each is read or written as.
struct Use {
    const cislo* cell;
    int typ;
};
struct Uses {
    Use list[3];
    int count = 0;
    void add(const cislo* c, int typ) {
        if (c == nullptr) throw Refused{};
        list[count++] = Use{c, typ};
    }
};

// The type an operand field of o is read or written as (0 integer, 1 real), as the
// operation list says; -1 for a field the operation does not use.
int typeOf(Kind kind, const FastOp& o) {
    switch (kind) {
    case Kind::No: return -1;
    case Kind::Int: return 0;
    case Kind::Real: return 1;
    case Kind::Typ: return o.typ;
    case Kind::Left: return o.types >> 1;
    case Kind::Right: return o.types & 1;
    }
    return -1;
}

Uses operandsOf(const FastOp& o) {
    if (o.typ > 1 || o.types > 3) throw Refused{};
    const OpShape& shape = shapeOf(o.code);
    Uses r;
    if (shape.a != Kind::No) r.add(o.a, typeOf(shape.a, o));
    if (shape.b != Kind::No) r.add(o.b, typeOf(shape.b, o));
    if (shape.dst != Kind::No) r.add(o.dst, typeOf(shape.dst, o));
    return r;
}

// A register plus a signed displacement (Xbyak takes it as size_t, modulo 2^64).
Xbyak::RegExp at(const Xbyak::Reg64& r, std::int64_t disp) { return Xbyak::RegExp(r) + static_cast<std::size_t>(disp); }

std::uintptr_t addressOf(const void* c) { return reinterpret_cast<std::uintptr_t>(c); }

// The key of a cell of m or z, or -1 for a constant of the decoder's pool.
int keyOf(const cislo* c) {
    const int key = cellKey(c);
    if (key == -2) throw Refused{};
    return key;
}

const cislo* cellOf(int key) { return key < MemorySize ? &m[key] : &z[key - MemorySize]; }

std::int32_t bitsOfReal(float r) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &r, sizeof bits);
    return bits;
}

class Compiler : public Xbyak::CodeGenerator {
public:
    Compiler(void* buffer, std::size_t size) : CodeGenerator(size, buffer) { setDefaultJmpNEAR(true); }

    std::size_t compile() {
        explain_ = flag("PELUNK_NATIVE_EXPLAIN");
        verify_ = flag("PELUNK_NATIVE_VERIFY");
        unsoundFacts.clear();
        avx_ = hasAvx() && !flag("PELUNK_NATIVE_SSE");
        facts_[Guarded] = analyse();
        readBound_ = chooseReadBound();
        chooseHomes();
        planHoisting();
        for (std::vector<Xbyak::Label>& starts : at_)
            starts.resize(static_cast<std::size_t>(opCount) + 1);  // never moved
        prologue();
        if (readBound_ > 0) {
            if (explain_ && Narrow)
                std::fprintf(stderr, "native while every integer read lies within [-%d, %d]:\n", readBound_,
                             readBound_);
            else if (explain_)
                std::fprintf(
                    stderr,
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

private:
    static constexpr int EndCount = 6;
    // The versions of the code: Guarded holds for every run; Bounded, emitted first where
    // it leaves out more checks, assumes every integer read within [-readBound_, readBound_]
    // and checks that after each read, going on in Guarded right after the read when it
    // fails. Both keep every cell in the same home, so the state at an operation's start
    // is the same in either.
    enum Version { Guarded, Bounded, Versions };

    struct End {
        Xbyak::Label label;
        bool used = false;
    };

    std::vector<Xbyak::Label> at_[Versions];  // the first instruction of each operation
    // The labels of the code inside operations and of its cold stubs. A deque, since it
    // never moves what it holds: stubs (lambdas in cold_) capture references to their
    // labels, which must stay valid while more labels are made.
    std::deque<Xbyak::Label> labels_;
    std::vector<std::function<void()>> cold_;
    std::map<std::int32_t, Xbyak::Label> literals_;
    End ends_[EndCount];
    Xbyak::Label leave_;
    Place homes_[Keys][2]{};
    std::vector<OpFacts> facts_[Versions];  // what the analysis proved before each operation
    int version_ = Guarded;                 // the version being emitted
    bool leaves_ = false;                   // leavesOnGuard() in this version
    int readBound_ = 0;                     // > 0: the bound Bounded assumes
    bool explain_ = false;                  // PELUNK_NATIVE_EXPLAIN=1: each check on stderr
    bool verify_ = false;                   // PELUNK_NATIVE_VERIFY=1: every fact checked as the code runs
    // The processor and its system run AVX, and PELUNK_NATIVE_SSE=1 does not ask for SSE
    // alone: real operations then take three operands (x := y op z, no copy of y first),
    // and a conversion need not clear its register first.
    bool avx_ = false;
    std::string notes_;  // the checks of the operation being emitted
    int usedGpr_ = 0;
    int usedSse_ = 0;
    int current_ = -1;  // the operation being emitted

    // An integer operation of a loop's body whose operands the loop never writes, made
    // once before the loop's test into a register of its own, which the operations of its
    // block that read its result take instead of the result's cell.
    struct Hoisted {
        int op;      // the operation
        int before;  // the loop's test, whose code makes it first
        int reg;     // the register that holds it
        int until;   // the readers of its result: the operations after it up to here
        bool in[2];  // hoisted in this version (where its checks are left out)
    };
    std::vector<Hoisted> hoisted_;

    // An integer variable a loop never writes, converted to single precision before its
    // test into an SSE register of its own, which the operations of the loop that read it
    // as a real take.
    struct Converted {
        int key;     // the variable
        int before;  // the loop's test
        int last;    // the loop's last operation, its step
        int reg;     // the SSE register
    };
    std::vector<Converted> converted_;
    const Xbyak::Reg64 base_ = r15;

    // --- Bookkeeping ---

    // The processor has AVX and the system saves its registers: asked once, with as few
    // cpuid as can be, each of which costs a trip to the host in a virtual machine.
    static bool hasAvx() {
        static const bool avx = [] {
            unsigned a = 0, b = 0, c = 0, d = 0;
            if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
            unsigned low = 0, high = 0;
            __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));  // XCR0: SSE and AVX state enabled
            return (low & 6) == 6;
        }();
        return avx;
    }

    static bool flag(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] == '1';
    }

    const OpFacts& known(const FastOp& o) const { return facts_[version_][static_cast<std::size_t>(&o - ops)]; }

    // One version of the operations with its cold stubs, which jump back into it.
    void emitVersion(int v) {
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
    int chooseReadBound() {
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
    static int guardsLeftOut(const FastOp& o, const OpFacts& f, std::int64_t limit) {
        if (o.code == OpAddII || o.code == OpSubII || o.code == OpMulII)
            return integerExact(operatorOf(o.code), f.a, f.b, double(limit)) ? 1 : 0;
        if (o.code == OpStepJump) return stepGuarded(f.dst, o.aux) ? 0 : 1;
        if (o.code == OpMoveInt) return f.a.small() ? 1 : 0;
        if (isBranch(o.code) && typesOf(o.code) == 0) return f.a.small() || f.b.small() ? 1 : 0;
        return 0;
    }

    // Loop depth by backward jumps.
    static std::vector<int> loopDepths() {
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

    // Each level of loop multiplies a use's weight by 16.
    static std::int64_t weightAt(int depth) { return std::int64_t{1} << (4 * std::min(depth, 8)); }

    // In Bounded (32 bits) a failed check of an integer leaves for Guarded, at the start
    // of the same operation, rather than taking the single-precision road: so the values
    // made in Bounded stay within its bound. Nothing is written before the checks.
    bool leavesOnGuard() const { return leaves_; }
    Xbyak::Label& onInGuarded(const FastOp& o) { return intoGuarded(static_cast<int>(&o - ops)); }

    // Where Bounded goes on in Guarded at operation i: its start there, or first a stub that
    // puts the result of an operation Bounded hoisted and Guarded did not where Guarded
    // reads it, when i is one of its readers.
    Xbyak::Label& intoGuarded(int i) {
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

    // The bound an integer result is kept within: 2^24, or in Bounded a little less.
    std::int64_t resultLimit() const { return leavesOnGuard() ? BoundedResults : Lim; }

    // A check the code keeps or leaves out, and why, for PELUNK_NATIVE_EXPLAIN.
    void note(const char* check, bool kept, const char* reason, std::int64_t limit, const Fact& f) {
        if (!explain_) return;
        char text[96];
        if (limit == Lim) std::snprintf(text, sizeof text, "%s 2^24, left", reason);
        else
            std::snprintf(text, sizeof text, "%s [-%lld, %lld], left", reason, static_cast<long long>(limit),
                          static_cast<long long>(limit));
        note(check, kept, text, f);
    }

    void note(const char* check, bool kept, const char* reason, const Fact& f) {
        if (!explain_) return;
        char text[64];
        describe(text, sizeof text, f);
        notes_ += notes_.empty() ? "" : "; ";
        notes_ += std::string(check) + (kept ? " kept: " : " left out: ") + reason + " " + text;
    }

    void explainOperation(int i) {
        if (notes_.empty()) return;
        std::fprintf(stderr, "native %4d %-10s %s\n", i, shapeOf(ops[i].code).name, notes_.c_str());
        notes_.clear();
    }

    Xbyak::Label& newLabel() { return labels_.emplace_back(); }
    Xbyak::Label& label(const FastOp* target) { return at_[version_][static_cast<std::size_t>(target - ops)]; }
    Xbyak::Label& end(NativeEnd e) {
        End& x = ends_[-e - 1];
        x.used = true;
        return x.label;
    }
    Xbyak::Label& literal(std::int32_t bits) { return literals_[bits]; }
    void cold(std::function<void()> stub) { cold_.push_back(std::move(stub)); }

    // The cells used most, uses inside loops weighing more, get the registers.
    void chooseHomes() {
        const std::vector<int> depth = loopDepths();
        std::int64_t uses[Keys][2] = {};
        for (int i = 0; i < opCount; ++i) {
            const Uses operands = operandsOf(ops[i]);
            const std::int64_t weight = weightAt(depth[static_cast<std::size_t>(i)]);
            for (int k = 0; k < operands.count; ++k) {
                const int key = keyOf(operands.list[k].cell);
                if (key >= 0) uses[key][operands.list[k].typ] += weight;
            }
        }
        for (int key = 0; key < Keys; ++key) homes_[key][0] = homes_[key][1] = memoryOf(key);
        for (int t = 0; t < 2; ++t) {
            std::vector<int> keys;
            for (int key = 0; key < Keys; ++key)
                if (uses[key][t] > 0) keys.push_back(key);
            std::stable_sort(keys.begin(), keys.end(), [&](int a, int b) { return uses[a][t] > uses[b][t]; });
            const int room = t == 0 ? static_cast<int>(std::size(GprHomes)) : SseHomes;
            const int n = std::min(room, static_cast<int>(keys.size()));
            for (int k = 0; k < n; ++k) {
                Place& h = homes_[keys[static_cast<std::size_t>(k)]][t];
                h.kind = t == 0 ? Place::Gpr : Place::Sse;
                h.reg = t == 0 ? GprHomes[k] : 4 + k;
            }
            (t == 0 ? usedGpr_ : usedSse_) = n;
        }
    }

    // The place of an operand read as typ: the register of a hoisted operation's result
    // where the operation being emitted reads that, else as written.
    Place place(const cislo* c, int typ) {
        for (const Hoisted& h : hoisted_)
            if (h.in[version_] && typ == 0 && c == ops[h.op].dst && current_ > h.op && current_ <= h.until)
                return Place{Place::Gpr, h.reg, 0, 0};
        return destination(c, typ);
    }

    // The place of an operand read as typ by an operation that takes it as a real: the
    // register of its conversion where the innermost loop around made one (typ becomes 1).
    Place realRead(const cislo* c, int& typ) {
        const Converted* found = nullptr;
        for (const Converted& conv : converted_)
            if (typ == 0 && c == &m[conv.key] && current_ > conv.before && current_ <= conv.last &&
                (found == nullptr || conv.before > found->before))
                found = &conv;
        if (found == nullptr) return place(c, typ);
        typ = 1;
        return Place{Place::Sse, found->reg, 0, 0};
    }

    // The place of an operand written as typ: its home, or a constant's value.
    Place destination(const cislo* c, int typ) {
        if (c == nullptr) throw Refused{};
        const int key = keyOf(c);
        if (key >= 0) {
            if (key < MemorySize && m[key].typ != typ) throw Refused{};
            return homes_[key][typ];
        }
        if (c->typ != typ) throw Refused{};
        return Place{Place::Imm, 0, 0, typ == 0 ? std::int32_t{c->hodn.cele} : bitsOfReal(c->hodn.real)};
    }

    Xbyak::Address intCell(const Place& p) {
        if constexpr (Narrow) return word[at(base_, p.disp)];
        else return dword[at(base_, p.disp)];
    }
    Xbyak::Address realCell(const Place& p) { return dword[at(base_, p.disp)]; }

    // --- Loop-invariant integers ---

    // Hoists, in each version, the integer operations of a counting loop that need no
    // check there, lie where each pass runs them (the body's first operations,
    // before any jump or jump target), read only constants and variables the loop never
    // writes, and make a stack cell that only the rest of their block reads: each such cell
    // is written in the block before every read of it anywhere, so nothing outside the
    // block can see that the cell itself no longer holds the result. Jumps from outside the
    // loop go only to its test, whose code makes the hoisted values first.
    void planHoisting() {
        std::vector<bool> target(static_cast<std::size_t>(opCount) + 1, false);
        for (int i = 0; i < opCount; ++i)
            if (shapeOf(ops[i].code).jumps) target[static_cast<std::size_t>(ops[i].jump - ops)] = true;
        int free = usedGpr_;
        for (int s = 0; s < opCount && free < static_cast<int>(std::size(GprHomes)); ++s) {
            const FastOp& step = ops[s];
            if (step.code != OpStepJump || !isBranch(step.jump->code)) continue;
            const int t = static_cast<int>(step.jump - ops);
            if (t >= s || enteredFromOutside(t, s)) continue;
            planConversions(t, s);
            for (int j = t + 1; j < s && (j == t + 1 || !target[static_cast<std::size_t>(j)]) &&
                                free < static_cast<int>(std::size(GprHomes));
                 ++j) {
                if (shapeOf(ops[j].code).jumps) break;
                const int until = readersEnd(j, target);
                if (!invariant(ops[j], t, s) || !blockLocal(ops[j].dst, target)) continue;
                // Where the first version leaves for the second inside the loop, the value must
                // be there already: the second hoists only what the first does.
                const bool bounded = readBound_ > 0 && unchecked(ops[j], Bounded);
                const bool guarded = unchecked(ops[j], Guarded) && (readBound_ == 0 || bounded);
                if (bounded || guarded) hoisted_.push_back(Hoisted{j, t, GprHomes[free++], until, {guarded, bounded}});
            }
        }
        usedGpr_ = free;  // saved around calls as homes are
    }

    // The integer variables the loop ops[t..s] reads as reals (converting them) and never
    // writes, while SSE registers are free. Both versions convert them alike.
    void planConversions(int t, int s) {
        for (int i = t + 1; i < s && usedSse_ < SseHomes; ++i) {
            const FastOp& o = ops[i];
            const OpShape& shape = shapeOf(o.code);
            const bool real = isArithmetic(o.code) ? shape.dst == Kind::Real || typesOf(o.code) != 0
                              : isBranch(o.code)   ? typesOf(o.code) != 0
                                                   : o.code == OpToReal;
            if (!real) continue;
            for (const auto& [cell, kind] : {std::pair{o.a, shape.a}, std::pair{o.b, shape.b}}) {
                const int key = kind == Kind::No || typeOf(kind, o) != 0 ? -1 : keyOf(cell);
                if (key < 0 || key >= MemorySize || convertedIn(key, t)) continue;
                bool written = false;
                for (int k = t; k <= s && !written; ++k) written = writes(ops[k], cell);
                if (!written) converted_.push_back(Converted{key, t, s, 4 + usedSse_++});
            }
        }
    }

    bool convertedIn(int key, int t) const {
        return std::any_of(converted_.begin(), converted_.end(),
                           [key, t](const Converted& c) { return c.key == key && c.before == t; });
    }

    // No jump from outside ops[t..s] lands inside it but at t.
    static bool enteredFromOutside(int t, int s) {
        for (int i = 0; i < opCount; ++i) {
            if (!shapeOf(ops[i].code).jumps || (i >= t && i <= s)) continue;
            const int to = static_cast<int>(ops[i].jump - ops);
            if (to > t && to <= s) return true;
        }
        return false;
    }

    // An integer operation with its operands constants or variables that no operation of
    // ops[t..s] writes, its result a stack cell.
    static bool invariant(const FastOp& o, int t, int s) {
        if (o.code != OpAddII && o.code != OpSubII && o.code != OpMulII) return false;
        if (keyOf(o.dst) < MemorySize) return false;
        for (const cislo* c : {o.a, o.b}) {
            if (keyOf(c) >= MemorySize) return false;
            for (int i = t; i <= s; ++i)
                if (writes(ops[i], c)) return false;
        }
        return true;
    }

    // The integer operation needs no check in version v.
    bool unchecked(const FastOp& o, int v) const {
        const OpFacts& f = facts_[v][static_cast<std::size_t>(&o - ops)];
        const std::int64_t limit = !Narrow && v == Bounded ? BoundedResults : Lim;
        return integerExact(operatorOf(o.code), f.a, f.b, double(limit));
    }

    // The last operation that may read what ops[j] writes: before the cell is written
    // again or the block ends (no read beyond, the cell being block-local).
    static int readersEnd(int j, const std::vector<bool>& target) {
        const cislo* c = ops[j].dst;
        int k = j + 1;
        for (; k < opCount && !target[static_cast<std::size_t>(k)]; ++k) {
            if (writes(ops[k], c)) return reads(ops[k], c) ? k : k - 1;
            if (shapeOf(ops[k].code).jumps) return k;
        }
        return k - 1;
    }

    // Every read of the integer cell c, anywhere, follows a write of it in the same block.
    static bool blockLocal(const cislo* c, const std::vector<bool>& target) {
        bool written = false;
        for (int k = 0; k < opCount; ++k) {
            if (target[static_cast<std::size_t>(k)]) written = false;
            if (reads(ops[k], c) && !written) return false;
            if (writes(ops[k], c)) written = true;
            if (shapeOf(ops[k].code).jumps) written = false;
        }
        return true;
    }

    // The operation reads or writes the cell c as an integer.
    static bool reads(const FastOp& o, const cislo* c) {
        const OpShape& shape = shapeOf(o.code);
        return (shape.a != Kind::No && o.a == c && typeOf(shape.a, o) == 0) ||
               (shape.b != Kind::No && o.b == c && typeOf(shape.b, o) == 0) || (o.code == OpStepJump && o.dst == c);
    }
    static bool writes(const FastOp& o, const cislo* c) {
        const OpShape& shape = shapeOf(o.code);
        return shape.dst != Kind::No && o.dst == c;
    }

    bool isHoisted(int i) const {
        return std::any_of(hoisted_.begin(), hoisted_.end(),
                           [this, i](const Hoisted& h) { return h.op == i && h.in[version_]; });
    }

    void convertBefore(const Converted& c) {
        intAsReal(Xbyak::Xmm(c.reg), destination(&m[c.key], 0));
        if (explain_)
            std::fprintf(stderr, "native %4d %-10s variable %d converted once before the loop\n", c.before,
                         shapeOf(ops[c.before].code).name, c.key);
    }

    // The hoisted operation, into its register.
    void hoist(const Hoisted& h) {
        const FastOp& o = ops[h.op];
        const auto op = static_cast<Operator>(operatorOf(o.code));
        const Place out{Place::Gpr, h.reg, 0, 0};
        Xbyak::Label& unused = newLabel();  // no check can fail
        fastInt(op, place(o.a, 0), place(o.b, 0), out, unused, true, known(o), resultLimit());
        L(unused);
        if (explain_) {
            char text[64];
            std::snprintf(text, sizeof text, "hoisted before the loop at %d", h.before);
            notes_ += notes_.empty() ? "" : "; ";
            notes_ += text;
            std::fprintf(stderr, "native %4d %-10s %s\n", h.op, shapeOf(o.code).name, notes_.c_str());
            notes_.clear();
        }
    }

    // --- Verifying the facts (PELUNK_NATIVE_VERIFY=1) ---

    // Before operation i: each cell it reads (a constant needs nothing) lies within its
    // fact, or the run ends with EndUnsound naming the operation, the operand and the fact.
    void verifyFacts(int i) {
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

    void verifyInt(const Place& p, const Fact& f, const Xbyak::Label& fail) {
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
    void verifyReal(const Place& p, const Fact& f, const Xbyak::Label& fail) {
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

    // --- Moving values ---

    void loadInt(const Xbyak::Reg32& r, const Place& p) {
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

    void storeInt(const Place& p, const Xbyak::Reg32& r) {
        switch (p.kind) {
        case Place::Gpr:
            if (p.reg != r.getIdx()) mov(Xbyak::Reg32(p.reg), r);
            break;
        case Place::Mem:
            if constexpr (Narrow) mov(intCell(p), Xbyak::Reg16(r.getIdx()));
            else mov(intCell(p), r);
            break;
        default: throw Refused{};
        }
    }

    void loadReal(const Xbyak::Xmm& x, const Place& p) {
        switch (p.kind) {
        case Place::Imm: movss(x, ptr[rip + literal(p.value)]); break;
        case Place::Sse:
            if (p.reg != x.getIdx()) movaps(x, Xbyak::Xmm(p.reg));
            break;
        case Place::Mem: movss(x, realCell(p)); break;
        case Place::Gpr: throw Refused{};
        }
    }

    void storeReal(const Place& p, const Xbyak::Xmm& x) {
        switch (p.kind) {
        case Place::Sse:
            if (p.reg != x.getIdx()) movaps(Xbyak::Xmm(p.reg), x);
            break;
        case Place::Mem: movss(realCell(p), x); break;
        default: throw Refused{};
        }
    }

    // An integer operand converted to single precision, as static_cast<float> does.
    void intAsReal(const Xbyak::Xmm& x, const Place& p) {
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
    void convert(const Xbyak::Xmm& x, const Xbyak::Operand& i) {
        if (avx_) {
            vcvtsi2ss(x, xmm3, i);
            return;
        }
        xorps(x, x);
        cvtsi2ss(x, i);
    }

    void operandAsReal(const Xbyak::Xmm& x, const Place& p, int typ) {
        if (typ == 0) intAsReal(x, p);
        else loadReal(x, p);
    }

    void moveInt(const Place& to, const Place& from) {
        if (to.kind == Place::Gpr) {
            loadInt(Xbyak::Reg32(to.reg), from);
        } else if (from.kind == Place::Gpr) {
            storeInt(to, Xbyak::Reg32(from.reg));
        } else {
            loadInt(eax, from);
            storeInt(to, eax);
        }
    }

    void moveReal(const Place& to, const Place& from) {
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
    void guardRange(const Xbyak::Reg32& r, std::int64_t lo, std::int64_t hi, const Xbyak::Label& slow) {
        lea(edx, ptr[at(r.cvt64(), -lo)]);
        cmp(edx, static_cast<std::uint32_t>(hi - lo));
        ja(slow);
    }

    // --- Calls ---

    void saveCallerSaved() {
        for (int k = CalleeSaved; k < usedGpr_; ++k)
            mov(qword[at(rsp, std::int64_t{8} * (k - CalleeSaved))], Xbyak::Reg64(GprHomes[k]));
        for (int k = 0; k < usedSse_; ++k) movss(dword[at(rsp, 48 + std::int64_t{4} * k)], Xbyak::Xmm(4 + k));
    }

    void restoreCallerSaved() {
        for (int k = CalleeSaved; k < usedGpr_; ++k)
            mov(Xbyak::Reg64(GprHomes[k]), qword[at(rsp, std::int64_t{8} * (k - CalleeSaved))]);
        for (int k = 0; k < usedSse_; ++k) movss(Xbyak::Xmm(4 + k), dword[at(rsp, 48 + std::int64_t{4} * k)]);
    }

    template <class F>
    void callHelper(F* fn) {
        mov(rax, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(fn)));
        call(rax);
    }

    // --- Entry and exit ---

    void prologue() {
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
    static std::int32_t disp(int key) {
        const auto offset = static_cast<std::intptr_t>(addressOf(cellOf(key)) - addressOf(m));
        if (offset < INT32_MIN || offset > INT32_MAX - 8) throw Refused{};
        return static_cast<std::int32_t>(offset);
    }

    static Place memoryOf(int key) { return Place{Place::Mem, 0, disp(key), 0}; }

    // Every variable held in a register goes back to m.
    void writeBack() {
        for (int key = 0; key < MemorySize; ++key) {
            const Place& h = homes_[key][m[key].typ == 0 ? 0 : 1];
            if (h.kind == Place::Gpr) storeInt(memoryOf(key), Xbyak::Reg32(h.reg));
            else if (h.kind == Place::Sse) storeReal(memoryOf(key), Xbyak::Xmm(h.reg));
        }
    }

    void leave() {
        L(leave_);
        writeBack();
        add(rsp, FrameSize);
        for (const Xbyak::Reg64& r : {r15, r14, r13, r12, rbp, rbx}) pop(r);
        ret();
    }

    // --- One operation ---

    // Every operation in the order of the list (vm/fast/fast_ops.h); with no default, a new
    // operation nobody emits for is a -Wswitch warning here.
    void operation(int i) {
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
        case OpDivRR: return arithReal(o);
        case OpJEqII:
        case OpJEqIR:
        case OpJEqRI:
        case OpJEqRR:
        case OpJNeII:
        case OpJNeIR:
        case OpJNeRI:
        case OpJNeRR:
        case OpJLtII:
        case OpJLtIR:
        case OpJLtRI:
        case OpJLtRR:
        case OpJGtII:
        case OpJGtIR:
        case OpJGtRI:
        case OpJGtRR:
        case OpJLeII:
        case OpJLeIR:
        case OpJLeRI:
        case OpJLeRR:
        case OpJGeII:
        case OpJGeIR:
        case OpJGeRI:
        case OpJGeRR: return jumpUnless(o);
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
        case OpNop: return;
        case FastCodeCount: break;
        }
        throw Refused{};  // not an operation
    }

    // Copy: a cell of either type, unchanged.
    void copy(const FastOp& o) {
        if (o.typ == 0) moveInt(destination(o.dst, 0), place(o.a, 0));
        else moveReal(destination(o.dst, 1), place(o.a, 1));
    }

    // MoveInt: an integer into an integer variable passes through single precision.
    void moveIntOp(const FastOp& o) {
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

    // ToReal: an integer into a real variable.
    void toReal(const FastOp& o) {
        const Place d = destination(o.dst, 1);
        const Xbyak::Xmm x = d.kind == Place::Sse ? Xbyak::Xmm(d.reg) : xmm0;
        int typ = 0;
        const Place a = realRead(o.a, typ);
        operandAsReal(x, a, typ);
        storeReal(d, x);
    }

    void negInt(const FastOp& o) {
        loadInt(eax, place(o.a, 0));
        neg(eax);  // -MinInt stays MinInt
        if constexpr (Narrow) movsx(eax, ax);
        storeInt(destination(o.dst, 0), eax);
    }

    void negReal(const FastOp& o) {
        const Place d = destination(o.dst, 1);
        const Xbyak::Xmm x = d.kind == Place::Sse ? Xbyak::Xmm(d.reg) : xmm0;
        movss(xmm1, ptr[rip + literal(bitsOfReal(-0.0f))]);
        loadReal(x, place(o.a, 1));
        xorps(x, xmm1);  // the sign bit alone, of a NaN too
        storeReal(d, x);
    }

    // --- Arithmetic ---

    // AddII, SubII, MulII: addInt, subInt, mulInt of the runner. The integer instruction
    // where it gives what single precision gives, else the single-precision road out of line.
    void arithInt(const FastOp& o) {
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
    void viaSingle(Operator op, const Place& l, const Place& r) {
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

    // What fastInt made: no integer path (single precision alone), an integer path that
    // needs no check, or one behind checks that jump to the slow road.
    enum class Fast { None, Unguarded, Guarded };

    // The operand in a general register: its home, or scratch loaded with it.
    Xbyak::Reg32 inRegister(const Place& p, const Xbyak::Reg32& scratch) {
        if (p.kind == Place::Gpr) return Xbyak::Reg32(p.reg);
        loadInt(scratch, p);
        return scratch;
    }

    // out := x + delta
    void addConstant(const Xbyak::Reg32& out, const Xbyak::Reg32& x, std::int64_t delta) {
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
    Fast fastInt(Operator op, Place l, Place r, const Place& d, const Xbyak::Label& slow, bool proven, const OpFacts& k,
                 std::int64_t limit) {
        if (l.kind == Place::Imm && r.kind != Place::Imm && op != Minus) std::swap(l, r);
        const Xbyak::Reg32 out = d.kind == Place::Gpr ? Xbyak::Reg32(d.reg) : eax;
        Fast kind = Fast::None;
        if (r.kind == Place::Imm) kind = byConstant(op, l, r.value, out, slow, proven, limit);
        else if (l.kind == Place::Imm) kind = constantMinus(l.value, r, out, slow, proven, limit);
        else kind = byRegisters(op, l, r, out, slow, proven, k.a.small(), k.b.small(), limit);
        if (kind != Fast::None && d.kind != Place::Gpr) storeInt(d, out);
        return kind;
    }

    // out := l op c, for Plus, Minus, Times.
    Fast byConstant(Operator op, const Place& l, std::int64_t c, const Xbyak::Reg32& out, const Xbyak::Label& slow,
                    bool proven, std::int64_t limit) {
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
    Fast constantMinus(std::int64_t c, const Place& r, const Xbyak::Reg32& out, const Xbyak::Label& slow, bool proven,
                       std::int64_t limit) {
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
    Fast byRegisters(Operator op, const Place& l, const Place& r, const Xbyak::Reg32& out, const Xbyak::Label& slow,
                     bool proven, bool smallL, bool smallR, std::int64_t limit) {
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

    // The real BOPs (and every Div): in single precision, the NaN rule after it. Where the
    // rule cannot change the result and the result has a register, the operation works on
    // that register in place: x op= y, with the operands of + and * swapped where the right
    // one already lives there. Swapping changes nothing then: with the left no NaN, a NaN
    // result is the right operand's or the processor's own, whichever operand comes first.
    void arithReal(const FastOp& o) {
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

    // The bits of a real that is a NaN.
    static bool isNaN(std::int32_t bits) { return (static_cast<std::uint32_t>(bits) & 0x7fffffffu) > 0x7f800000u; }

    // The operand is a real held in SSE register reg.
    static bool isRegister(const Place& p, int typ, int reg) {
        return typ == 1 && p.kind == Place::Sse && p.reg == reg;
    }

    // emit(y) with y, of type typ, as a real operand where it lives: its register, its
    // cell, its literal, or converted into xmm1 (an integer).
    template <class Emit>
    void asRealOperand(const Place& y, int typ, Emit emit) {
        if (typ == 0) {
            intAsReal(xmm1, y);
            return emit(xmm1);
        }
        switch (y.kind) {
        case Place::Sse: return emit(Xbyak::Xmm(y.reg));
        case Place::Mem: return emit(realCell(y));
        case Place::Imm: return emit(ptr[rip + literal(y.value)]);
        case Place::Gpr: throw Refused{};
        }
    }

    // x := x op y, y of type typ.
    void realOp(Operator op, const Xbyak::Xmm& x, const Place& y, int typ) {
        asRealOperand(y, typ, [&](const Xbyak::Operand& operand) { realOp(op, x, operand); });
    }

    // x := l op y, in AVX's three operands.
    void realOp(Operator op, const Xbyak::Xmm& x, const Xbyak::Xmm& l, const Xbyak::Operand& y) {
        switch (op) {
        case Plus: return vaddss(x, l, y);
        case Minus: return vsubss(x, l, y);
        case Times: return vmulss(x, l, y);
        default: return vdivss(x, l, y);
        }
    }

    void realOp(Operator op, const Xbyak::Xmm& x, const Xbyak::Operand& y) {
        switch (op) {
        case Plus: return addss(x, y);
        case Minus: return subss(x, y);
        case Times: return mulss(x, y);
        default: return divss(x, y);
        }
    }

    // "deleni nulou" when the divisor is zero (a real: either zero).
    void divisorCheck(const Place& r, int tb) {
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

    // --- Comparisons and jumps ---

    // The side converts exactly and lies below 2^24 in magnitude: a constant, the cell
    // `exact`, or one the analysis proved to.
    static bool converts(const cislo* c, const Place& p, const cislo* exact, const Fact& f) {
        return c == exact || (p.kind == Place::Imm && p.value > -Lim && p.value < Lim) || (f.lo > -Lim && f.hi < Lim);
    }

    // a rel b is b mirrored(rel) a.
    static Relation mirrored(Relation rel) {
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
    void branch(const FastOp& o, Relation rel, int t, bool holds, const Xbyak::Label& to,
                const cislo* exact = nullptr) {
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
    void jumpOnFlags(Relation rel, bool holds, const Xbyak::Label& to) {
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
    void realBranch(Relation rel, const Place& a, int ta, const Place& b, int tb, bool holds, const Xbyak::Label& to) {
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

    // JxxYY: the comparison fused with its IFJ, which jumps when it fails.
    void jumpUnless(const FastOp& o) { branch(o, relationOfBranch(o.code), typesOf(o.code), false, label(o.jump)); }

    // Compare: the comparison's 0 or 1 in an integer cell.
    void compare(const FastOp& o) {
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
    void stepJump(const FastOp& o) {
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
    static bool stepGuarded(const Fact& counter, std::int64_t k) {
        if (Narrow) return false;
        return counter.lo < double(std::max(-Lim, 1 - Lim - k)) || counter.hi > double(std::min(Lim, Lim - 1 - k));
    }

    void jump(const FastOp& o) { jmp(label(o.jump)); }

    void jumpIfZero(const FastOp& o) {
        const Place a = place(o.a, 0);
        if (a.kind == Place::Imm) {
            if (a.value == 0) jmp(label(o.jump));
            return;
        }
        if (a.kind == Place::Gpr) test(Xbyak::Reg32(a.reg), Xbyak::Reg32(a.reg));
        else cmp(intCell(a), 0);
        jz(label(o.jump));
    }

    void writeInt(const FastOp& o) {
        saveCallerSaved();
        loadInt(edi, place(o.a, 0));
        callHelper(&outInt);
        restoreCallerSaved();
    }

    void writeReal(const FastOp& o) {
        saveCallerSaved();
        loadReal(xmm0, place(o.a, 1));
        callHelper(&outReal);
        restoreCallerSaved();
    }

    void writeText(const FastOp& o) {
        if (o.aux < 0 || o.aux >= StringSlots) throw Refused{};
        const std::string& text = string[o.aux];  // unchanged while the code runs
        saveCallerSaved();
        mov(rdi, static_cast<std::uint64_t>(addressOf(text.c_str())));
        mov(rsi, static_cast<std::uint64_t>(text.size()));
        callHelper(&outText);
        restoreCallerSaved();
    }

    void writeLine() {
        saveCallerSaved();
        callHelper(&outLineEnd);
        restoreCallerSaved();
    }

    // ReadInt, ReadReal: nativeRead on the variable's cell, which holds its value first,
    // since a number that cannot be read leaves it as it was.
    void read(const FastOp& o, int typ) {
        const int key = keyOf(o.dst);
        if (key < 0 || key >= MemorySize) throw Refused{};
        const Place h = destination(o.dst, typ);
        const Place cellPlace = memoryOf(key);
        if (h.kind == Place::Gpr) storeInt(cellPlace, Xbyak::Reg32(h.reg));
        else if (h.kind == Place::Sse) storeReal(cellPlace, Xbyak::Xmm(h.reg));
        saveCallerSaved();
        lea(rdi, ptr[at(base_, cellPlace.disp)]);
        mov(esi, static_cast<std::uint32_t>(typ));
        callHelper(&nativeRead);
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
    void stop(const FastOp& o, int i) {
        if (o.left != 0) throw Refused{};
        mov(eax, static_cast<std::uint32_t>(i));
        jmp(leave_);
    }

    // Overflow, BadAddress, TypeClash: the run-time end the decoder found on the way.
    void endRun(NativeEnd e) { jmp(end(e)); }
};

}  // namespace

std::size_t emitNative(void* buffer, std::size_t size) {
    try {
        Compiler c(buffer, size);
        return c.compile();
    } catch (const Refused&) {
        return 0;
    } catch (const Xbyak::Error&) {
        return 0;
    }
}
