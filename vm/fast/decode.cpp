// The decoder: from the program image into the pre-decoded operations of vm/fast/fast_ops.h.
// No input, no output, no reporting: a store it cannot prove exact is refused, and the
// plain loop runs it.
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
#include <cstdint>

#include "vm/fast/fast_ops.h"
#include "vm/vm.h"

FastOp ops[FastSize];
int opCount = 0;

namespace {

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
Frame frames[CodeSize];  // at a jump target: the state it is entered with
int label[CodeSize];     // at an entered jump target: its first operation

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
int group = -1;  // the operation that opened the group being decoded

bool sameValue(const CellState& a, const CellState& b) {
    if (a.typ != b.typ) return false;
    if (a.typ == 0) return a.k.cele == b.k.cele;
    return __builtin_bit_cast(std::uint32_t, a.k.real) == __builtin_bit_cast(std::uint32_t, b.k.real);
}

const cislo* constant(const CellState& s) {
    if (poolCount == PoolSize) {
        tooBig = true;
        return &pool[0];
    }
    cislo& c = pool[poolCount++];
    c.typ = s.typ;
    if (s.typ == 0) c.hodn.cele = s.k.cele;
    else c.hodn.real = s.k.real;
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

void pushSlot(std::uint8_t typ) { pushEntry(CellState{typ, false, {}}, &z[depth], true); }

void materialize(int pos) {
    Entry& e = st[pos];
    if (e.synced) return;
    FastOp& o = emit(OpCopy);
    o.dst = &z[pos];
    o.a = e.src;
    o.typ = e.s.typ;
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
    // Where the fast path counts steps (Recoverable): instructions since the last clean
    // point that emitted nothing (a DEL, say) are paid for only by the way that falls
    // through, by an operation of their own.
    if (Recoverable && pendingOrigin >= 0 && pendingOrigin < i) {
        FastOp& o = emit(OpNop);
        o.budget = static_cast<std::int16_t>(i - o.origin);
    }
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
            FastOp& o = emit(branchCode(relationOf(op), types));
            o.a = l.src;
            o.b = r.src;
            return addJump(o, p[i + 1].opd.hodn.cele) ? 1 : -1;
        }
        FastOp& o = emit(OpCompare);
        o.dst = &z[depth];
        o.a = l.src;
        o.b = r.src;
        o.types = static_cast<std::uint8_t>(types);
        o.rel = relationOf(op);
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
            const bool step =
                op != Times && types == 0 && l.src == cell && r.s.known && fitsStep(r.s.k.cele) && nextIs(i + 1, JU);
            if (step) {
                materializeAll();
                FastOp& o = emit(OpStepJump);
                o.dst = cell;
                o.aux = static_cast<std::int16_t>(op == Plus ? r.s.k.cele : negate(r.s.k.cele));
                return addJump(o, p[i + 2].opd.hodn.cele) ? 2 : -1;
            }
            FastOp& o = emit(arithmeticCode(op, types));
            o.dst = cell;
            o.a = l.src;
            o.b = r.src;
            return 1;
        }
    }
    FastOp& o = emit(arithmeticCode(op, types));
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
        if (val.s.known) src = constant(intConst(floorToPlat(static_cast<float>(val.s.k.cele))));
        else if (PELUNK_INT_BITS == 32) code = OpMoveInt;
    } else if (val.s.typ == 0) {
        if (val.s.known) src = constant(realConst(static_cast<float>(val.s.k.cele)));
        else code = OpToReal;
    }
    FastOp& o = emit(code);
    o.dst = cell;
    o.a = src;
    o.typ = cellType(adr);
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

// UNM: a known value is negated in place, any other is negated into its stack cell.
bool decodeNegate() {
    if (depth < 1) return false;
    const Entry& top = st[depth - 1];
    if (top.s.known) {
        const CellState s = top.s.typ == 0 ? intConst(negate(top.s.k.cele)) : realConst(-top.s.k.real);
        --depth;
        pushConst(s);
        return true;
    }
    FastOp& o = emit(top.s.typ == 0 ? OpNegInt : OpNegReal);
    o.dst = &z[depth - 1];
    o.a = top.src;
    const std::uint8_t t = top.s.typ;
    --depth;
    pushSlot(t);
    return true;
}

// The known address on top of the stack, or -1 when the top is no known integer.
bool knownAddress(PlatInt& adr) {
    if (depth < 1 || st[depth - 1].s.typ != 0 || !st[depth - 1].s.known) return false;
    adr = st[depth - 1].s.k.cele;
    return true;
}

