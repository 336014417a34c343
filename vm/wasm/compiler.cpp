// The WebAssembly compiler: the decoded operations (vm/fast/fast_ops.h) into one function of
// a module, one template per operation, each the code of the runner's handler
// (vm/fast/runner.cpp), with the checks the analysis of native code (vm/native/analysis.h)
// proves needless left out, as native code leaves them out.
//
// Values. Every cell an operation touches, a variable m[i] or a stack cell z[i] taken with
// its static type, is a local of the function (i32 for an integer, sign-extended at 16 bits;
// f32 for a real), loaded from its cell at the start; the variables go back to m at every
// end. The decoder's constants are constants of the code. The host's compiler keeps the
// locals in registers.
//
// Control. The function's blocks must nest, so the jumps are placed in them as the
// structured code they came from allows: a jump back is a br to a loop that starts at its
// target and reaches to the last jump back there; a jump forward is a br out of a block
// that ends at its target and starts early enough to hold every jump to it and to nest
// with the loops and the other blocks. A store whose jumps cannot be so placed (a jump into
// the middle of a loop) is refused. The whole body is one block, left for the end, where
// the variables go back to m and the function returns what the end was.
//
// Exactness. Integer BOP goes through single precision where the facts do not prove the
// integer instruction gives the same (operands and exact result within 2^24; 16 bits: a
// product within 2^24); the check and both roads are in the code. WebAssembly leaves open
// which NaN an operation gives, so wherever a real result may be a NaN (by the facts of
// its operands) the rule is spelt out: the left operand where it is a NaN, else the right
// one where it is one, else the default NaN of x86-64's SSE, the negative quiet NaN. That is
// what the plain loop and native code give on x86-64.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vm/fast/fast_ops.h"
#include "vm/native/analysis.h"
#include "vm/wasm/encoder.h"
#include "vm/wasm/wasm.h"

