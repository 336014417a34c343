// The analysis before code generation: for every cell an operation reads, an interval its
// value lies in and whether it may be a NaN (vm/native/README.md, "Facts").
//
// The operations are walked in order, as they run when no jump is taken, carrying one
// fact per cell. A jump hands the facts to its target, where they are joined with those
// of every other way in; a conditional jump first narrows them by what its comparison
// says on each way. A backward jump that widens its target's facts means another walk;
// from the third walk on, a bound that still moves goes to the end of its range at once,
// so the walks end. Only a backward jump widens: every loop has one, and the facts that
// flow into an inner loop from outside stay as narrow as the outer loop makes them. The facts that reach an operation
// in the last walk hold whenever it runs. Reads and unknown cells start with everything possible.
#include "vm/native/analysis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double IntMin = PELUNK_INT_BITS == 16 ? -32768.0 : -2147483648.0;
constexpr double IntMax = PELUNK_INT_BITS == 16 ? 32767.0 : 2147483647.0;
constexpr double Exact = 0x1p24;  // integers up to it convert to single precision exactly
constexpr int MaxWalks = 40;      // a bound moved at walk 3 is at its end by then
// Under a bound on reads, 32-bit code keeps every integer result within this, leaving for
// code compiled without the bound where one would not be (analysis.h): a counter kept so
// steps by 1 and stays below 2^24.
constexpr double Kept = BoundedResults;

Fact anyInt() { return Fact{IntMin, IntMax, false}; }
Fact anyReal() { return Fact{-Inf, Inf, true}; }
Fact anyOf(int typ) { return typ == 0 ? anyInt() : anyReal(); }

// No bound is ever a NaN: the arithmetic of bounds makes one from inf - inf, 0 * inf or
// inf / inf, and a NaN bound would pass every comparison made with it. Every fact made
// from computed bounds goes through here, where such a bound becomes the widest there is.
double lowest(double x) { return std::isnan(x) ? -Inf : x; }
double highest(double x) { return std::isnan(x) ? Inf : x; }
Fact fact(double lo, double hi, bool nan) { return Fact{lowest(lo), highest(hi), nan}; }
double least(double a, double b) { return std::isnan(a) || std::isnan(b) ? -Inf : std::min(a, b); }
double most(double a, double b) { return std::isnan(a) || std::isnan(b) ? Inf : std::max(a, b); }

// The bounds of a single-precision result whose exact value lies in [lo, hi]: rounding
// moves a value by at most 2^-24 of itself (2^-149 near zero), and beyond FLT_MAX it
// may become infinite; it never changes the sign, and an infinity stays itself. The
// margin is wider than that, for the rounding of these doubles.
double below(double x) {
    if (std::isnan(x)) return -Inf;
    if (std::isinf(x)) return x;
    const double r = x - std::fabs(x) * 0x1p-22 - 0x1p-140;
    if (x >= 0) return std::max(r, 0.0);
    return r < -FLT_MAX ? -Inf : r;
}
double above(double x) {
    if (std::isnan(x)) return Inf;
    if (std::isinf(x)) return x;
    const double r = x + std::fabs(x) * 0x1p-22 + 0x1p-140;
    if (x <= 0) return std::min(r, 0.0);
    return r > FLT_MAX ? Inf : r;
}
Fact rounded(double lo, double hi, bool nan) { return fact(below(lo), above(hi), nan); }

bool mayBeInfinite(const Fact& f) { return f.lo == -Inf || f.hi == Inf; }
bool mayBeZero(const Fact& f) { return f.lo <= 0 && f.hi >= 0; }

// Within [-c, c]; anything there if nothing of f is.
Fact clamped(const Fact& f, double c) {
    const Fact in = fact(std::max(f.lo, -c), std::min(f.hi, c), false);
    return in.lo <= in.hi ? in : Fact{-c, c, false};
}

