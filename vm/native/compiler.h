// The template compiler of native code (compiler.cpp tells how it works): the class and
// the helpers its parts share, one file per part (homes, hoisting, the frame and calls,
// the integer, real and branch emitters, the checks of PELUNK_NATIVE_VERIFY).
#pragma once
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

namespace native {

inline constexpr bool Narrow = PELUNK_INT_BITS == 16;
inline constexpr std::int64_t Lim = 0x1000000;  // 2^24: every integer up to it converts exactly
// The bounds on integer reads native code may compile a second version for.
inline constexpr int ReadBounds[] = {0xfffffe, 0x100000, 0x20000, 0x4000, 0x800, 0x100};

inline bool within24(std::int64_t x) { return x >= -Lim && x <= Lim; }

// The platform int's ends, as the facts give them.
inline constexpr double IntLowest = Narrow ? -32768.0 : -2147483648.0;
inline constexpr double IntHighest = Narrow ? 32767.0 : 2147483647.0;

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
inline constexpr int Keys = MemorySize + StackSize;

// Homes, most used first: callee-saved registers, then those a call clobbers.
inline constexpr int GprHomes[] = {Xbyak::Operand::RBX, Xbyak::Operand::RBP, Xbyak::Operand::R12, Xbyak::Operand::R13,
                                   Xbyak::Operand::R14, Xbyak::Operand::RSI, Xbyak::Operand::RDI, Xbyak::Operand::R8,
                                   Xbyak::Operand::R9,  Xbyak::Operand::R10, Xbyak::Operand::R11};
inline constexpr int CalleeSaved = 5;  // the first five above
inline constexpr int SseHomes = 12;    // xmm4..xmm15; xmm0..xmm3 are scratch
inline constexpr int FrameSize = 104;  // 6 * 8 saved registers + 12 * 4 saved reals, keeping rsp aligned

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

inline Uses operandsOf(const FastOp& o) {
    if (o.typ > 1 || o.types > 3) throw Refused{};
    const OpShape& shape = shapeOf(o.code);
    Uses r;
    if (shape.a != Kind::No) r.add(o.a, typeOf(shape.a, o));
    if (shape.b != Kind::No) r.add(o.b, typeOf(shape.b, o));
    if (shape.dst != Kind::No) r.add(o.dst, typeOf(shape.dst, o));
    return r;
}

// A register plus a signed displacement (Xbyak takes it as size_t, modulo 2^64).
inline Xbyak::RegExp at(const Xbyak::Reg64& r, std::int64_t disp) {
    return Xbyak::RegExp(r) + static_cast<std::size_t>(disp);
}

inline std::uintptr_t addressOf(const void* c) { return reinterpret_cast<std::uintptr_t>(c); }

// The key of a cell of m or z, or -1 for a constant of the decoder's pool.
inline int keyOf(const cislo* c) {
    const int key = cellKey(c);
    if (key == ForeignKey) throw Refused{};
    return key;
}

inline const cislo* cellOf(int key) { return key < MemorySize ? &m[key] : &z[key - MemorySize]; }

inline std::int32_t bitsOfReal(float r) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &r, sizeof bits);
    return bits;
}

class Compiler : public Xbyak::CodeGenerator {
public:
    Compiler(void* buffer, std::size_t size) : CodeGenerator(size, buffer) { setDefaultJmpNEAR(true); }

    std::size_t compile();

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

    static bool hasAvx();

    static bool flag(const char* name);

    const OpFacts& known(const FastOp& o) const { return facts_[version_][static_cast<std::size_t>(&o - ops)]; }

    void emitVersion(int v);

    int chooseReadBound();

    static int guardsLeftOut(const FastOp& o, const OpFacts& f, std::int64_t limit);

    static std::vector<int> loopDepths();

    // Each level of loop multiplies a use's weight by 16.
    static std::int64_t weightAt(int depth) { return std::int64_t{1} << (4 * std::min(depth, 8)); }

    // In Bounded (32 bits) a failed check of an integer leaves for Guarded, at the start
    // of the same operation, rather than taking the single-precision road: so the values
    // made in Bounded stay within its bound. Nothing is written before the checks.
    bool leavesOnGuard() const { return leaves_; }
    Xbyak::Label& onInGuarded(const FastOp& o) { return intoGuarded(static_cast<int>(&o - ops)); }

    Xbyak::Label& intoGuarded(int i);

    // The bound an integer result is kept within: 2^24, or in Bounded a little less.
    std::int64_t resultLimit() const { return leavesOnGuard() ? BoundedResults : Lim; }

    void note(const char* check, bool kept, const char* reason, std::int64_t limit, const Fact& f);

    void note(const char* check, bool kept, const char* reason, const Fact& f);

    void explainOperation(int i);

    Xbyak::Label& newLabel() { return labels_.emplace_back(); }
    Xbyak::Label& label(const FastOp* target) { return at_[version_][static_cast<std::size_t>(target - ops)]; }
    Xbyak::Label& end(NativeEnd e);
    Xbyak::Label& literal(std::int32_t bits) { return literals_[bits]; }
    void cold(std::function<void()> stub) { cold_.push_back(std::move(stub)); }

    void chooseHomes();

    Place place(const cislo* c, int typ);

    Place realRead(const cislo* c, int& typ);

    Place destination(const cislo* c, int typ);

    Xbyak::Address intCell(const Place& p);
    Xbyak::Address realCell(const Place& p) { return dword[at(base_, p.disp)]; }

    // --- Loop-invariant integers ---

    void planHoisting();

    void planConversions(int t, int s);

    bool convertedIn(int key, int t) const;