namespace {

using wasm::Op;

constexpr bool Narrow = PELUNK_INT_BITS == 16;
constexpr std::int64_t Lim = 0x1000000;  // 2^24: every integer up to it converts exactly
constexpr int Keys = MemorySize + StackSize;

// The compiler gives up on the whole store; the fast path runs it.
struct Refused {};

// An operand: a cell, or (cell null) an integer constant.
struct Operand {
    const cislo* cell;
    std::int32_t k;
};

// A stretch of operations [start, end) that is a loop (a jump back to start) or a block (a
// jump forward to end).
struct Span {
    int start;
    int end;
    bool loop;
};

std::uint32_t addressOf(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

int targetOf(const FastOp& o) {
    if (o.jump == nullptr) throw Refused{};
    const auto t = static_cast<int>(o.jump - ops);
    if (t < 0 || t >= opCount) throw Refused{};
    return t;
}

class Compiler {
public:
    std::vector<std::uint8_t> compile() {
        facts_ = analyse();
        if (facts_.size() != static_cast<std::size_t>(opCount)) throw Refused{};
        ret_ = local(wasm::I32);
        planLocals();
        planSpans();
        readBound_ = chooseReadBound();
        if (readBound_ > 0 && !planLeaving()) {
            readBound_ = 0;
            facts_ = analyse();
        }
        leaves_ = readBound_ > 0 && !Narrow;
        prologue();
        c_.byte(Op::Block);
        c_.byte(wasm::Void);
        for (int i = 0; i < opCount; ++i) {
            closeAt(i);
            openAt(i);
            operation(i);
            if (extra_ != 0) throw Refused{};
        }
        closeAt(opCount);
        if (!open_.empty()) throw Refused{};
        c_.i32(WasmBadCode);  // falling off the operations
        c_.op(Op::LocalSet, ret_);
        c_.op(Op::End);
        writeBack();
        c_.op(Op::LocalGet, ret_);
        const std::vector<wasm::Import> imports{
            {"outInt", {{wasm::I32}, {}}}, {"outReal", {{wasm::F32}, {}}},         {"outText", {{wasm::I32}, {}}},
            {"outLine", {{}, {}}},         {"read", {{wasm::I32, wasm::I32}, {}}},
        };
        static_assert(HelperCount == 5, "one import per helper, in their order");
        return wasm::moduleOf(imports, locals_, c_);
    }

private:
    wasm::Bytes c_;
    std::vector<OpFacts> facts_;
    std::vector<wasm::Type> locals_;
    int home_[Keys][2]{};  // the local of each cell and type, -1 where none
    std::uint32_t ret_ = 0;
    std::vector<Span> spans_;
    std::vector<Span> open_;   // the spans open at the operation being emitted, outermost first
    std::uint32_t extra_ = 0;  // ifs open inside the operation being emitted
    int readBound_ = 0;        // > 0: the code assumes every integer read within it (below)
    bool leaves_ = false;      // a failed integer check leaves for the fast path (32 bits, readBound_)
    // Under a bound: the type each stack cell is read as next, before each operation (-1:
    // it is written before any read), for the cells to be handed to the fast path.
    std::vector<std::vector<std::int8_t>> live_;

    std::uint32_t local(wasm::Type t) {
        locals_.push_back(t);
        return static_cast<std::uint32_t>(locals_.size() - 1);
    }

    // --- Cells ---

    static int keyOf(const cislo* c) {
        const int key = cellKey(c);
        if (key == -2) throw Refused{};
        return key;
    }
    static const cislo* cellOf(int key) { return key < MemorySize ? &m[key] : &z[key - MemorySize]; }

    void use(const cislo* c, int typ) {
        if (c == nullptr || typ < 0 || typ > 1) throw Refused{};
        const int key = keyOf(c);
        if (key < 0) {
            if (c->typ != typ) throw Refused{};
            return;
        }
        if (key < MemorySize && m[key].typ != typ) throw Refused{};
        if (home_[key][typ] < 0) home_[key][typ] = static_cast<int>(local(typ == 0 ? wasm::I32 : wasm::F32));
    }

    void planLocals() {
        for (auto& h : home_) h[0] = h[1] = -1;
        for (int i = 0; i < opCount; ++i) {
            const FastOp& o = ops[i];
            if (o.typ > 1 || o.types > 3) throw Refused{};
            const OpShape& shape = shapeOf(o.code);
            if (shape.a != Kind::No) use(o.a, typeOf(shape.a, o));
            if (shape.b != Kind::No) use(o.b, typeOf(shape.b, o));
            if (shape.dst != Kind::No) use(o.dst, typeOf(shape.dst, o));
        }
    }

    void loadCell(int key, int typ) {
        c_.i32(static_cast<std::int32_t>(addressOf(cellOf(key))));
        if (typ == 1) c_.memory(Op::F32Load, 2);
        else if (Narrow) c_.memory(Op::I32Load16S, 1);
        else c_.memory(Op::I32Load, 2);
    }

    // Stores the value on the stack, with the address below it.
    void storeCell(int typ) {
        if (typ == 1) c_.memory(Op::F32Store, 2);
        else if (Narrow) c_.memory(Op::I32Store16, 1);
        else c_.memory(Op::I32Store, 2);
    }

    void prologue() {
        for (int key = 0; key < Keys; ++key)
            for (int typ = 0; typ < 2; ++typ)
                if (home_[key][typ] >= 0) {
                    loadCell(key, typ);
                    c_.op(Op::LocalSet, static_cast<std::uint32_t>(home_[key][typ]));
                }
    }

    void writeCell(int key, int typ) {
        c_.i32(static_cast<std::int32_t>(addressOf(cellOf(key))));
        c_.op(Op::LocalGet, static_cast<std::uint32_t>(home_[key][typ]));
        storeCell(typ);
    }

    // Every variable goes back to m.
    void writeBack() {
        for (int key = 0; key < MemorySize; ++key)
            if (home_[key][m[key].typ] >= 0) writeCell(key, m[key].typ);
    }

    void pushInt(const cislo* c) {
        const int key = keyOf(c);
        if (key < 0) c_.i32(c->hodn.cele);
        else c_.op(Op::LocalGet, static_cast<std::uint32_t>(home_[key][0]));
    }
    void pushReal(const cislo* c) {
        const int key = keyOf(c);
        if (key < 0) c_.f32Const(c->hodn.real);
        else c_.op(Op::LocalGet, static_cast<std::uint32_t>(home_[key][1]));
    }
    void push(const Operand& x) {
        if (x.cell == nullptr) c_.i32(x.k);
        else pushInt(x.cell);
    }
    // An operand of type typ as a real, as static_cast<float> converts an integer.
    void pushAsReal(const cislo* c, int typ) {
        if (typ == 1) return pushReal(c);
        if (keyOf(c) < 0) return c_.f32Const(static_cast<float>(c->hodn.cele));
        pushInt(c);
        c_.op(Op::F32ConvertI32S);
    }
    void set(const cislo* c, int typ) {
        const int key = keyOf(c);
        if (key < 0) throw Refused{};
        c_.op(Op::LocalSet, static_cast<std::uint32_t>(home_[key][typ]));
    }

    // --- Control ---

    // The loops and blocks, placed so that they nest (see the top of the file).
    void planSpans() {
        std::vector<int> loopEnd(static_cast<std::size_t>(opCount), -1);
        std::vector<int> blockStart(static_cast<std::size_t>(opCount), INT_MAX);
        for (int i = 0; i < opCount; ++i) {
            if (!shapeOf(ops[i].code).jumps) continue;
            const int t = targetOf(ops[i]);
            if (t <= i) {
                auto& e = loopEnd[static_cast<std::size_t>(t)];
                e = std::max(e, i + 1);
            } else {
                auto& s = blockStart[static_cast<std::size_t>(t)];
                s = std::min(s, i);
            }
        }
        for (int t = 0; t < opCount; ++t) {
            if (loopEnd[static_cast<std::size_t>(t)] >= 0)
                spans_.push_back(Span{t, loopEnd[static_cast<std::size_t>(t)], true});
            if (blockStart[static_cast<std::size_t>(t)] != INT_MAX)
                spans_.push_back(Span{blockStart[static_cast<std::size_t>(t)], t, false});
        }
        // A block that starts inside a span and ends beyond it starts where that span does.
        for (bool moved = true; moved;) {
            moved = false;
            for (Span& b : spans_) {
                if (b.loop) continue;
                for (const Span& s : spans_)
                    if (s.start < b.start && b.start < s.end && s.end < b.end) {
                        b.start = s.start;
                        moved = true;
                    }
            }
        }
        for (const Span& a : spans_)
            for (const Span& b : spans_)
                if (a.start < b.start && b.start < a.end && a.end < b.end) throw Refused{};  // a jump into a loop
    }

    // Outer first: the span that ends later; of a block and a loop alike, the block.
    static bool outer(const Span& a, const Span& b) {
        if (a.end != b.end) return a.end > b.end;
        return !a.loop && b.loop;
    }

    void openAt(int i) {
        std::vector<Span> here;
        for (const Span& s : spans_)
            if (s.start == i) here.push_back(s);
        std::sort(here.begin(), here.end(), outer);
        for (const Span& s : here) {
            c_.byte(s.loop ? Op::Loop : Op::Block);
            c_.byte(wasm::Void);
            open_.push_back(s);
        }
    }

    void closeAt(int i) {
        while (!open_.empty() && open_.back().end == i) {
            c_.op(Op::End);
            open_.pop_back();
        }
        for (const Span& s : open_)
            if (s.end <= i) throw Refused{};
    }

    // The depth of the br from operation `from` to operation `to`.
    std::uint32_t depthTo(int from, int to) const {
        for (std::size_t k = open_.size(); k-- > 0;) {
            const Span& s = open_[k];
            if ((to <= from && s.loop && s.start == to) || (to > from && !s.loop && s.end == to))
                return static_cast<std::uint32_t>(open_.size() - 1 - k) + extra_;
        }
        throw Refused{};
    }

    void jumpTo(int from, int to) { c_.op(Op::Br, depthTo(from, to)); }
    void jumpIf(int from, int to) { c_.op(Op::BrIf, depthTo(from, to)); }

    void openIf(wasm::Type result) {
        c_.byte(Op::If);
        c_.byte(result);
        ++extra_;
    }
    void closeIf() {
        c_.op(Op::End);
        --extra_;
    }

    // The run ends with what: the index of a Stop, or a WasmEnd.
    void endWith(int what) {
        c_.i32(what);
        c_.op(Op::LocalSet, ret_);
        c_.op(Op::Br, static_cast<std::uint32_t>(open_.size()) + extra_);
    }

    // --- Under a bound ---
    //
    // As native code does (vm/native/README.md, "Two versions"), the store may be compiled
    // with the facts that hold while every integer read lies within [-R, R] and, at 32 bits,
    // every integer an operation makes within [-BoundedResults, BoundedResults], the R chosen
    // as native code chooses it. The code then checks each integer read against the bound and
    // each integer check the facts do not leave out, and where one fails it leaves: every
    // cell goes back to memory and the fast path goes on from the operation (after a read,
    // the next one; else the same one, of which nothing was done), with the facts that hold
    // for every run. Leaving is always exact, so the bound decides only the speed.

    static std::vector<int> loopDepths() {
        std::vector<int> depth(static_cast<std::size_t>(opCount), 0);
        for (int i = 0; i < opCount; ++i) {
            if (!shapeOf(ops[i].code).jumps) continue;
            const int t = targetOf(ops[i]);
            if (t > i) continue;  // forward: no loop
            for (int k = t; k <= i; ++k) ++depth[static_cast<std::size_t>(k)];
        }
        return depth;
    }

    // How many of the guards of an integer operation the facts leave out, its results kept
    // within limit: native code's measure.
    static int guardsLeftOut(const FastOp& o, const OpFacts& f, double limit) {
        if (o.code == OpAddII || o.code == OpSubII || o.code == OpMulII)
            return integerExact(operatorOf(o.code), f.a, f.b, limit) ? 1 : 0;
        if (o.code == OpStepJump) return stepGuarded(f.dst, o.aux) ? 0 : 1;
        if (o.code == OpMoveInt) return f.a.small() ? 1 : 0;
        if (isBranch(o.code) && typesOf(o.code) == 0) return f.a.small() || f.b.small() ? 1 : 0;
        return 0;
    }

    // The bound under which the most integer guards inside loops (weighted by depth, 16 a
    // level) are left out, the larger of two alike; 0 where none leaves out more than the
    // facts of every run. facts_ are then those under it.
    int chooseReadBound() {
        static constexpr int ReadBounds[] = {0xfffffe, 0x100000, 0x20000, 0x4000, 0x800, 0x100};
        if (Narrow && std::none_of(ops, ops + opCount, [](const FastOp& o) { return o.code == OpReadInt; })) return 0;
        const std::vector<int> depth = loopDepths();
        auto score = [&](const std::vector<OpFacts>& facts, double limit) {
            std::int64_t left = 0;
            for (int i = 0; i < opCount; ++i) {
                const int d = depth[static_cast<std::size_t>(i)];
                if (d > 0)
                    left += guardsLeftOut(ops[i], facts[static_cast<std::size_t>(i)], limit) << (4 * std::min(d, 8));
            }
            return left;
        };
        std::int64_t best = score(facts_, double(Lim));
        // Every check in loops left out: no bound leaves out more (this one is larger).
        std::int64_t all = 0;
        for (int i = 0; i < opCount; ++i) {
            const int d = depth[static_cast<std::size_t>(i)];
            const OpFacts exact{Fact{0, 0, false}, Fact{0, 0, false}, Fact{0, 0, false}};
            if (d > 0) all += guardsLeftOut(ops[i], exact, double(Lim)) << (4 * std::min(d, 8));
        }
        int bound = 0;
        for (const int candidate : ReadBounds) {
            if (best == all) break;
            std::vector<OpFacts> facts = analyse(candidate);
            if (facts.size() != static_cast<std::size_t>(opCount)) continue;
            const std::int64_t got = score(facts, Narrow ? double(Lim) : double(BoundedResults));
            if (got > best) {
                best = got;
                bound = candidate;
                facts_ = std::move(facts);
            }
        }
        return bound;
    }

    // The type an operation reads or writes the stack cell key as, or -1.
    static int readAs(const FastOp& o, const cislo* cell) {
        const OpShape& shape = shapeOf(o.code);
        if (shape.a != Kind::No && o.a == cell) return typeOf(shape.a, o);
        if (shape.b != Kind::No && o.b == cell) return typeOf(shape.b, o);
        if (o.code == OpStepJump && o.dst == cell) return 0;
        return -1;
    }

    // The operations that may follow operation i.
    static std::vector<int> successors(int i) {
        const FastOp& o = ops[i];
        std::vector<int> next;
        if (shapeOf(o.code).jumps) next.push_back(targetOf(o));
        const bool falls = o.code != OpJump && o.code != OpStepJump && o.code != OpStop && o.code != OpOverflow &&
                           o.code != OpBadAddress && o.code != OpTypeClash;
        if (falls && i + 1 < opCount) next.push_back(i + 1);
        return next;
    }

    // live_, by a backward walk to its fixed point; false where a cell would be read as
    // either type (the decoder rules that out) or a read is the last operation.
    bool planLeaving() {
        constexpr std::int8_t Dead = -1;
        constexpr std::int8_t Both = 2;
        live_.assign(static_cast<std::size_t>(opCount) + 1, std::vector<std::int8_t>(StackSize, Dead));
        std::vector<int> cells;  // the stack cells the operations use
        for (int k = 0; k < StackSize; ++k)
            if (home_[MemorySize + k][0] >= 0 || home_[MemorySize + k][1] >= 0) cells.push_back(k);
        std::vector<std::vector<int>> next(static_cast<std::size_t>(opCount));
        for (int i = 0; i < opCount; ++i) next[static_cast<std::size_t>(i)] = successors(i);
        std::vector<std::int8_t> in(StackSize, Dead);
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = opCount - 1; i >= 0; --i) {
                for (const int k : cells) in[static_cast<std::size_t>(k)] = Dead;
                for (const int n : next[static_cast<std::size_t>(i)])
                    for (const int k : cells) {
                        const std::int8_t t = live_[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)];
                        std::int8_t& here = in[static_cast<std::size_t>(k)];
                        here = here == Dead ? t : t == Dead || t == here ? here : Both;
                    }
                const FastOp& o = ops[i];
                for (const int k : cells) {
                    const cislo* cell = &z[k];
                    if (shapeOf(o.code).dst != Kind::No && o.dst == cell) in[static_cast<std::size_t>(k)] = Dead;
                    const int t = readAs(o, cell);
                    if (t >= 0) in[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(t);
                }
                if (in != live_[static_cast<std::size_t>(i)]) {
                    live_[static_cast<std::size_t>(i)] = in;
                    changed = true;
                }
            }
        }
        for (int i = 0; i < opCount; ++i) {
            for (const std::int8_t t : live_[static_cast<std::size_t>(i)])
                if (t == Both) return false;
            if (ops[i].code == OpReadInt && i + 1 >= opCount) return false;
        }
        return true;
    }