// The integer result of addInt, subInt, mulInt: exact where operands and result lie
// within 2^24 (16 bits: where the result fits); anything otherwise. With clamp > 0 (32
// bits, code that leaves for the other version where an integer result would lie beyond
// [-clamp, clamp]) a result within it: of operands within 2^24 the exact one (the integer
// instruction made it), of others whatever the single-precision road gave.
Fact integer(const Fact& l, const Fact& r, double lo, double hi, double clamp) {
    if (clamp > 0) return l.small() && r.small() ? clamped(fact(lo, hi, false), clamp) : Fact{-clamp, clamp, false};
    if (PELUNK_INT_BITS == 16 ? lo >= IntMin && hi <= IntMax : l.small() && r.small() && lo >= -Exact && hi <= Exact)
        return Fact{lo, hi, false};
    return anyInt();
}

// A product's bound; an infinity times zero is a NaN, counted apart, and 0 here: the
// products near it are 0 and those of the other corners.
double times(double x, double y) {
    const double xy = x * y;
    return std::isnan(xy) ? 0.0 : xy;
}

// The interval of the exact results l op r (Plus, Minus, Times) of values within l and r.
void exactRange(int op, const Fact& l, const Fact& r, double& lo, double& hi, bool square = false) {
    if (op == Plus) {
        lo = lowest(l.lo + r.lo);
        hi = highest(l.hi + r.hi);
    } else if (op == Minus) {
        lo = lowest(l.lo - r.hi);
        hi = highest(l.hi - r.lo);
    } else {
        const double c[] = {times(l.lo, r.lo), times(l.lo, r.hi), times(l.hi, r.lo), times(l.hi, r.hi)};
        lo = square ? (mayBeZero(l) ? 0.0 : std::min(c[0], c[3])) : *std::min_element(std::begin(c), std::end(c));
        hi = *std::max_element(std::begin(c), std::end(c));
    }
}

Fact negated(const Fact& f) { return Fact{-f.hi, -f.lo, f.nan}; }

// square: l and r are one cell, so the product is no less than 0.
Fact product(const Fact& l, const Fact& r, bool whole, bool square, double clamp) {
    double lo = 0;
    double hi = 0;
    exactRange(Times, l, r, lo, hi, square);
    if (whole) return integer(l, r, lo, hi, clamp);
    const bool nan = l.nan || r.nan || (mayBeInfinite(l) && mayBeZero(r)) || (mayBeZero(l) && mayBeInfinite(r));
    return rounded(lo, hi, nan);
}

Fact sum(const Fact& l, const Fact& r, bool whole, double clamp = 0) {
    double lo = 0;
    double hi = 0;
    exactRange(Plus, l, r, lo, hi);
    if (whole) return integer(l, r, lo, hi, clamp);
    // A NaN only from infinities of opposite signs.
    const bool nan = l.nan || r.nan || (l.hi == Inf && r.lo == -Inf) || (l.lo == -Inf && r.hi == Inf);
    return rounded(lo, hi, nan);
}

Fact difference(const Fact& l, const Fact& r, bool whole, double clamp) {
    if (!whole) return sum(l, negated(r), false);
    double lo = 0;
    double hi = 0;
    exactRange(Minus, l, r, lo, hi);
    return integer(l, r, lo, hi, clamp);
}

// l / r where the run goes on: r is not zero. An integer r is then at least 1 in magnitude.
Fact quotient(const Fact& l, const Fact& r, bool integerDivisor) {
    const bool nan = l.nan || r.nan || (mayBeInfinite(l) && mayBeInfinite(r));
    if (r.nonzero()) {
        const double q[] = {l.lo / r.lo, l.lo / r.hi, l.hi / r.lo, l.hi / r.hi};
        if (std::any_of(std::begin(q), std::end(q), [](double x) { return std::isnan(x); }))
            return Fact{-Inf, Inf, nan};
        return rounded(*std::min_element(std::begin(q), std::end(q)), *std::max_element(std::begin(q), std::end(q)),
                       nan);
    }
    if (!integerDivisor) return Fact{-Inf, Inf, nan};
    const double largest = most(std::fabs(l.lo), std::fabs(l.hi));
    return rounded(-largest, largest, nan);
}

double integerAtMost(double x, bool strict);
double integerAtLeast(double x, bool strict) { return -integerAtMost(-x, strict); }