    static bool enteredFromOutside(int t, int s);

    static bool invariant(const FastOp& o, int t, int s);

    bool unchecked(const FastOp& o, int v) const;

    static int readersEnd(int j, const std::vector<bool>& target);

    static bool blockLocal(const cislo* c, const std::vector<bool>& target);

    static bool reads(const FastOp& o, const cislo* c);
    static bool writes(const FastOp& o, const cislo* c);

    bool isHoisted(int i) const;

    void convertBefore(const Converted& c);

    void hoist(const Hoisted& h);

    // --- Verifying the facts (PELUNK_NATIVE_VERIFY=1) ---

    void verifyFacts(int i);

    void verifyInt(const Place& p, const Fact& f, const Xbyak::Label& fail);

    void verifyReal(const Place& p, const Fact& f, const Xbyak::Label& fail);

    // --- Moving values ---

    void loadInt(const Xbyak::Reg32& r, const Place& p);

    void storeInt(const Place& p, const Xbyak::Reg32& r);

    void loadReal(const Xbyak::Xmm& x, const Place& p);

    void storeReal(const Place& p, const Xbyak::Xmm& x);

    void intAsReal(const Xbyak::Xmm& x, const Place& p);

    void convert(const Xbyak::Xmm& x, const Xbyak::Operand& i);

    void operandAsReal(const Xbyak::Xmm& x, const Place& p, int typ);

    void moveInt(const Place& to, const Place& from);

    void moveReal(const Place& to, const Place& from);

    void guardRange(const Xbyak::Reg32& r, std::int64_t lo, std::int64_t hi, const Xbyak::Label& slow);

    // --- Calls ---

    void saveCallerSaved();

    void restoreCallerSaved();

    template <class F>
    void callHelper(F* fn) {
        mov(rax, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(fn)));
        call(rax);
    }

    // --- Entry and exit ---

    void prologue();

    static std::int32_t disp(int key);

    static Place memoryOf(int key) { return Place{Place::Mem, 0, disp(key), 0}; }

    void writeBack();

    void leave();

    // --- One operation ---

    void operation(int i);

    void copy(const FastOp& o);

    void moveIntOp(const FastOp& o);

    void toReal(const FastOp& o);

    void negInt(const FastOp& o);

    void negReal(const FastOp& o);

    // --- Arithmetic ---

    void arithInt(const FastOp& o);

    void viaSingle(Operator op, const Place& l, const Place& r);

    // What fastInt made: no integer path (single precision alone), an integer path that
    // needs no check, or one behind checks that jump to the slow road.
    enum class Fast { None, Unguarded, Guarded };

    Xbyak::Reg32 inRegister(const Place& p, const Xbyak::Reg32& scratch);

    void addConstant(const Xbyak::Reg32& out, const Xbyak::Reg32& x, std::int64_t delta);

    Fast fastInt(Operator op, Place l, Place r, const Place& d, const Xbyak::Label& slow, bool proven, const OpFacts& k,
                 std::int64_t limit);

    Fast byConstant(Operator op, const Place& l, std::int64_t c, const Xbyak::Reg32& out, const Xbyak::Label& slow,
                    bool proven, std::int64_t limit);

    Fast constantMinus(std::int64_t c, const Place& r, const Xbyak::Reg32& out, const Xbyak::Label& slow, bool proven,
                       std::int64_t limit);

    Fast byRegisters(Operator op, const Place& l, const Place& r, const Xbyak::Reg32& out, const Xbyak::Label& slow,
                     bool proven, bool smallL, bool smallR, std::int64_t limit);

    void arithReal(const FastOp& o);

    // The bits of a real that is a NaN.
    static bool isNaN(std::int32_t bits) { return (static_cast<std::uint32_t>(bits) & 0x7fffffffu) > 0x7f800000u; }

    static bool isRegister(const Place& p, int typ, int reg);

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

    void realOp(Operator op, const Xbyak::Xmm& x, const Place& y, int typ);

    void realOp(Operator op, const Xbyak::Xmm& x, const Xbyak::Xmm& l, const Xbyak::Operand& y);

    void realOp(Operator op, const Xbyak::Xmm& x, const Xbyak::Operand& y);

    void divisorCheck(const Place& r, int tb);

    // --- Comparisons and jumps ---

    static bool converts(const cislo* c, const Place& p, const cislo* exact, const Fact& f);

    static Relation mirrored(Relation rel);

    void branch(const FastOp& o, Relation rel, int t, bool holds, const Xbyak::Label& to, const cislo* exact = nullptr);

    void jumpOnFlags(Relation rel, bool holds, const Xbyak::Label& to);

    void realBranch(Relation rel, const Place& a, int ta, const Place& b, int tb, bool holds, const Xbyak::Label& to);

    // JxxYY: the comparison fused with its IFJ, which jumps when it fails.
    void jumpUnless(const FastOp& o) { branch(o, relationOfBranch(o.code), typesOf(o.code), false, label(o.jump)); }

    void compare(const FastOp& o);

    void stepJump(const FastOp& o);

    static bool stepGuarded(const Fact& counter, std::int64_t k);

    void jump(const FastOp& o) { jmp(label(o.jump)); }

    void jumpIfZero(const FastOp& o);

    void writeInt(const FastOp& o);

    void writeReal(const FastOp& o);

    void writeText(const FastOp& o);

    void writeLine();

    void read(const FastOp& o, int typ);

    void stop(const FastOp& o, int i);

    // Overflow, BadAddress, TypeClash: the run-time end the decoder found on the way.
    void endRun(NativeEnd e) { jmp(end(e)); }
};

}  // namespace native