    // Leaves for the fast path at operation i: every variable and every stack cell it reads
    // goes back to memory (a stack cell with its type, as the fast path's Copy passes it on).
    void leave(int i) {
        writeBack();
        for (int k = 0; k < StackSize; ++k) {
            const int t = live_[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
            if (t < 0 || home_[MemorySize + k][t] < 0) continue;
            writeCell(MemorySize + k, t);
            c_.i32(static_cast<std::int32_t>(addressOf(&z[k].typ)));
            c_.i32(t);
            storeCell(0);
        }
        endWith(WasmLeft - i);
    }

    // Leaves at operation i unless the check on the stack (1 when it holds) holds.
    void leaveUnless(int i) {
        c_.op(Op::I32Eqz);
        openIf(wasm::Void);
        leave(i);
        closeIf();
    }

    // --- Operations ---

    const OpFacts& known(int i) const { return facts_[static_cast<std::size_t>(i)]; }

    // Every operation in the order of the list (vm/fast/fast_ops.h); with no default, a new
    // operation nobody emits for is a -Wswitch warning here.
    void operation(int i) {
        const FastOp& o = ops[i];
        switch (o.code) {
        case OpCopy:
            if (o.typ == 0) pushInt(o.a);
            else pushReal(o.a);
            return set(o.dst, o.typ);
        case OpMoveInt: return moveInt(o, i);
        case OpToReal: pushAsReal(o.a, 0); return set(o.dst, 1);
        case OpNegInt:
            c_.i32(0);
            pushInt(o.a);
            c_.op(Op::I32Sub);  // -MinInt stays MinInt
            if (Narrow) c_.op(Op::I32Extend16S);
            return set(o.dst, 0);
        case OpNegReal:
            pushReal(o.a);
            c_.op(Op::F32Neg);  // the sign bit alone, of a NaN too
            return set(o.dst, 1);
        case OpAddII:
        case OpSubII:
        case OpMulII:
            intOp(operatorOf(o.code), Operand{o.a, 0}, Operand{o.b, 0}, known(i).a, known(i).b, i);
            return set(o.dst, 0);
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
        // (clang-format takes the labels' macro below for a statement)
        // clang-format off
        case OpDivRR: return realOp(o, i);
        FAST_BRANCH_CASES
            condition(o, relationOfBranch(o.code), typesOf(o.code), known(i));
            c_.op(Op::I32Eqz);  // jumps when the relation fails
            return jumpIf(i, targetOf(o));
        // clang-format on
        case OpCompare:
            if (o.rel > Relation::Ge) throw Refused{};
            condition(o, o.rel, o.types, known(i));
            return set(o.dst, 0);
        case OpStepJump: step(o, i); return jumpTo(i, targetOf(o));
        case OpJump: return jumpTo(i, targetOf(o));
        case OpJumpIfZero:
            pushInt(o.a);
            c_.op(Op::I32Eqz);
            return jumpIf(i, targetOf(o));
        case OpWriteInt: pushInt(o.a); return c_.op(Op::Call, HelperOutInt);
        case OpWriteReal: pushReal(o.a); return c_.op(Op::Call, HelperOutReal);
        case OpWriteText:
            if (o.aux < 0 || o.aux >= StringSlots) throw Refused{};
            c_.i32(o.aux);
            return c_.op(Op::Call, HelperOutText);
        case OpWriteLine: return c_.op(Op::Call, HelperOutLine);
        case OpReadInt: return read(o, 0);
        case OpReadReal: return read(o, 1);
        case OpStop:
            // Translated code stops with an empty stack; cells left on it (a hand-made store)
            // would have to be written out with their flags: the fast path does that.
            if (o.left != 0) throw Refused{};
            return endWith(i);
        case OpOverflow: return endWith(WasmOverflow);
        case OpBadAddress: return endWith(WasmAddress);
        case OpTypeClash: return endWith(WasmType);
        case FastCodeCount: break;
        }
        throw Refused{};  // not an operation
    }

    // The single-precision road of an integer BOP, for the operands in locals l and r,
    // onto the stack: a sum, difference or product of whole numbers is whole (its floor is
    // itself) and below 2^63 in magnitude, so its conversion to 64 bits is floorToPlat's;
    // the low bits are kept.
    void viaSingle(int op, std::uint32_t l, std::uint32_t r) {
        c_.op(Op::LocalGet, l);
        c_.op(Op::F32ConvertI32S);
        c_.op(Op::LocalGet, r);
        c_.op(Op::F32ConvertI32S);
        c_.op(op == Plus ? Op::F32Add : op == Minus ? Op::F32Sub : Op::F32Mul);
        c_.op(Op::Prefix);
        c_.u32(wasm::I64TruncSatF32S);
        c_.op(Op::I32WrapI64);
    }

    // Pushes 1 when the i32 in local x lies within [-limit, limit].
    void within(std::uint32_t x, std::int64_t limit) {
        c_.op(Op::LocalGet, x);
        c_.i32(static_cast<std::int32_t>(limit));
        c_.op(Op::I32Add);
        c_.i32(static_cast<std::int32_t>(2 * limit));
        c_.op(Op::I32LeU);
    }

    // Pushes l op r (Plus, Minus, Times) as addInt, subInt, mulInt of the runner compute it:
    // the integer instruction where the facts prove it exact, else behind its checks, with
    // the single-precision road beside it.
    // Leaving (leaves_): the result is kept within BoundedResults, and where a check fails
    // the run leaves at operation at.
    void intOp(int op, const Operand& l, const Operand& r, const Fact& fl, const Fact& fr, int at) {
        const Op iop = op == Plus ? Op::I32Add : op == Minus ? Op::I32Sub : Op::I32Mul;
        const std::int64_t limit = leaves_ ? BoundedResults : Lim;
        if (integerExact(op, fl, fr, double(limit)) || (Narrow && op != Times)) {
            push(l);
            push(r);
            c_.op(iop);
            if (Narrow) c_.op(Op::I32Extend16S);
            return;
        }
        const std::uint32_t a = local(wasm::I32);
        const std::uint32_t b = local(wasm::I32);
        const std::uint32_t exact = local(wasm::I32);
        push(l);
        c_.op(Op::LocalSet, a);
        push(r);
        c_.op(Op::LocalSet, b);
        if (Narrow) {  // 16-bit operands: the product is exact in 32 bits
            c_.op(Op::LocalGet, a);
            c_.op(Op::LocalGet, b);
            c_.op(Op::I32Mul);
            c_.op(Op::LocalSet, exact);
            within(exact, Lim);
        } else if (op == Times) {  // the 64-bit product, then its range
            const std::uint32_t wide = local(wasm::I64);
            c_.op(Op::LocalGet, a);
            c_.op(Op::I64ExtendI32S);
            c_.op(Op::LocalGet, b);
            c_.op(Op::I64ExtendI32S);
            c_.op(Op::I64Mul);
            c_.op(Op::LocalTee, wide);
            c_.op(Op::I32WrapI64);
            c_.op(Op::LocalSet, exact);
            c_.op(Op::LocalGet, wide);
            c_.i64(limit);
            c_.op(Op::I64Add);
            c_.i64(2 * limit);
            c_.op(Op::I64LeU);
        } else {  // with both operands within 2^24 the 32-bit result is exact
            c_.op(Op::LocalGet, a);
            c_.op(Op::LocalGet, b);
            c_.op(iop);
            c_.op(Op::LocalSet, exact);
            within(exact, limit);
        }
        if (!Narrow) {  // 32-bit operands within 2^24
            if (!fl.small()) {
                within(a, Lim);
                c_.op(Op::I32And);
            }
            if (!fr.small()) {
                within(b, Lim);
                c_.op(Op::I32And);
            }
        }
        if (leaves_) {
            leaveUnless(at);
            c_.op(Op::LocalGet, exact);
            return;
        }
        openIf(wasm::I32);
        c_.op(Op::LocalGet, exact);
        c_.op(Op::Else);
        viaSingle(op, a, b);
        closeIf();
        if (Narrow) c_.op(Op::I32Extend16S);
    }

    // The range a counter must lie in for its step to need no single precision: it and its
    // next value within 2^24 (native code's guard, which its analysis of a bound knows).
    static std::int64_t stepLow(std::int64_t k) { return std::max(-Lim, 1 - Lim - k); }
    static std::int64_t stepHigh(std::int64_t k) { return std::min(Lim, Lim - 1 - k); }
    static bool stepGuarded(const Fact& counter, std::int64_t k) {
        return !Narrow && (counter.lo < double(stepLow(k)) || counter.hi > double(stepHigh(k)));
    }

    // StepJump's step: the counter + k as addInt computes it, behind native code's guard
    // where the facts do not leave it out (16 bits: none, the sum wraps).
    void step(const FastOp& o, int i) {
        const std::int64_t k = o.aux;
        if (!stepGuarded(known(i).dst, k)) {
            pushInt(o.dst);
            c_.i32(static_cast<std::int32_t>(k));
            c_.op(Op::I32Add);
            if (Narrow) c_.op(Op::I32Extend16S);
            return set(o.dst, 0);
        }
        const std::uint32_t x = local(wasm::I32);
        const std::uint32_t by = local(wasm::I32);
        pushInt(o.dst);
        c_.op(Op::LocalSet, x);
        c_.i32(static_cast<std::int32_t>(k));
        c_.op(Op::LocalSet, by);
        c_.op(Op::LocalGet, x);
        c_.i32(static_cast<std::int32_t>(-stepLow(k)));
        c_.op(Op::I32Add);
        c_.i32(static_cast<std::int32_t>(stepHigh(k) - stepLow(k)));
        c_.op(Op::I32LeU);
        if (leaves_) {
            leaveUnless(i);
            c_.op(Op::LocalGet, x);
            c_.op(Op::LocalGet, by);
            c_.op(Op::I32Add);
            return set(o.dst, 0);
        }
        openIf(wasm::I32);
        c_.op(Op::LocalGet, x);
        c_.op(Op::LocalGet, by);
        c_.op(Op::I32Add);
        c_.op(Op::Else);
        viaSingle(Plus, x, by);
        closeIf();
        set(o.dst, 0);
    }

    // MoveInt: an integer into an integer variable passes through single precision.
    void moveInt(const FastOp& o, int i) {
        pushInt(o.a);
        if (!Narrow && !known(i).a.small()) {  // 16 bits convert exactly
            const std::uint32_t x = local(wasm::I32);
            c_.op(Op::LocalSet, x);
            within(x, Lim);
            if (leaves_) {
                leaveUnless(i);
                c_.op(Op::LocalGet, x);
                return set(o.dst, 0);
            }
            openIf(wasm::I32);
            c_.op(Op::LocalGet, x);
            c_.op(Op::Else);
            c_.op(Op::LocalGet, x);
            c_.op(Op::F32ConvertI32S);
            c_.op(Op::Prefix);
            c_.u32(wasm::I64TruncSatF32S);  // a whole number: its floor
            c_.op(Op::I32WrapI64);
            closeIf();
        }
        set(o.dst, 0);
    }

    // What is known of an operand: a constant's value (a literal can be a NaN: 0e999 is 0
    // times infinity), else the analysis' fact; an integer is never a NaN.
    static Fact operandFact(const cislo* c, int typ, const Fact& f) {
        if (keyOf(c) >= 0) return typ == 0 ? Fact{f.lo, f.hi, false} : f;
        const double v = typ == 0 ? double(c->hodn.cele) : double(c->hodn.real);
        if (std::isnan(v)) return Fact{0, 0, true};
        return Fact{v, v, false};
    }
    static bool mayBeInfinite(const Fact& f) { return std::isinf(f.lo) || std::isinf(f.hi); }
    static bool mayBeZero(const Fact& f) { return f.lo <= 0 && f.hi >= 0; }

    // Whether l op r may be a NaN: where an operand is one, or of a sum or difference both
    // operands infinite, of a product an infinity and a 0, of a quotient two infinities (0 / 0
    // too, where no check ended the run first).
    static bool mayGiveNaN(int op, const Fact& l, const Fact& r) {
        if (l.nan || r.nan) return true;
        switch (op) {
        case Plus:
        case Minus: return mayBeInfinite(l) && mayBeInfinite(r);
        case Times: return (mayBeInfinite(l) && mayBeZero(r)) || (mayBeZero(l) && mayBeInfinite(r));
        default: return (mayBeInfinite(l) && mayBeInfinite(r)) || (mayBeZero(l) && mayBeZero(r));
        }
    }

    // The real BOPs (and every Div): in single precision; where a NaN may arise, the rule
    // that says which (see the top of the file).
    void realOp(const FastOp& o, int i) {
        const int op = operatorOf(o.code);
        const int t = typesOf(o.code);
        const int ta = t >> 1;
        const int tb = t & 1;
        const OpFacts& k = known(i);
        const Op fop = op == Plus ? Op::F32Add : op == Minus ? Op::F32Sub : op == Times ? Op::F32Mul : Op::F32Div;
        if (op == Divide && !k.b.nonzero()) divisorCheck(o.b, tb);
        if (!mayGiveNaN(op, operandFact(o.a, ta, k.a), operandFact(o.b, tb, k.b))) {
            pushAsReal(o.a, ta);
            pushAsReal(o.b, tb);
            c_.op(fop);
            return set(o.dst, 1);
        }
        const std::uint32_t x = local(wasm::F32);
        const std::uint32_t y = local(wasm::F32);
        const std::uint32_t result = local(wasm::F32);
        pushAsReal(o.a, ta);
        c_.op(Op::LocalTee, x);
        pushAsReal(o.b, tb);
        c_.op(Op::LocalTee, y);
        c_.op(fop);
        c_.op(Op::LocalTee, result);
        c_.op(Op::LocalGet, result);
        c_.op(Op::F32Ne);
        openIf(wasm::Void);  // a NaN: the left's, else the right's, else the default NaN
        nanOf(x);
        openIf(wasm::F32);
        c_.op(Op::LocalGet, x);
        c_.op(Op::Else);
        nanOf(y);
        openIf(wasm::F32);
        c_.op(Op::LocalGet, y);
        c_.op(Op::Else);
        float defaultNaN = 0;
        const std::uint32_t bits = 0xffc00000u;
        std::memcpy(&defaultNaN, &bits, sizeof defaultNaN);
        c_.f32Const(defaultNaN);
        closeIf();
        closeIf();
        c_.op(Op::LocalSet, result);
        closeIf();
        c_.op(Op::LocalGet, result);
        set(o.dst, 1);
    }

    void nanOf(std::uint32_t x) {
        c_.op(Op::LocalGet, x);
        c_.op(Op::LocalGet, x);
        c_.op(Op::F32Ne);
    }

    // "deleni nulou" when the divisor is zero (a real: either zero).
    void divisorCheck(const cislo* b, int tb) {
        if (keyOf(b) < 0) {
            if (tb == 0 ? b->hodn.cele == 0 : b->hodn.real == 0.0f) endWith(WasmDivision);
            return;
        }
        if (tb == 0) {
            pushInt(b);
            c_.op(Op::I32Eqz);
        } else {
            pushReal(b);
            c_.f32Const(0.0f);
            c_.op(Op::F32Eq);
        }
        openIf(wasm::Void);
        endWith(WasmDivision);
        closeIf();
    }

    // The side converts exactly and lies below 2^24 in magnitude: a constant, or one the
    // analysis proved to.
    static bool converts(const cislo* c, const Fact& f) {
        if (keyOf(c) < 0) return std::int64_t{c->hodn.cele} > -Lim && std::int64_t{c->hodn.cele} < Lim;
        return f.lo > -double(Lim) && f.hi < double(Lim);
    }

    // Pushes 1 when a rel b holds, 0 when not. Integers compare as integers where single
    // precision cannot change the answer: 16-bit ones always; 32-bit ones when one side
    // converts exactly and lies below 2^24 in magnitude (rounding is monotonic, and reaches
    // that side only from values equal to it). Else both as reals: a NaN makes every
    // relation false but "<>".
    void condition(const FastOp& o, Relation rel, int t, const OpFacts& k) {
        const int ta = t >> 1;
        const int tb = t & 1;
        if (t == 0 && (Narrow || converts(o.a, k.a) || converts(o.b, k.b))) {
            pushInt(o.a);
            pushInt(o.b);
            static constexpr Op ints[] = {Op::I32Eq, Op::I32Ne, Op::I32LtS, Op::I32GtS, Op::I32LeS, Op::I32GeS};
            return c_.op(ints[static_cast<int>(rel)]);
        }
        pushAsReal(o.a, ta);
        pushAsReal(o.b, tb);
        static constexpr Op reals[] = {Op::F32Eq, Op::F32Ne, Op::F32Lt, Op::F32Gt, Op::F32Le, Op::F32Ge};
        c_.op(reals[static_cast<int>(rel)]);
    }

    // ReadInt, ReadReal: the helper reads into the variable's cell, which holds its value
    // first, since a number that cannot be read leaves it as it was.
    void read(const FastOp& o, int typ) {
        const int key = keyOf(o.dst);
        if (key < 0 || key >= MemorySize) throw Refused{};
        writeCell(key, typ);
        c_.i32(static_cast<std::int32_t>(addressOf(cellOf(key))));
        c_.i32(typ);
        c_.op(Op::Call, HelperRead);
        loadCell(key, typ);
        set(o.dst, typ);
        if (readBound_ > 0 && typ == 0) {  // beyond the bound: on in the fast path
            const std::uint32_t x = static_cast<std::uint32_t>(home_[key][0]);
            c_.op(Op::LocalGet, x);
            c_.i32(readBound_);
            c_.op(Op::I32Add);
            c_.i32(2 * readBound_);
            c_.op(Op::I32LeU);
            leaveUnless(static_cast<int>(&o - ops) + 1);
        }
    }
};

}  // namespace

std::vector<std::uint8_t> emitWasm() {
    try {
        Compiler c;
        return c.compile();
    } catch (const Refused&) {
        return {};
    }
}