// The largest integer whose single-precision value is at most x (strict: below x).
double integerAtMost(double x, bool strict) {
    if (std::isinf(x)) return x;
    if (std::fabs(x) < Exact) {
        const double f = std::floor(x);
        return strict && f == x ? f - 1 : f;
    }
    return x + std::fabs(x) * 0x1p-22 + 1;
}

Relation opposite(Relation rel) {
    switch (rel) {
    case Relation::Eq: return Relation::Ne;
    case Relation::Ne: return Relation::Eq;
    case Relation::Lt: return Relation::Ge;
    case Relation::Gt: return Relation::Le;
    case Relation::Le: return Relation::Gt;
    case Relation::Ge: return Relation::Lt;
    }
    return rel;
}

}  // namespace

namespace lattice {

Fact asReal(const Fact& i) { return i.small() ? Fact{i.lo, i.hi, false} : rounded(i.lo, i.hi, false); }

Fact arithmetic(FastCode code, const Fact& l, const Fact& r, bool square, double clamp) {
    const int types = typesOf(code);
    const Fact x = (types & 2) != 0 ? l : asReal(l);
    const Fact y = (types & 1) != 0 ? r : asReal(r);
    const bool whole = types == 0;
    switch (static_cast<Operator>(operatorOf(code))) {
    case Plus: return whole ? sum(l, r, true, clamp) : sum(x, y, false);
    case Minus: return whole ? difference(l, r, true, clamp) : difference(x, y, false, 0);
    case Times: return whole ? product(l, r, true, square, clamp) : product(x, y, false, square, 0);
    case Divide: return quotient(x, y, (types & 1) == 0);
    case Eq:
    case NotEq:
    case Less:
    case Greater:
    case LessOrEq:
    case GreaterOrEq: break;  // a relation: no arithmetic family
    }
    return anyReal();
}

Fact movedInt(const Fact& a, bool bounded) {
    if (PELUNK_INT_BITS == 16 || a.small()) return a;
    return bounded ? clamped(a, Exact) : anyInt();
}

Fact negatedInt(const Fact& a) { return a.lo > IntMin ? negated(a) : anyInt(); }
Fact negatedReal(const Fact& a) { return negated(a); }

Fact stepped(const Fact& counter, int k, bool bounded) {
    const Fact step{double(k), double(k), false};
    const Fact next = sum(counter, step, true);
    return bounded && !next.small() ? clamped(sum(counter, step, true, IntMax), Exact - 1) : next;
}

Fact readInt(double bound) {
    return bound > 0 ? Fact{std::max(-bound, IntMin), std::min(bound, IntMax), false} : anyInt();
}

Fact join(const Fact& a, const Fact& b) { return Fact{least(a.lo, b.lo), most(a.hi, b.hi), a.nan || b.nan}; }

// Where l rel r holds (compared in single precision), what each side can still be. False,
// with l and r as they were, where that leaves either side with no value: the way cannot
// be taken if the facts hold, and nothing learnt there is used, so an empty interval is
// never taken as a fact.
bool narrow(Fact& l, bool lWhole, Fact& r, bool rWhole, Relation rel) {
    const Fact x = lWhole ? asReal(l) : l;
    const Fact y = rWhole ? asReal(r) : r;
    const bool strict = rel == Relation::Lt || rel == Relation::Gt;
    Fact nl = l;
    Fact nr = r;
    auto capHi = [strict](Fact& f, bool whole, double bound) {
        f.hi = std::min(f.hi, highest(whole ? integerAtMost(bound, strict) : bound));
        f.nan = false;
    };
    auto capLo = [strict](Fact& f, bool whole, double bound) {
        f.lo = std::max(f.lo, lowest(whole ? integerAtLeast(bound, strict) : bound));
        f.nan = false;
    };
    switch (rel) {
    case Relation::Lt:
    case Relation::Le:
        capHi(nl, lWhole, y.hi);
        capLo(nr, rWhole, x.lo);
        break;
    case Relation::Gt:
    case Relation::Ge:
        capLo(nl, lWhole, y.lo);
        capHi(nr, rWhole, x.hi);
        break;
    case Relation::Eq:
        capHi(nl, lWhole, y.hi);
        capLo(nl, lWhole, y.lo);
        capHi(nr, rWhole, x.hi);
        capLo(nr, rWhole, x.lo);
        break;
    case Relation::Ne: break;
    }
    if (nl.empty() || nr.empty()) return false;
    l = nl;
    r = nr;
    return true;
}

bool holdsOnNaN(Relation rel) { return rel == Relation::Ne; }
Relation negation(Relation rel) { return opposite(rel); }

}  // namespace lattice

