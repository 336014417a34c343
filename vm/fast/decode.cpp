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
#include <memory>
#include <vector>

#include "vm/fast/fast_ops.h"
#include "vm/vm.h"

FastOp ops[FastSize];
int opCount = 0;

namespace {

// Constants: the operands of TA, TC and TCF and the values folded from them, read by the
// operations for as long as they run.
constexpr int PoolSize = 2 * CodeSize;
cislo pool[PoolSize];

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

// The state a jump target is entered with: what every way in agrees on so far.
struct Frame {
    int depth = 0;
    CellState cells[StackSize]{};  // [0, depth) hold it
};

// What the decoder knows of one instruction of the store.
struct Slot {
    bool isTarget = false;  // a jump lands here
    bool entered = false;   // the label was entered: its state is fixed
    int frame = -1;         // a state arrived by a jump, or by falling through: its frame
    int label = 0;          // once entered: its first operation
};

struct Fixup {
    int op;
    int target;
};

bool sameValue(const CellState& a, const CellState& b) {
    if (a.typ != b.typ) return false;
    if (a.typ == 0) return a.k.cele == b.k.cele;
    return __builtin_bit_cast(std::uint32_t, a.k.real) == __builtin_bit_cast(std::uint32_t, b.k.real);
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

std::uint8_t cellType(PlatInt adr) { return m[adr].typ == 0 ? 0 : 1; }

bool validAddress(PlatInt adr) { return adr >= 0 && adr < MemorySize; }

// A step is kept in 16 bits and negated for Minus: x - k and x + (-k) round alike.
bool fitsStep(PlatInt k) { return bitsOf(k) + 32767u <= 65534u; }

// The operand types of a binary operation, left * 2 + right.
int typesOf(const Entry& l, const Entry& r) { return l.s.typ * 2 + r.s.typ; }

// One decode of one store, made fresh for each program: nothing of the program before is
// left in it. It fills ops, opCount and the pool.
class Decoder {
public:
    bool run();

private:
    bool markTargets();
    bool decodeInstruction(int& i, bool& live);
    int decodeBinary(int i, PlatInt op);
    bool fuseBranch(int i, PlatInt op, const Entry& l, const Entry& r);
    cislo* storedInto(int i, std::uint8_t result);
    bool fuseStep(int i, PlatInt op, const Entry& r, cislo* cell);
    void fuseStore(PlatInt op, const Entry& l, const Entry& r, cislo* cell);
    bool decodeStore(bool& live);
    bool decodeNegate();
    bool knownAddress(PlatInt& adr) const;
    bool decodeLoad(bool& live);
    bool decodeWrite(PlatInt opd);
    bool decodeRead(PlatInt opd, bool& live);

    const cislo* constant(const CellState& s);
    FastOp& emit(FastCode code);
    void pushEntry(const CellState& s, const cislo* src, bool synced) { st_[depth_++] = Entry{s, src, synced}; }
    void pushConst(const CellState& s) { pushEntry(s, constant(s), false); }
    void pushSlot(std::uint8_t typ) { pushEntry(CellState{typ, false, {}}, &z[depth_], true); }
    void materialize(int pos);
    void materializeAll();
    void materializeReaders(const cislo* cell);
    bool flowTo(int target);
    bool addJump(FastOp& o, PlatInt target);
    void enterLabel(int i);
    bool nextIs(int i, TypInstr typ) const {
        return i + 1 < CodeSize && p[i + 1].typ == typ && !slots_[i + 1].isTarget;
    }
    bool resolveJumps();

    Slot slots_[CodeSize]{};
    std::vector<Frame> frames_;  // for the jump targets alone, so only those are paid for
    Fixup fixups_[FastSize]{};
    int fixupCount_ = 0;
    int poolCount_ = 0;
    bool tooBig_ = false;  // the pool or the operations ran out: the decode is given up
    Entry st_[StackSize + 1]{};
    int depth_ = 0;
};

const cislo* Decoder::constant(const CellState& s) {
    if (poolCount_ == PoolSize) {
        tooBig_ = true;
        return &pool[0];
    }
    cislo& c = pool[poolCount_++];
    c.typ = s.typ;
    if (s.typ == 0) c.hodn.cele = s.k.cele;
    else c.hodn.real = s.k.real;
    return &c;
}

FastOp& Decoder::emit(FastCode code) {
    if (opCount == FastSize) {  // cannot happen (see FastSize); the decode is given up
        tooBig_ = true;
        opCount = FastSize - 1;
    }
    FastOp& o = ops[opCount++];
    o = FastOp{};
    o.code = code;
    return o;
}

void Decoder::materialize(int pos) {
    Entry& e = st_[pos];
    if (e.synced) return;
    FastOp& o = emit(OpCopy);
    o.dst = &z[pos];
    o.a = e.src;
    o.typ = e.s.typ;
    e.synced = true;
    if (!e.s.known) e.src = &z[pos];  // a constant goes on being read from the pool
}

void Decoder::materializeAll() {
    for (int pos = 0; pos < depth_; ++pos) materialize(pos);
}

// Before the memory cell is written: the values still read from it are copied out.
void Decoder::materializeReaders(const cislo* cell) {
    for (int pos = 0; pos < depth_; ++pos)
        if (st_[pos].src == cell) materialize(pos);
}

// The state the stack has now flows along a jump to target. A forward jump merges it into
// the state the target will be entered with (a constant stays known only if it is the same
// on every way in); a backward jump must agree with the state its target was decoded with.
bool Decoder::flowTo(int target) {
    Slot& t = slots_[target];
    if (t.frame < 0) {
        t.frame = static_cast<int>(frames_.size());
        Frame& f = frames_.emplace_back();
        f.depth = depth_;
        for (int pos = 0; pos < depth_; ++pos) f.cells[pos] = st_[pos].s;
        return true;
    }
    Frame& f = frames_[static_cast<std::size_t>(t.frame)];
    if (f.depth != depth_) return false;
    for (int pos = 0; pos < depth_; ++pos) {
        CellState& have = f.cells[pos];
        const CellState& now = st_[pos].s;
        if (have.typ != now.typ) return false;
        if (have.known && !(now.known && sameValue(have, now))) {
            if (t.entered) return false;  // decoded already with the constant
            have.known = false;
        }
    }
    return true;
}

bool Decoder::addJump(FastOp& o, PlatInt target) {
    if (target < 0 || target >= CodeSize) return false;
    fixups_[fixupCount_++] = Fixup{static_cast<int>(&o - ops), target};
    return flowTo(target);
}

// Enters a jump target: the stack is what every way in agrees on, all of it in z.
void Decoder::enterLabel(int i) {
    Slot& t = slots_[i];
    const Frame& f = frames_[static_cast<std::size_t>(t.frame)];
    depth_ = f.depth;
    for (int pos = 0; pos < depth_; ++pos) {
        const CellState& s = f.cells[pos];
        st_[pos] = Entry{s, s.known ? constant(s) : &z[pos], true};
    }
    t.entered = true;
    t.label = opCount;
}

// BOP at instruction i; may take the IFJ, ST or ST JU after it along. Returns the number
// of further instructions it took, or -1 when the decoder gives up.
int Decoder::decodeBinary(int i, PlatInt op) {
    if (depth_ < 2 || op < Plus || op > GreaterOrEq) return -1;
    const Entry l = st_[depth_ - 2];
    const Entry r = st_[depth_ - 1];
    depth_ -= 2;
    if (op >= Eq) {
        if (nextIs(i, IFJ)) return fuseBranch(i, op, l, r) ? 1 : -1;
        FastOp& o = emit(OpCompare);
        o.dst = &z[depth_];
        o.a = l.src;
        o.b = r.src;
        o.types = static_cast<std::uint8_t>(typesOf(l, r));
        o.rel = relationOf(op);
        pushSlot(0);
        return 0;
    }
    const std::uint8_t result = op != Divide && typesOf(l, r) == 0 ? std::uint8_t{0} : std::uint8_t{1};
    if (cislo* cell = storedInto(i, result)) {
        --depth_;
        materializeReaders(cell);
        // i := i + k; JU H: the step of a "for" loop
        const bool step = op != Times && typesOf(l, r) == 0 && l.src == cell && r.s.known && fitsStep(r.s.k.cele) &&
                          nextIs(i + 1, JU);
        if (step) return fuseStep(i, op, r, cell) ? 2 : -1;
        fuseStore(op, l, r, cell);
        return 1;
    }
    FastOp& o = emit(arithmeticCode(op, typesOf(l, r)));
    o.dst = &z[depth_];
    o.a = l.src;
    o.b = r.src;
    pushSlot(result);
    return 0;
}

// A comparison and the IFJ after it: one conditional jump, taken when the relation fails.
bool Decoder::fuseBranch(int i, PlatInt op, const Entry& l, const Entry& r) {
    materializeAll();
    FastOp& o = emit(branchCode(relationOf(op), typesOf(l, r)));
    o.a = l.src;
    o.b = r.src;
    return addJump(o, p[i + 1].opd.hodn.cele);
}

// The variable that the ST after the BOP at i stores the result in unchanged: its address
// is known and its cell has the result's type. Null when the result goes elsewhere.
cislo* Decoder::storedInto(int i, std::uint8_t result) {
    if (!nextIs(i, ST) || depth_ < 1 || st_[depth_ - 1].s.typ != 0 || !st_[depth_ - 1].s.known) return nullptr;
    const PlatInt adr = st_[depth_ - 1].s.k.cele;
    if (!validAddress(adr) || (m[adr].typ != 0 && m[adr].typ != 1) || cellType(adr) != result) return nullptr;
    return &m[adr];
}

// The step of a "for" loop, i := i + k or i := i - k, and its JU back to the test: one
// operation, which adds the step and jumps.
bool Decoder::fuseStep(int i, PlatInt op, const Entry& r, cislo* cell) {
    materializeAll();
    FastOp& o = emit(OpStepJump);
    o.dst = cell;
    o.aux = static_cast<std::int16_t>(op == Plus ? r.s.k.cele : negate(r.s.k.cele));
    return addJump(o, p[i + 2].opd.hodn.cele);
}

// An arithmetic operation and the ST after it: the result is written to the variable itself.
void Decoder::fuseStore(PlatInt op, const Entry& l, const Entry& r, cislo* cell) {
    FastOp& o = emit(arithmeticCode(op, typesOf(l, r)));
    o.dst = cell;
    o.a = l.src;
    o.b = r.src;
}

// ST. Returns false when the decoder gives up; clears live at a diagnostic.
bool Decoder::decodeStore(bool& live) {
    if (depth_ < 2) return false;
    const Entry val = st_[depth_ - 1];
    const Entry adrEntry = st_[depth_ - 2];
    if (adrEntry.s.typ != 0 || !adrEntry.s.known) return false;
    depth_ -= 2;
    const PlatInt adr = adrEntry.s.k.cele;
    if (!validAddress(adr)) {
        emit(OpBadAddress);
        live = false;
        return true;
    }
    if (m[adr].typ != 0 && m[adr].typ != 1) return false;
    cislo* cell = &m[adr];
    if (cellType(adr) == 0 && val.s.typ != 0) {
        emit(OpTypeClash);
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

// UNM: a known value is negated in place, any other is negated into its stack cell.
bool Decoder::decodeNegate() {
    if (depth_ < 1) return false;
    const Entry& top = st_[depth_ - 1];
    if (top.s.known) {
        const CellState s = top.s.typ == 0 ? intConst(negate(top.s.k.cele)) : realConst(-top.s.k.real);
        --depth_;
        pushConst(s);
        return true;
    }
    FastOp& o = emit(top.s.typ == 0 ? OpNegInt : OpNegReal);
    o.dst = &z[depth_ - 1];
    o.a = top.src;
    const std::uint8_t t = top.s.typ;
    --depth_;
    pushSlot(t);
    return true;
}

// Sets adr to the known address on top of the stack; false when the top is no known integer.
bool Decoder::knownAddress(PlatInt& adr) const {
    if (depth_ < 1 || st_[depth_ - 1].s.typ != 0 || !st_[depth_ - 1].s.known) return false;
    adr = st_[depth_ - 1].s.k.cele;
    return true;
}

// DR: the value is read from the memory cell itself until that cell is written.
bool Decoder::decodeLoad(bool& live) {
    PlatInt adr = 0;
    if (!knownAddress(adr)) return false;
    if (!validAddress(adr)) {
        emit(OpBadAddress);
        live = false;
        return true;
    }
    if (m[adr].typ != 0 && m[adr].typ != 1) return false;
    --depth_;
    pushEntry(CellState{cellType(adr), false, {}}, &m[adr], false);
    return true;
}

// WRT 0, 1 or 2: a line end, a number, or the string whose slot is on the stack.
bool Decoder::decodeWrite(PlatInt opd) {
    if (opd == 0) {
        emit(OpWriteLine);
        return true;
    }
    if (opd == 1) {
        if (depth_ < 1) return false;
        const Entry top = st_[--depth_];
        emit(top.s.typ == 0 ? OpWriteInt : OpWriteReal).a = top.src;
        return true;
    }
    PlatInt slot = 0;
    if (opd != 2 || !knownAddress(slot)) return false;
    --depth_;
    if (slot >= 0 && slot < StringSlots) emit(OpWriteText).aux = static_cast<std::int16_t>(slot);
    return true;
}

// RD 0 or 1: the kind read must be the type of the variable's cell.
bool Decoder::decodeRead(PlatInt opd, bool& live) {
    PlatInt adr = 0;
    if (!knownAddress(adr)) return false;
    --depth_;
    if (!validAddress(adr)) {
        emit(OpBadAddress);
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
bool Decoder::markTargets() {
    for (int i = 0; i < CodeSize; ++i) {
        const TypInstr typ = p[i].typ;
        if ((typ == IFJ || typ == JU) && p[i].opd.typ == 0) {
            const PlatInt t = p[i].opd.hodn.cele;
            if (t < 0 || t >= CodeSize) return false;
            slots_[t].isTarget = true;
        }
    }
    return true;
}

// Points every jump at the first operation of its target.
bool Decoder::resolveJumps() {
    for (int f = 0; f < fixupCount_; ++f) {
        const Fixup& fx = fixups_[f];
        if (!slots_[fx.target].entered) return false;
        ops[fx.op].jump = &ops[slots_[fx.target].label];
    }
    return true;
}

// Decodes instruction i (and, for a fused BOP, those it takes along, advancing i);
// false when the decoder gives up.
bool Decoder::decodeInstruction(int& i, bool& live) {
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
        if (depth_ < 1 || st_[depth_ - 1].s.typ != 0) return false;
        const Entry top = st_[--depth_];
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
        o.left = static_cast<std::uint8_t>(depth_);
        live = false;
        return true;
    }
    case CP:
        if (depth_ < 1) return false;
        pushEntry(st_[depth_ - 1].s, st_[depth_ - 1].src, false);
        return true;
    case DEL:
        if (depth_ < 1) return false;
        --depth_;
        return true;
    case TCF: pushConst(realConst(in.opd.hodn.real)); return true;
    }
    return false;
}

bool Decoder::run() {
    opCount = 0;
    if (!markTargets()) return false;
    bool live = true;  // the instruction before falls through to this one
    for (int i = 0; i < CodeSize; ++i) {
        if (slots_[i].isTarget) {
            if (live) {
                materializeAll();
                if (!flowTo(i)) return false;
            }
            live = slots_[i].frame >= 0;
            if (live) enterLabel(i);
        }
        if (!live) {  // nothing reaches the slots before the next jump target
            while (i + 1 < CodeSize && !slots_[i + 1].isTarget) ++i;
            continue;
        }
        if (depth_ >= StackSize) {  // the stack holds 100 cells before this instruction
            emit(OpOverflow);
            live = false;
            continue;
        }
        if (!decodeInstruction(i, live)) return false;
    }
    if (live || tooBig_) return false;  // live: the last slot would fall off the end of the store
    return resolveJumps();
}

}  // namespace

// On the heap: the records of every instruction and operation are too many for a small stack.
bool FastDecodes() { return std::make_unique<Decoder>()->run(); }
