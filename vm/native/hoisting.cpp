// Native code: what a counting loop reads but never changes, made once before its test: an
// integer variable converted to single precision, an integer operation of its body.
#include "vm/native/compiler.h"

namespace native {

// Hoists, in each version, the integer operations of a counting loop that need no
// check there, lie where each pass runs them (the body's first operations,
// before any jump or jump target), read only constants and variables the loop never
// writes, and make a stack cell that only the rest of their block reads: each such cell
// is written in the block before every read of it anywhere, so nothing outside the
// block can see that the cell itself no longer holds the result. Jumps from outside the
// loop go only to its test, whose code makes the hoisted values first.
void Compiler::planHoisting() {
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
void Compiler::planConversions(int t, int s) {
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

bool Compiler::convertedIn(int key, int t) const {
    return std::any_of(converted_.begin(), converted_.end(),
                       [key, t](const Converted& c) { return c.key == key && c.before == t; });
}

// No jump from outside ops[t..s] lands inside it but at t.
bool Compiler::enteredFromOutside(int t, int s) {
    for (int i = 0; i < opCount; ++i) {
        if (!shapeOf(ops[i].code).jumps || (i >= t && i <= s)) continue;
        const int to = static_cast<int>(ops[i].jump - ops);
        if (to > t && to <= s) return true;
    }
    return false;
}

// An integer operation with its operands constants or variables that no operation of
// ops[t..s] writes, its result a stack cell.
bool Compiler::invariant(const FastOp& o, int t, int s) {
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
bool Compiler::unchecked(const FastOp& o, int v) const {
    const OpFacts& f = facts_[v][static_cast<std::size_t>(&o - ops)];
    const std::int64_t limit = !Narrow && v == Bounded ? BoundedResults : Lim;
    return integerExact(operatorOf(o.code), f.a, f.b, double(limit));
}

// The last operation that may read what ops[j] writes: before the cell is written
// again or the block ends (no read beyond, the cell being block-local).
int Compiler::readersEnd(int j, const std::vector<bool>& target) {
    const cislo* c = ops[j].dst;
    int k = j + 1;
    for (; k < opCount && !target[static_cast<std::size_t>(k)]; ++k) {
        if (writes(ops[k], c)) return reads(ops[k], c) ? k : k - 1;
        if (shapeOf(ops[k].code).jumps) return k;
    }
    return k - 1;
}

// Every read of the integer cell c, anywhere, follows a write of it in the same block.
bool Compiler::blockLocal(const cislo* c, const std::vector<bool>& target) {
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
bool Compiler::reads(const FastOp& o, const cislo* c) {
    const OpShape& shape = shapeOf(o.code);
    return (shape.a != Kind::No && o.a == c && typeOf(shape.a, o) == 0) ||
           (shape.b != Kind::No && o.b == c && typeOf(shape.b, o) == 0) || (o.code == OpStepJump && o.dst == c);
}

bool Compiler::writes(const FastOp& o, const cislo* c) {
    const OpShape& shape = shapeOf(o.code);
    return shape.dst != Kind::No && o.dst == c;
}

bool Compiler::isHoisted(int i) const {
    return std::any_of(hoisted_.begin(), hoisted_.end(),
                       [this, i](const Hoisted& h) { return h.op == i && h.in[version_]; });
}

void Compiler::convertBefore(const Converted& c) {
    intAsReal(Xbyak::Xmm(c.reg), destination(&m[c.key], 0));
    if (explain_)
        std::fprintf(stderr, "native %4d %-10s variable %d converted once before the loop\n", c.before,
                     shapeOf(ops[c.before].code).name, c.key);
}

// The hoisted operation, into its register.
void Compiler::hoist(const Hoisted& h) {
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

}  // namespace native