namespace {

using namespace lattice;

bool same(const Fact& a, const Fact& b) { return a.lo == b.lo && a.hi == b.hi && a.nan == b.nan; }

// An element of a vector by an int index: the analysis counts operations, slots and labels
// in ints, as the decoder does.
template <class T>
decltype(auto) at(std::vector<T>& v, int i) {
    return v[static_cast<std::size_t>(i)];
}
template <class T>
decltype(auto) at(const std::vector<T>& v, int i) {
    return v[static_cast<std::size_t>(i)];
}

class Analysis {
public:
    explicit Analysis(double bound) : bound_(bound), bounded_(PELUNK_INT_BITS == 32 && bound > 0) {}

    std::vector<OpFacts> run() {
        std::vector<OpFacts> facts(static_cast<std::size_t>(opCount), unknown());
        if (!prepare()) return facts;
        for (int walk = 0; walk < MaxWalks; ++walk) {
            if (!walkOnce(walk >= 2, facts)) return facts;  // nothing moved: the fixed point
        }
        for (OpFacts& f : facts) f = unknown();  // no fixed point: nothing known
        return facts;
    }

private:
    using Facts = std::vector<Fact>;  // one per slot

    double bound_;                // > 0: what an integer read (32 bits: any integer made) is within
    bool bounded_;                // integers made are kept within Kept by code that checks them
    std::vector<int> slotOf_;     // per key * 2 + type: the slot, or -1
    std::vector<int> slotType_;   // per slot: 0 integer, 1 real
    std::vector<int> labelOf_;    // per operation: its label, or -1
    std::vector<Facts> atLabel_;  // per label: the join of the ways in so far
    std::vector<bool> reached_;   // per label: some way in is known
    Facts now_;                   // the facts where the walk stands

    static OpFacts unknown() { return OpFacts{anyReal(), anyReal(), anyReal()}; }
    int slots() const { return static_cast<int>(slotType_.size()); }

    // Every cell read or written gets a slot per type; a label per jump target.
    bool prepare() {
        slotOf_.assign(2 * std::size_t{MemorySize + StackSize}, -1);
        labelOf_.assign(static_cast<std::size_t>(opCount) + 1, -1);
        int labels = 0;
        for (int i = 0; i < opCount; ++i) {
            const FastOp& o = ops[i];
            const OpShape& s = shapeOf(o.code);
            const Kind kinds[] = {s.a, s.b, s.dst};
            const cislo* cells[] = {o.a, o.b, o.dst};
            for (int k = 0; k < 3; ++k) {
                if (kinds[k] == Kind::No) continue;
                if (cells[k] == nullptr) return false;
                const int key = cellKey(cells[k]);
                if (key == ForeignKey) return false;
                if (key == ConstantKey) continue;
                int& slot = at(slotOf_, slotIndex(key, typeOf(kinds[k], o)));
                if (slot < 0) {
                    slot = slots();
                    slotType_.push_back(typeOf(kinds[k], o));
                }
            }
            if (s.jumps) {
                if (o.jump == nullptr || o.jump < ops || o.jump >= ops + opCount) return false;
                int& label = at(labelOf_, static_cast<int>(o.jump - ops));
                if (label < 0) label = labels++;
            }
        }
        atLabel_.assign(static_cast<std::size_t>(labels), Facts(static_cast<std::size_t>(slots())));
        reached_.assign(static_cast<std::size_t>(labels), false);
        return true;
    }

    static int slotIndex(int key, int typ) { return 2 * key + typ; }

    // The slot of a cell taken as typ, or -1 for a constant.
    int slotOf(const cislo* c, int typ) const {
        const int key = cellKey(c);
        return key >= 0 ? at(slotOf_, slotIndex(key, typ)) : -1;
    }