// DR: the value is read from the memory cell itself until that cell is written.
bool decodeLoad(bool& live) {
    PlatInt adr = 0;
    if (!knownAddress(adr)) return false;
    if (!validAddress(adr)) {
        emitStop(OpBadAddress);
        live = false;
        return true;
    }
    if (m[adr].typ != 0 && m[adr].typ != 1) return false;
    --depth;
    pushEntry(CellState{cellType(adr), false, {}}, &m[adr], false);
    return true;
}

// WRT 0, 1 or 2: a line end, a number, or the string whose slot is on the stack.
bool decodeWrite(PlatInt opd) {
    if (opd == 0) {
        emit(OpWriteLine);
        return true;
    }
    if (opd == 1) {
        if (depth < 1) return false;
        const Entry top = st[--depth];
        emit(top.s.typ == 0 ? OpWriteInt : OpWriteReal).a = top.src;
        return true;
    }
    PlatInt slot = 0;
    if (opd != 2 || !knownAddress(slot)) return false;
    --depth;
    if (slot >= 0 && slot < StringSlots) emit(OpWriteText).aux = static_cast<std::int16_t>(slot);
    return true;
}

// RD 0 or 1: the kind read must be the type of the variable's cell.
bool decodeRead(PlatInt opd, bool& live) {
    PlatInt adr = 0;
    if (!knownAddress(adr)) return false;
    --depth;
    if (!validAddress(adr)) {
        emitStop(OpBadAddress);
        live = false;
        return true;
    }
    if (opd != m[adr].typ || (opd != 0 && opd != 1)) return false;
    cislo* cell = &m[adr];
    materializeReaders(cell);
    emit(opd == 0 ? OpReadInt : OpReadReal).dst = cell;
    return true;
}

// The jump targets, marked before the walk so that a fusion never swallows one.
bool markTargets() {
    for (int i = 0; i < CodeSize; ++i) {
        const TypInstr typ = p[i].typ;
        if ((typ == IFJ || typ == JU) && p[i].opd.typ == 0) {
            const PlatInt t = p[i].opd.hodn.cele;
            if (t < 0 || t >= CodeSize) return false;
            isTarget[t] = true;
        }
    }
    return true;
}

// Points every jump at the first operation of its target.
bool resolveJumps() {
    for (int f = 0; f < fixupCount; ++f) {
        const Fixup& fx = fixups[f];
        if (!entered[fx.target]) return false;
        ops[fx.op].jump = &ops[label[fx.target]];
    }
    return true;
}

// Decodes instruction i (and, for a fused BOP, those it takes along, advancing i);
// false when the decoder gives up.
bool decodeInstruction(int& i, bool& live) {
    const Instr& in = p[i];
    if (in.typ < TA || in.typ > TCF) return false;
    // The operand is read through the member its typ names: real for TCF alone.
    if (in.opd.typ != (in.typ == TCF ? 1 : 0)) return false;
    const PlatInt opd = in.typ == TCF ? 0 : in.opd.hodn.cele;
    switch (in.typ) {
    case TA:
    case TC: pushConst(intConst(opd)); return true;
    case BOP: {
        const int taken = decodeBinary(i, opd);
        if (taken < 0) return false;
        i += taken;
        if (taken == 2) live = false;  // the step ends with its JU
        return true;
    }
    case UNM: return decodeNegate();
    case DR: return decodeLoad(live);
    case ST: return decodeStore(live);
    case IFJ: {
        if (depth < 1 || st[depth - 1].s.typ != 0) return false;
        const Entry top = st[--depth];
        materializeAll();
        FastOp& o = emit(OpJumpIfZero);
        o.a = top.src;
        return addJump(o, opd);
    }
    case JU:
        materializeAll();
        live = false;
        return addJump(emit(OpJump), opd);
    case WRT: return decodeWrite(opd);
    case RD: return decodeRead(opd, live);
    case STOP: {
        materializeAll();
        FastOp& o = emit(OpStop);
        o.aux = static_cast<std::int16_t>(i);
        o.left = static_cast<std::uint8_t>(depth);
        live = false;
        return true;
    }
    case CP:
        if (depth < 1) return false;
        pushEntry(st[depth - 1].s, st[depth - 1].src, false);
        return true;
    case DEL:
        if (depth < 1) return false;
        --depth;
        return true;
    case TCF: pushConst(realConst(in.opd.hodn.real)); return true;
    }
    return false;
}

bool decode() {
    resetDecoder();
    if (!markTargets()) return false;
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
        if (!live) {  // nothing reaches the slots before the next jump target
            while (i + 1 < CodeSize && !isTarget[i + 1]) ++i;
            continue;
        }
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
        if (!decodeInstruction(i, live)) return false;
        closeInstruction(i);
    }
    if (live || tooBig) return false;  // live: the last slot would fall off the end of the store
    return resolveJumps();
}

}  // namespace

bool FastDecodes() { return decode(); }
