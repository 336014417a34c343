// The pre-decoded interpreter: the decoder from the code store into fused operations, and
// the loop that runs them.
//
// The decoder walks the store once in index order, keeping for every stack position its
// static type and where its value can be read: a stack cell, a memory cell or a constant.
// Pushes of addresses and constants, loads, copies and drops emit nothing; they only change
// these descriptions. An operation is emitted where a value is consumed: an arithmetic
// operation writes its result to a stack cell or, fused with the store that follows, to the
// variable itself; a comparison fused with the IFJ after it is one conditional jump; the step
// of a "for" loop together with its JU is one operation. Before a jump, at a jump target and
// before a memory cell is written, the values still only described are copied into their
// stack cells, so at every jump target the stack z holds exactly what the plain loop holds.
//
// What the decoder proves, or else it gives up and the plain loop runs the store: every
// instruction reached has one stack depth and one type per cell whichever way it is
// reached; loads, stores and reads have constant addresses; the operands are those the
// translator emits. The stack limit is then a property of an instruction: one reached with
// 100 cells on the stack becomes the overflow diagnostic, and no other check is needed.
#include "vm/fast.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "driver/driver.h"
#include "translator/translator.h"
#include "vm/fast_output.h"
#include "vm/vm.h"

namespace {

// The operations. Arithmetic and conditional jumps come in one variant per operand types,
// II, IR, RI, RR (I integer, R real; left operand first).
#define FAST_OPS(X)                                                                                 \
    X(Copy) X(MoveInt) X(ToReal) X(NegInt) X(NegReal)                                               \
    X(AddII) X(AddIR) X(AddRI) X(AddRR) X(SubII) X(SubIR) X(SubRI) X(SubRR)                         \
    X(MulII) X(MulIR) X(MulRI) X(MulRR) X(DivII) X(DivIR) X(DivRI) X(DivRR)                         \
    X(JEqII) X(JEqIR) X(JEqRI) X(JEqRR) X(JNeII) X(JNeIR) X(JNeRI) X(JNeRR)                         \
    X(JLtII) X(JLtIR) X(JLtRI) X(JLtRR) X(JGtII) X(JGtIR) X(JGtRI) X(JGtRR)                         \
    X(JLeII) X(JLeIR) X(JLeRI) X(JLeRR) X(JGeII) X(JGeIR) X(JGeRI) X(JGeRR)                         \
    X(Compare) X(StepJump) X(Jump) X(JumpIfZero)                                                    \
    X(WriteInt) X(WriteReal) X(WriteText) X(WriteLine) X(ReadInt) X(ReadReal)                       \
    X(Stop) X(Overflow) X(BadAddress) X(TypeClash) X(Nop)

#define FAST_OP_ENUM(name) Op##name,
enum FastCode : std::uint8_t { FAST_OPS(FAST_OP_ENUM) FastCodeCount };
#undef FAST_OP_ENUM

struct FastOp {
    const void* label;       // the handler, under computed goto
    cislo* dst;              // the cell written
    const cislo* a;          // the operands read, left first
    const cislo* b;
    const FastOp* jump;      // the target of a jump
    FastCode code;
    std::uint8_t typ;        // Compare: operand types (left * 2 + right); Stop: the depth
    std::int16_t aux;        // Compare: the operator; WriteText: the string slot;
                             // StepJump: the step; Stop: the index of the STOP
    std::int16_t depth;      // cells on the stack when the group below starts
    std::int16_t origin;     // the first instruction of the group this operation opens, or -1
    std::int16_t budget;     // instructions that group can execute (fuzz build)
};

// Every instruction emits at most one operation and every described value is copied to
// its cell at most once, so twice the store (and the final STOP) is enough.
constexpr int FastSize = 2 * CodeSize + 2;
FastOp ops[FastSize];
int opCount = 0;
bool tooBig = false;  // the pool or the operations ran out: the decode is given up

// Constants: the operands of TA, TC and TCF and the values folded from them.
constexpr int PoolSize = 2 * CodeSize;
cislo pool[PoolSize];
int poolCount = 0;

// What the decoder knows of a stack position whichever way it is reached.
struct CellState {
    std::uint8_t typ;  // 0 integer, 1 real
    bool known;        // its value is the constant k
    cslo k;
};

// A stack position while a straight stretch of code is decoded.
struct Entry {
    CellState s;
    const cislo* src;  // where an operation reads the value
    bool synced;       // z at this position holds it (value and typ)
};

struct Frame {
    int depth;
    CellState cells[StackSize];
};

bool isTarget[CodeSize];
bool hasFrame[CodeSize];  // a state arrived by a jump, or the label was entered
bool entered[CodeSize];
Frame frames[CodeSize];   // at a jump target: the state it is entered with
int label[CodeSize];      // at an entered jump target: its first operation

struct Fixup {
    int op;
    int target;
};
Fixup fixups[FastSize];
int fixupCount = 0;

Entry st[StackSize + 1];
int depth = 0;
int pendingOrigin = -1;  // a clean point whose group has no operation yet
int pendingDepth = 0;
int group = -1;          // the operation that opened the group being decoded

bool sameValue(const CellState& a, const CellState& b) {
    if (a.typ != b.typ) return false;
    if (a.typ == 0) return a.k.cele == b.k.cele;
    return std::bit_cast<std::uint32_t>(a.k.real) == std::bit_cast<std::uint32_t>(b.k.real);
}

const cislo* constant(const CellState& s) {
    if (poolCount == PoolSize) {
        tooBig = true;
        return &pool[0];
    }
    cislo& c = pool[poolCount++];
    c.typ = s.typ;
    if (s.typ == 0)
        c.hodn.cele = s.k.cele;
    else
        c.hodn.real = s.k.real;
    return &c;
}

CellState intConst(PlatInt i) {
    CellState s{0, true, {}};
    s.k.cele = i;
    return s;
}

CellState realConst(float r) {
    CellState s{1, true, {}};
    s.k.real = r;
    return s;
}

FastOp& emit(FastCode code) {
    if (opCount == FastSize) {  // cannot happen (see FastSize); the decode is given up
        tooBig = true;
        opCount = FastSize - 1;
    }
    FastOp& o = ops[opCount++];
    o = FastOp{};
    o.code = code;
    o.origin = -1;
    if (pendingOrigin >= 0) {
        o.origin = static_cast<std::int16_t>(pendingOrigin);
        o.depth = static_cast<std::int16_t>(pendingDepth);
        pendingOrigin = -1;
        group = opCount - 1;
    }
    return o;
}

void pushEntry(const CellState& s, const cislo* src, bool synced) { st[depth++] = Entry{s, src, synced}; }

void pushConst(const CellState& s) { pushEntry(s, constant(s), false); }

void pushSlot(std::uint8_t typ) {
    pushEntry(CellState{typ, false, {}}, &z[depth], true);
}

void materialize(int pos) {
    Entry& e = st[pos];
    if (e.synced) return;
    FastOp& o = emit(OpCopy);
    o.dst = &z[pos];
    o.a = e.src;
    e.synced = true;
    if (!e.s.known) e.src = &z[pos];  // a constant goes on being read from the pool
}

void materializeAll() {
    for (int pos = 0; pos < depth; ++pos) materialize(pos);
}

// Before the memory cell is written: the values still read from it are copied out.
void materializeReaders(const cislo* cell) {
    for (int pos = 0; pos < depth; ++pos)
        if (st[pos].src == cell) materialize(pos);
}

bool allSynced() {
    for (int pos = 0; pos < depth; ++pos)
        if (!st[pos].synced) return false;
    return true;
}

// The state the stack has now flows along a jump to target. A forward jump merges it into
// the state the target will be entered with (a constant stays known only if it is the same
// on every way in); a backward jump must agree with the state its target was decoded with.
bool flowTo(int target) {
    Frame& f = frames[target];
    if (entered[target]) {
        if (f.depth != depth) return false;
        for (int pos = 0; pos < depth; ++pos) {
            const CellState& want = f.cells[pos];
            if (want.typ != st[pos].s.typ) return false;
            if (want.known && !(st[pos].s.known && sameValue(want, st[pos].s))) return false;
        }
        return true;
    }
    if (!hasFrame[target]) {
        hasFrame[target] = true;
        f.depth = depth;
        for (int pos = 0; pos < depth; ++pos) f.cells[pos] = st[pos].s;
        return true;
    }
    if (f.depth != depth) return false;
    for (int pos = 0; pos < depth; ++pos) {
        CellState& have = f.cells[pos];
        if (have.typ != st[pos].s.typ) return false;
        if (have.known && !(st[pos].s.known && sameValue(have, st[pos].s))) have.known = false;
    }
    return true;
}

bool addJump(FastOp& o, PlatInt target) {
    if (target < 0 || target >= CodeSize) return false;
    fixups[fixupCount++] = Fixup{static_cast<int>(&o - ops), target};
    return flowTo(target);
}

// Enters a jump target: the stack is what every way in agrees on, all of it in z.
void enterLabel(int i) {
#ifdef PELUNK_RECOVERABLE
    // Instructions since the last clean point that emitted nothing (a DEL, say) are paid
    // for only by the way that falls through: by an operation of their own.
    if (pendingOrigin >= 0 && pendingOrigin < i) {
        FastOp& o = emit(OpNop);
        o.budget = static_cast<std::int16_t>(i - o.origin);
    }
#endif
    const Frame& f = frames[i];
    depth = f.depth;
    for (int pos = 0; pos < depth; ++pos) {
        const CellState& s = f.cells[pos];
        st[pos] = Entry{s, s.known ? constant(s) : &z[pos], true};
    }
    entered[i] = true;
    label[i] = opCount;
    pendingOrigin = i;  // a jump lands here, so a group starts here
    pendingDepth = depth;
}

std::uint8_t cellType(PlatInt adr) { return m[adr].typ == 0 ? 0 : 1; }

bool validAddress(PlatInt adr) { return adr >= 0 && adr < MemorySize; }

FastCode arithmetic(PlatInt op, int types) {
    static constexpr FastCode table[4][4] = {
        {OpAddII, OpAddIR, OpAddRI, OpAddRR},
        {OpSubII, OpSubIR, OpSubRI, OpSubRR},
        {OpMulII, OpMulIR, OpMulRI, OpMulRR},
        {OpDivII, OpDivIR, OpDivRI, OpDivRR},
    };
    return table[op][types];
}

FastCode jumpUnless(PlatInt op, int types) {
    static constexpr FastCode table[6][4] = {
        {OpJEqII, OpJEqIR, OpJEqRI, OpJEqRR}, {OpJNeII, OpJNeIR, OpJNeRI, OpJNeRR},
        {OpJLtII, OpJLtIR, OpJLtRI, OpJLtRR}, {OpJGtII, OpJGtIR, OpJGtRI, OpJGtRR},
        {OpJLeII, OpJLeIR, OpJLeRI, OpJLeRR}, {OpJGeII, OpJGeIR, OpJGeRI, OpJGeRR},
    };
    return table[op - Eq][types];
}

bool nextIs(int i, TypInstr typ) { return i + 1 < CodeSize && p[i + 1].typ == typ && !isTarget[i + 1]; }

// A run-time diagnostic reached at instruction i: the path ends there.
void emitStop(FastCode code) { emit(code); }

// A step is kept in 16 bits and negated for Minus: x - k and x + (-k) round alike.
bool fitsStep(PlatInt k) { return bitsOf(k) + 32767u <= 65534u; }

// BOP at instruction i; may take the IFJ, ST or ST JU after it along. Returns the number
// of further instructions it took, or -1 when the decoder gives up.
int decodeBinary(int i, PlatInt op) {
    if (depth < 2 || op < Plus || op > GreaterOrEq) return -1;
    const Entry l = st[depth - 2];
    const Entry r = st[depth - 1];
    const int types = l.s.typ * 2 + r.s.typ;
    depth -= 2;
    if (op >= Eq) {
        if (nextIs(i, IFJ)) {
            materializeAll();
            FastOp& o = emit(jumpUnless(op, types));
            o.a = l.src;
            o.b = r.src;
            return addJump(o, p[i + 1].opd.hodn.cele) ? 1 : -1;
        }
        FastOp& o = emit(OpCompare);
        o.dst = &z[depth];
        o.a = l.src;
        o.b = r.src;
        o.typ = static_cast<std::uint8_t>(types);
        o.aux = static_cast<std::int16_t>(op);
        pushSlot(0);
        return 0;
    }
    const std::uint8_t result = op != Divide && types == 0 ? std::uint8_t{0} : std::uint8_t{1};
    // Fused with the store after it when the result goes into its variable unchanged.
    if (nextIs(i, ST) && depth >= 1 && st[depth - 1].s.typ == 0 && st[depth - 1].s.known) {
        const PlatInt adr = st[depth - 1].s.k.cele;
        if (validAddress(adr) && (m[adr].typ == 0 || m[adr].typ == 1) && cellType(adr) == result) {
            --depth;
            cislo* cell = &m[adr];
            materializeReaders(cell);
            // i := i + k; JU H: the step of a "for" loop
            const bool step = op != Times && types == 0 && l.src == cell && r.s.known && fitsStep(r.s.k.cele) &&
                              nextIs(i + 1, JU);
            if (step) {
                materializeAll();
                FastOp& o = emit(OpStepJump);
                o.dst = cell;
                o.aux = static_cast<std::int16_t>(op == Plus ? r.s.k.cele : negate(r.s.k.cele));
                return addJump(o, p[i + 2].opd.hodn.cele) ? 2 : -1;
            }
            FastOp& o = emit(arithmetic(op, types));
            o.dst = cell;
            o.a = l.src;
            o.b = r.src;
            return 1;
        }
    }
    FastOp& o = emit(arithmetic(op, types));
    o.dst = &z[depth];
    o.a = l.src;
    o.b = r.src;
    pushSlot(result);
    return 0;
}

// ST at instruction i. Returns false when the decoder gives up; clears live at a diagnostic.
bool decodeStore(bool& live) {
    if (depth < 2) return false;
    const Entry val = st[depth - 1];
    const Entry adrEntry = st[depth - 2];
    if (adrEntry.s.typ != 0 || !adrEntry.s.known) return false;
    depth -= 2;
    const PlatInt adr = adrEntry.s.k.cele;
    if (!validAddress(adr)) {
        emitStop(OpBadAddress);
        live = false;
        return true;
    }
    if (m[adr].typ != 0 && m[adr].typ != 1) return false;
    cislo* cell = &m[adr];
    if (cellType(adr) == 0 && val.s.typ != 0) {
        emitStop(OpTypeClash);
        live = false;
        return true;
    }
    materializeReaders(cell);
    FastCode code = OpCopy;
    const cislo* src = val.src;
    if (cellType(adr) == 0) {
        // The integer goes through single precision on its way in.
        if (val.s.known)
            src = constant(intConst(floorToPlat(static_cast<float>(val.s.k.cele))));
        else if (PELUNK_INT_BITS == 32)
            code = OpMoveInt;
    } else if (val.s.typ == 0) {
        if (val.s.known)
            src = constant(realConst(static_cast<float>(val.s.k.cele)));
        else
            code = OpToReal;
    }
    FastOp& o = emit(code);
    o.dst = cell;
    o.a = src;
    return true;
}

// Instruction i (the last one an operation took along) is decoded: the group it belongs to
// runs at least up to it.
void closeInstruction(int i) {
    if (group >= 0 && (pendingOrigin < 0 || pendingOrigin > i))
        ops[group].budget = static_cast<std::int16_t>(i + 1 - ops[group].origin);
}

void resetDecoder() {
    opCount = 0;
    poolCount = 0;
    tooBig = false;
    fixupCount = 0;
    depth = 0;
    pendingOrigin = 0;
    pendingDepth = 0;
    group = -1;
    for (int i = 0; i < CodeSize; ++i) {
        isTarget[i] = false;
        hasFrame[i] = false;
        entered[i] = false;
    }
}

bool decode() {
    resetDecoder();
    for (int i = 0; i < CodeSize; ++i) {
        const TypInstr typ = p[i].typ;
        if ((typ == IFJ || typ == JU) && p[i].opd.typ == 0) {
            const PlatInt t = p[i].opd.hodn.cele;
            if (t < 0 || t >= CodeSize) return false;
            isTarget[t] = true;
        }
    }
    bool live = true;  // the instruction before falls through to this one
    for (int i = 0; i < CodeSize; ++i) {
        if (isTarget[i]) {
            if (live) {
                materializeAll();
                closeInstruction(i - 1);  // a group the copies opened ends here
                if (!flowTo(i)) return false;
            }
            live = hasFrame[i];
            if (live) enterLabel(i);
        }
        if (!live) continue;
        if (pendingOrigin < 0 && allSynced()) {
            pendingOrigin = i;
            pendingDepth = depth;
        }
        if (depth >= StackSize) {  // the stack holds 100 cells before this instruction
            emitStop(OpOverflow);
            closeInstruction(i);
            live = false;
            continue;
        }
        const Instr& in = p[i];
        // The operand is read through the member its typ names: real for TCF alone.
        if (in.opd.typ != (in.typ == TCF ? 1 : 0)) return false;
        const PlatInt opd = in.typ == TCF ? 0 : in.opd.hodn.cele;
        switch (in.typ) {
        case TA:
        case TC: pushConst(intConst(opd)); break;
        case TCF: pushConst(realConst(in.opd.hodn.real)); break;
        case BOP: {
            const int taken = decodeBinary(i, opd);
            if (taken < 0) return false;
            i += taken;
            if (taken == 2) live = false;  // the step ends with its JU
            break;
        }
        case UNM: {
            if (depth < 1) return false;
            const Entry& top = st[depth - 1];
            if (top.s.known) {
                const CellState s = top.s.typ == 0 ? intConst(negate(top.s.k.cele)) : realConst(-top.s.k.real);
                --depth;
                pushConst(s);
            } else {
                FastOp& o = emit(top.s.typ == 0 ? OpNegInt : OpNegReal);
                o.dst = &z[depth - 1];
                o.a = top.src;
                const std::uint8_t t = top.s.typ;
                --depth;
                pushSlot(t);
            }
            break;
        }
        case DR: {
            if (depth < 1 || st[depth - 1].s.typ != 0 || !st[depth - 1].s.known) return false;
            const PlatInt adr = st[depth - 1].s.k.cele;
            if (!validAddress(adr)) {
                emitStop(OpBadAddress);
                live = false;
                break;
            }
            if (m[adr].typ != 0 && m[adr].typ != 1) return false;
            --depth;
            pushEntry(CellState{cellType(adr), false, {}}, &m[adr], false);
            break;
        }
        case ST:
            if (!decodeStore(live)) return false;
            break;
        case IFJ: {
            if (depth < 1 || st[depth - 1].s.typ != 0) return false;
            const Entry top = st[--depth];
            materializeAll();
            FastOp& o = emit(OpJumpIfZero);
            o.a = top.src;
            if (!addJump(o, opd)) return false;
            break;
        }
        case JU: {
            materializeAll();
            if (!addJump(emit(OpJump), opd)) return false;
            live = false;
            break;
        }
        case WRT:
            if (opd == 0) {
                emit(OpWriteLine);
            } else if (opd == 1) {
                if (depth < 1) return false;
                const Entry top = st[--depth];
                emit(top.s.typ == 0 ? OpWriteInt : OpWriteReal).a = top.src;
            } else if (opd == 2) {
                if (depth < 1 || st[depth - 1].s.typ != 0 || !st[depth - 1].s.known) return false;
                const PlatInt slot = st[--depth].s.k.cele;
                if (slot >= 0 && slot < StringSlots) emit(OpWriteText).aux = static_cast<std::int16_t>(slot);
            } else {
                return false;
            }
            break;
        case RD: {
            if (depth < 1 || st[depth - 1].s.typ != 0 || !st[depth - 1].s.known) return false;
            const PlatInt adr = st[--depth].s.k.cele;
            if (!validAddress(adr)) {
                emitStop(OpBadAddress);
                live = false;
                break;
            }
            if (opd != m[adr].typ || (opd != 0 && opd != 1)) return false;
            cislo* cell = &m[adr];
            materializeReaders(cell);
            emit(opd == 0 ? OpReadInt : OpReadReal).dst = cell;
            break;
        }
        case STOP:
            materializeAll();
            {
                FastOp& o = emit(OpStop);
                o.aux = static_cast<std::int16_t>(i);
                o.typ = static_cast<std::uint8_t>(depth);
            }
            live = false;
            break;
        case CP:
            if (depth < 1) return false;
            pushEntry(st[depth - 1].s, st[depth - 1].src, false);
            break;
        case DEL:
            if (depth < 1) return false;
            --depth;
            break;
        default: return false;
        }
        closeInstruction(i);
    }
    if (live || tooBig) return false;  // live: the last slot would fall off the end of the store
    for (int f = 0; f < fixupCount; ++f) {
        const Fixup& fx = fixups[f];
        if (!entered[fx.target]) return false;
        ops[fx.op].jump = &ops[label[fx.target]];
    }
    return true;
}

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

[[noreturn]] void fail(const char* message) {
    flushOut();
    chyba(message, 0);
}

// A comparison whose result stays on the stack (the translator always jumps on it).
void compare(const FastOp& o) {
    const float left = (o.typ & 2) != 0 ? asR(o.a) : asI(o.a);
    const float right = (o.typ & 1) != 0 ? asR(o.b) : asI(o.b);
    bool holds = false;
    switch (o.aux) {
    case Eq: holds = left == right; break;
    case NotEq: holds = left != right; break;
    case Less: holds = left < right; break;
    case Greater: holds = left > right; break;
    case LessOrEq: holds = left <= right; break;
    default: holds = left >= right; break;
    }
    setInt(o.dst, static_cast<PlatInt>(holds));
}

// A number that cannot be read leaves the variable as it was. Whatever was written so far
// reaches stdout first, as it would have through printf.
void readInt(cislo* c) {
    flushOut();
    int i = 0;
    if (std::scanf("%d", &i) == 1) c->hodn.cele = wrap(static_cast<std::uint32_t>(i));
}

void readReal(cislo* c) {
    flushOut();
    float r = 0.0f;
    if (std::scanf("%f", &r) == 1) c->hodn.real = r;
}

void writeText(PlatInt slot) {
    const char* text = string[slot].c_str();
    outText(text, std::char_traits<char>::length(text));
}

#ifdef PELUNK_RECOVERABLE
// The fuzz build counts instructions as the plain loop does: a group is paid for as a
// whole when it starts; when the budget cannot pay for all of it, the plain loop takes
// over at the group's first instruction, where the stack z is exactly the plain loop's.
bool payGroup(const FastOp* o) {
    if (o->origin < 0) return true;
    if (RunBudget < o->budget) {
        flushOut();
        v = static_cast<PlatInt>(o->depth - 1);
        ResumePlain(o->origin);
        return false;
    }
    RunBudget -= o->budget;
    return true;
}
#define PAY_GROUP() \
    if (!payGroup(op)) return
#else
#define PAY_GROUP()
#endif

#if defined(__GNUC__) && !defined(PELUNK_FAST_SWITCH)
#define PELUNK_COMPUTED_GOTO 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define HANDLER(name) L##name:
#define DISPATCH()       \
    do {                 \
        PAY_GROUP();     \
        goto* op->label; \
    } while (0)
#define NEXT()      \
    do {            \
        ++op;       \
        DISPATCH(); \
    } while (0)
#define JUMP_TO(t)  \
    do {            \
        op = (t);   \
        DISPATCH(); \
    } while (0)
#else
// The switch: every handler ends in a continue of the loop around it.
#define PELUNK_COMPUTED_GOTO 0
#define HANDLER(name) case Op##name:
#define NEXT() \
    {          \
        ++op;  \
        continue; \
    }
#define JUMP_TO(t) \
    {              \
        op = (t);  \
        continue;  \
    }
#endif

#define ARITH_INT(name, fn)                                          \
    HANDLER(name) {                                                  \
        setInt(op->dst, fn(op->a->hodn.cele, op->b->hodn.cele));     \
        NEXT();                                                      \
    }
#define ARITH_REAL(name, LA, LB, rel)                                \
    HANDLER(name) {                                                  \
        const float x = LA(op->a);                                   \
        const float y = LB(op->b);                                   \
        setReal(op->dst, nanRule(x rel y, x));                                 \
        NEXT();                                                      \
    }
#define DIVIDE(name, LA, LB)                                         \
    HANDLER(name) {                                                  \
        const float x = LA(op->a);                                   \
        const float y = LB(op->b);                                   \
        if (y == 0.0f) fail("deleni nulou");                         \
        setReal(op->dst, nanRule(x / y, x));                                  \
        NEXT();                                                      \
    }
#define JUMP_UNLESS(name, LA, LB, rel)                               \
    HANDLER(name) {                                                  \
        if (!(LA(op->a) rel LB(op->b))) JUMP_TO(op->jump);           \
        NEXT();                                                      \
    }
#define JUMP_UNLESS_ALL(stem, rel)            \
    JUMP_UNLESS(J##stem##II, asI, asI, rel)   \
    JUMP_UNLESS(J##stem##IR, asI, asR, rel)   \
    JUMP_UNLESS(J##stem##RI, asR, asI, rel)   \
    JUMP_UNLESS(J##stem##RR, asR, asR, rel)

void execute() {
    const FastOp* op = ops;
#if PELUNK_COMPUTED_GOTO
#define FAST_OP_LABEL(name) &&L##name,
    static const void* const labels[] = {FAST_OPS(FAST_OP_LABEL)};
#undef FAST_OP_LABEL
    static_assert(std::size(labels) == FastCodeCount, "one handler per operation");
    for (int o = 0; o < opCount; ++o) ops[o].label = labels[ops[o].code];
    DISPATCH();
#else
    for (;;) {
        PAY_GROUP();
        switch (op->code) {
#endif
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
        outChar('\n');
        NEXT();
    }
    HANDLER(ReadInt) {
        readInt(op->dst);
        NEXT();
    }
    HANDLER(ReadReal) {
        readReal(op->dst);
        NEXT();
    }
    HANDLER(Stop) {
        flushOut();
        v = static_cast<PlatInt>(op->typ - 1);
        ic = static_cast<PlatInt>(op->aux + 1);
        return;
    }
    HANDLER(Overflow) { fail("Preteceni zasobniku"); }
    HANDLER(BadAddress) { fail("Prilis mnoho promenych"); }
    HANDLER(TypeClash) { fail("Nekompatibita typu"); }
    HANDLER(Nop) { NEXT(); }
#if !PELUNK_COMPUTED_GOTO
        case FastCodeCount: return;  // not an operation: never emitted
        }
    }
#endif
}

#if PELUNK_COMPUTED_GOTO
#pragma GCC diagnostic pop
#endif

}  // namespace

bool FastDecodes() { return decode(); }

bool RunFast() {
    if (!FastDecodes()) return false;
    execute();
    return true;
}