    // The fact of a cell read as typ: a constant's value, else what the walk carries.
    Fact read(const cislo* c, int typ) const {
        if (cellKey(c) == ConstantKey) {
            if (c->typ == 0) return Fact{double(c->hodn.cele), double(c->hodn.cele), false};
            const double r = c->hodn.real;
            return std::isnan(r) ? anyReal() : Fact{r, r, false};
        }
        const int slot = slotOf(c, typ);
        return slot >= 0 ? at(now_, slot) : anyOf(typ);
    }

    void write(const cislo* c, int typ, const Fact& f) {
        const int slot = slotOf(c, typ);
        if (slot >= 0) at(now_, slot) = f;
    }

    // The facts of a way into the label join those it has; true when they changed.
    // Widening pushes a bound that moved to the end of its range.
    bool flowInto(int label, const Facts& way, bool widen) {
        Facts& in = at(atLabel_, label);
        if (!at(reached_, label)) {
            at(reached_, label) = true;
            in = way;
            return true;
        }
        bool changed = false;
        for (int s = 0; s < slots(); ++s) {
            Fact& old = at(in, s);
            Fact joined = join(old, at(way, s));
            if (widen) {
                const bool whole = at(slotType_, s) == 0;
                if (joined.lo < old.lo) joined.lo = whole ? widenedDown(joined.lo) : -Inf;
                if (joined.hi > old.hi) joined.hi = whole ? widenedUp(joined.hi) : Inf;
            }
            if (!same(joined, old)) {
                old = joined;
                changed = true;
            }
        }
        return changed;
    }

    // Where a widened integer bound goes: the end of its range, or first the bound on
    // integers the facts assume, which a value kept within it never passes.
    double widenedUp(double x) const {
        if (bounded() && x <= bound_) return bound_;
        return bounded() && x <= Kept ? Kept : IntMax;
    }
    // The same downwards, where the range ends at IntMin, one beyond -IntMax.
    double widenedDown(double x) const {
        const double w = widenedUp(-x);
        return w == IntMax ? IntMin : -w;
    }

    bool bounded() const { return bounded_; }

    // The facts on the way where the branch's relation holds (holds) or fails.
    Facts branchWay(const FastOp& o, bool holds) const {
        const Relation rel = relationOfBranch(o.code);
        const int types = typesOf(o.code);
        const bool lWhole = (types & 2) == 0;
        const bool rWhole = (types & 1) == 0;
        Fact l = read(o.a, lWhole ? 0 : 1);
        Fact r = read(o.b, rWhole ? 0 : 1);
        Facts way = now_;
        // Where a relation fails on a NaN (all but <>), only a NaN-free failure says the
        // opposite; where it holds on a NaN (<>), only its failure says anything.
        const bool sure = holdsOnNaN(rel) ? !holds : holds || (!l.nan && !r.nan);
        if (sure && narrow(l, lWhole, r, rWhole, holds ? rel : negation(rel))) {
            const int ls = slotOf(o.a, lWhole ? 0 : 1);
            const int rs = slotOf(o.b, rWhole ? 0 : 1);
            if (ls >= 0) at(way, ls) = l;
            if (rs >= 0) at(way, rs) = r;
        }
        return way;
    }

    // The walk arrives at operation i, live when the operation before falls through to it:
    // at a jump target, the ways in so far are joined. Whether i can run.
    bool arrive(int i, bool live) {
        const int label = at(labelOf_, i);
        if (label < 0) return live;
        if (live) flowInto(label, now_, false);
        if (!at(reached_, label)) return false;
        now_ = at(atLabel_, label);
        return true;
    }

    // What each field of o reads before it runs.
    OpFacts operands(const FastOp& o) const {
        const OpShape& s = shapeOf(o.code);
        auto field = [&](Kind kind, const cislo* c) { return kind == Kind::No ? anyReal() : read(c, typeOf(kind, o)); };
        return OpFacts{field(s.a, o.a), field(s.b, o.b), field(s.dst, o.dst)};
    }

    // The rule of o: the facts after it on the way that falls through, each jump's facts
    // into its target (again: a backward jump moved them). False where nothing falls
    // through.
    bool transfer(const FastOp& o, const OpFacts& f, bool widen, bool& again) {
        const bool backward = shapeOf(o.code).jumps && o.jump <= &o;
        auto jumpWith = [&](const Facts& way) {
            if (flowInto(at(labelOf_, static_cast<int>(o.jump - ops)), way, widen && backward) && backward)
                again = true;
        };
        switch (o.code) {
            FAST_ARITHMETIC_CASES {
                const bool square = o.a == o.b && (o.code == OpMulII || o.code == OpMulRR);
                write(o.dst, typeOf(shapeOf(o.code).dst, o),
                      arithmetic(o.code, f.a, f.b, square, bounded() ? Kept : 0));
                return true;
            }
            FAST_BRANCH_CASES {
                jumpWith(branchWay(o, false));
                now_ = branchWay(o, true);
                return true;
            }
        case OpCopy: write(o.dst, o.typ & 1, f.a); return true;
        case OpMoveInt: write(o.dst, 0, movedInt(f.a, bounded())); return true;
        case OpToReal: write(o.dst, 1, asReal(f.a)); return true;
        case OpNegInt: write(o.dst, 0, negatedInt(f.a)); return true;
        case OpNegReal: write(o.dst, 1, negatedReal(f.a)); return true;
        case OpCompare: write(o.dst, 0, Fact{0, 1, false}); return true;
        case OpStepJump:
            write(o.dst, 0, stepped(f.dst, o.aux, bounded()));
            jumpWith(now_);
            return false;
        case OpJump: jumpWith(now_); return false;
        case OpJumpIfZero: jumpWith(now_); return true;
        case OpReadInt: write(o.dst, 0, readInt(bound_)); return true;
        case OpReadReal: write(o.dst, 1, anyReal()); return true;
        case OpStop:
        case OpOverflow:
        case OpBadAddress:
        case OpTypeClash: return false;
        case OpWriteInt:
        case OpWriteReal:
        case OpWriteText:
        case OpWriteLine:
        case FastCodeCount: return true;  // no cell changes
        }
        return true;
    }

    // One walk over the operations, recording the facts before each; true when a backward
    // jump moved its target's facts, so that another walk is needed. Every cell starts
    // with everything its type can hold.
    bool walkOnce(bool widen, std::vector<OpFacts>& facts) {
        now_.assign(static_cast<std::size_t>(slots()), anyReal());
        for (int s = 0; s < slots(); ++s) at(now_, s) = anyOf(at(slotType_, s));
        bool live = true;
        bool again = false;
        for (int i = 0; i < opCount; ++i) {
            live = arrive(i, live);
            OpFacts& f = at(facts, i);
            f = live ? operands(ops[i]) : unknown();
            if (live) live = transfer(ops[i], f, widen, again);
        }
        return again;
    }
};

}  // namespace

bool Fact::finite() const { return !nan && lo > -Inf && hi < Inf; }

int cellKey(const cislo* c) {
    const auto a = reinterpret_cast<std::uintptr_t>(c);
    const auto mStart = reinterpret_cast<std::uintptr_t>(m);
    const auto zStart = reinterpret_cast<std::uintptr_t>(z);
    if (a >= mStart && a < mStart + sizeof m)
        return (a - mStart) % sizeof(cislo) == 0 ? static_cast<int>((a - mStart) / sizeof(cislo)) : ForeignKey;
    if (a >= zStart && a < zStart + sizeof z)
        return (a - zStart) % sizeof(cislo) == 0 ? MemorySize + static_cast<int>((a - zStart) / sizeof(cislo))
                                                 : ForeignKey;
    return ConstantKey;
}

std::vector<OpFacts> analyse(double readBound) { return Analysis(readBound).run(); }

bool integerExact(int op, const Fact& l, const Fact& r, double limit) {
    if (l.empty() || r.empty()) return false;
    double lo = 0;
    double hi = 0;
    exactRange(op, l, r, lo, hi);
    const bool inRange = lo >= -limit && hi <= limit;
    if (PELUNK_INT_BITS == 16) return op != Times || inRange;
    return l.small() && r.small() && inRange;
}

void describe(char* out, std::size_t size, const Fact& f) {
    std::snprintf(out, size, "[%.9g, %.9g]%s", f.lo, f.hi, f.nan ? " or NaN" : "");
}
