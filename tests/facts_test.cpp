// The rules of native code's analysis, one by one, on concrete values: for every operation
// and comparison it models, operand facts are drawn from a pool of bounds (the edges at 0,
// 2^24, the width, FLT_MAX and the infinities among them), values are drawn from each fact
// (its ends, both zeros, the infinities and a NaN where the fact allows them, the edges
// inside it, values between), the operation is done as the machine does it (single
// precision, the NaN rule, integers through single precision and floored to the platform
// int), and the result must lie in the fact the rule gives; on each way of a comparison,
// every pair of values that takes that way must keep its facts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vm/machine.h"
#include "vm/native/analysis.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double IntMin = PELUNK_INT_BITS == 16 ? -32768.0 : -2147483648.0;
constexpr double IntMax = PELUNK_INT_BITS == 16 ? 32767.0 : 2147483647.0;
constexpr double Kept = BoundedResults;

bool holds(const Fact& f, double x) {
    if (std::isnan(x)) return f.nan;
    return f.lo <= x && x <= f.hi;
}

std::string text(const Fact& f) {
    char out[96];
    describe(out, sizeof out, f);
    return out;
}

class Draw {
public:
    explicit Draw(unsigned seed) : rng_(seed) {}

    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    // An integer fact: bounds from the edges of 2^24 and the width, or anything.
    Fact intFact() {
        static const double edges[] = {IntMin, IntMin + 1, -0x1p24 - 1, -0x1p24, -Kept, -4097,  -2,         -1,    0,
                                       1,      2,          3,           4097,    Kept,  0x1p24, 0x1p24 + 1, IntMax};
        double lo = edges[pick(std::size(edges))];
        double hi = edges[pick(std::size(edges))];
        if (pick(4) == 0) lo = std::floor(between(IntMin, IntMax));
        lo = std::clamp(lo, IntMin, IntMax);
        hi = std::clamp(hi, IntMin, IntMax);
        if (lo > hi) std::swap(lo, hi);
        return Fact{lo, hi, false};
    }

    // A real fact: bounds from the edges of single precision, zero and the infinities
    // (bounds beyond FLT_MAX too, as the arithmetic of bounds makes them), maybe a NaN.
    Fact realFact() {
        static const double edges[] = {-Inf, -1e76, -FLT_MAX, -1e30, -0x1p24, -2.5,   -1,   -FLT_MIN, 0,    FLT_MIN,
                                       0.5,  1,     2,        3,     4097,    0x1p24, 1e30, FLT_MAX,  1e76, Inf};
        double lo = edges[pick(std::size(edges))];
        double hi = edges[pick(std::size(edges))];
        if (lo > hi) std::swap(lo, hi);
        return Fact{lo, hi, pick(3) == 0};
    }

    Fact fact(bool whole) { return whole ? intFact() : realFact(); }

    // A value of an integer fact, as the platform int holds it.
    double intValue(const Fact& f) {
        const double inner[] = {f.lo,       f.hi, 0,     1,        -1,     0x1p24, -0x1p24, 0x1p24 + 1, -0x1p24 - 1,
                                0x1p24 - 1, Kept, -Kept, Kept + 1, IntMin, IntMax, 4097,    -4097};
        for (int tries = 0; tries < 8; ++tries) {
            const double x = pick(3) == 0 ? std::floor(between(f.lo, f.hi)) : inner[pick(std::size(inner))];
            if (x >= f.lo && x <= f.hi) return x;
        }
        return f.lo;
    }

    // A value of a real fact, as single precision holds it; a fact may hold none (such as
    // [1e76, 1e76], which the arithmetic of bounds makes), and then the NaN stands for it.
    float realValue(const Fact& f) {
        if (f.nan && pick(6) == 0) return pick(2) == 0 ? std::nanf("") : -std::nanf("");
        const double inner[] = {f.lo,
                                f.hi,
                                0.0,
                                -0.0,
                                Inf,
                                -Inf,
                                FLT_MAX,
                                -FLT_MAX,
                                0x1p24,
                                0x1p24 + 2,
                                1,
                                -1,
                                FLT_MIN,
                                std::nextafter(f.lo, Inf),
                                std::nextafter(f.hi, -Inf)};
        for (int tries = 0; tries < 8; ++tries) {
            const double x = pick(3) == 0 ? between(f.lo, f.hi) : inner[pick(std::size(inner))];
            const float r = static_cast<float>(x);
            if (r >= f.lo && r <= f.hi) return r;
        }
        // The single nearest an end inside the fact.
        for (const double end : {f.lo, f.hi}) {
            const float r = static_cast<float>(end);
            for (const float x : {r, std::nextafter(r, INFINITY), std::nextafter(r, -INFINITY)})
                if (x >= f.lo && x <= f.hi) return x;
        }
        return std::nanf("");  // no single lies in it
    }

    // Whether a value drawn from f is one of f's, not the stand-in for none.
    static bool of(const Fact& f, double x) { return !std::isnan(x) || f.nan; }

private:
    std::mt19937 rng_;

    // A value between lo and hi, spread over the magnitudes where the range is wide.
    double between(double lo, double hi) {
        const double l = std::max(lo, -3.4e38);
        const double h = std::min(hi, 3.4e38);
        if (!(l <= h)) return lo;
        std::uniform_real_distribution<double> u(0, 1);
        if (h - l > 1e6 && pick(2) == 0) {
            const double m = std::exp(u(rng_) * std::log(std::max(std::fabs(l), std::fabs(h)) + 1));
            const double x = pick(2) == 0 ? m : -m;
            if (x >= l && x <= h) return x;
        }
        return l + (h - l) * u(rng_);
    }
};

PlatInt asInt(double x) { return static_cast<PlatInt>(x); }

// The machine's integer operation: through single precision, floored to the platform int.
double machineInt(int op, double l, double r) {
    const float a = static_cast<float>(asInt(l));
    const float b = static_cast<float>(asInt(r));
    const float x = op == Plus ? a + b : op == Minus ? a - b : a * b;
    return floorToPlat(x);
}

// The machine's real operation with the NaN rule; false where the run ends (a zero divisor).
bool machineReal(int op, float a, float b, float& result) {
    if (op == Divide && b == 0.0f) return false;
    const float x = op == Plus ? a + b : op == Minus ? a - b : op == Times ? a * b : a / b;
    result = nanRule(x, a);
    return true;
}

bool compares(Relation rel, float a, float b) {
    switch (rel) {
    case Relation::Eq: return a == b;
    case Relation::Ne: return a != b;
    case Relation::Lt: return a < b;
    case Relation::Gt: return a > b;
    case Relation::Le: return a <= b;
    case Relation::Ge: return a >= b;
    }
    return false;
}

constexpr int Rounds = 4000;  // operand facts per operation
constexpr int Values = 40;    // value pairs per pair of facts

// Every arithmetic operation, each operand type, plain and (32 bits) kept within
// BoundedResults, squares too: the machine's result lies in the rule's fact.
TEST(Facts, ArithmeticHoldsItsValues) {
    Draw d(PELUNK_INT_BITS);
    for (int op = Plus; op <= Divide; ++op)
        for (int types = 0; types < 4; ++types)
            for (int round = 0; round < Rounds && !testing::Test::HasFailure(); ++round) {
                const FastCode code = arithmeticCode(op, types);
                const bool lWhole = (types & 2) == 0;
                const bool rWhole = (types & 1) == 0;
                const bool square = round % 5 == 0 && types % 3 == 0 && op == Times;
                const Fact l = d.fact(lWhole);
                const Fact r = square ? l : d.fact(rWhole);
                const double clamp = PELUNK_INT_BITS == 32 && types == 0 && op != Divide && round % 2 == 1 ? Kept : 0;
                const Fact result = lattice::arithmetic(code, l, r, square, clamp);
                ASSERT_FALSE(std::isnan(result.lo) || std::isnan(result.hi)) << text(l) << " " << text(r);
                for (int k = 0; k < Values; ++k) {
                    const double li = d.intValue(l);
                    const double ri = square ? li : d.intValue(r);
                    const float lr = d.realValue(l);
                    const float rr = square ? lr : d.realValue(r);
                    if ((!lWhole && !Draw::of(l, lr)) || (!rWhole && !Draw::of(r, rr))) continue;
                    double got = 0;
                    if (types == 0 && op != Divide && clamp > 0) {
                        // Code kept within the bound makes only exact results within it, of
                        // operands within 2^24: elsewhere it leaves for the other version.
                        got = op == Plus ? li + ri : op == Minus ? li - ri : li * ri;
                        if (std::fabs(li) > 0x1p24 || std::fabs(ri) > 0x1p24 || std::fabs(got) > clamp) continue;
                    } else if (types == 0 && op != Divide) {
                        got = machineInt(op, li, ri);
                    } else {
                        const float a = lWhole ? static_cast<float>(asInt(li)) : lr;
                        const float b = rWhole ? static_cast<float>(asInt(ri)) : rr;
                        float x = 0;
                        if (!machineReal(op, a, b, x)) continue;
                        got = x;
                    }
                    ASSERT_TRUE(holds(result, got))
                        << shapeOf(code).name << (square ? " (square)" : "") << (clamp > 0 ? " (kept)" : "") << " of "
                        << text(l) << " and " << text(r) << " gave " << got << ", outside " << text(result)
                        << " (operands " << (lWhole ? li : lr) << ", " << (rWhole ? ri : rr) << ")";
                }
            }
}

// The operations of one operand, the step of a loop and a read.
TEST(Facts, UnaryRulesHoldTheirValues) {
    Draw d(PELUNK_INT_BITS + 1);
    for (int round = 0; round < Rounds && !testing::Test::HasFailure(); ++round) {
        const Fact i = d.intFact();
        const Fact r = d.realFact();
        const bool bounded = PELUNK_INT_BITS == 32 && round % 2 == 1;
        const int k = round % 3 == 0 ? -1 : round % 3 == 1 ? 1 : 7;
        const Fact moved = lattice::movedInt(i, bounded);
        const Fact real = lattice::asReal(i);
        const Fact negInt = lattice::negatedInt(i);
        const Fact negReal = lattice::negatedReal(r);
        const Fact step = lattice::stepped(i, k, bounded);
        for (int n = 0; n < Values; ++n) {
            const double x = d.intValue(i);
            const float y = d.realValue(r);
            if (!Draw::of(r, y)) continue;
            const double m = PELUNK_INT_BITS == 16 ? x : floorToPlat(static_cast<float>(asInt(x)));
            if (!bounded || std::fabs(m) <= 0x1p24) {
                ASSERT_TRUE(holds(moved, m)) << "MoveInt " << x << " " << text(i);
            }
            ASSERT_TRUE(holds(real, static_cast<float>(asInt(x)))) << "ToReal " << x << " " << text(i);
            ASSERT_TRUE(holds(negInt, negate(asInt(x)))) << "NegInt " << x << " " << text(i);
            ASSERT_TRUE(holds(negReal, -y)) << "NegReal " << y << " " << text(r);
            const double next = machineInt(Plus, x, k);
            if (!bounded || std::fabs(next) <= Kept) {
                ASSERT_TRUE(holds(step, next)) << "step " << x << " " << text(i);
            }
        }
    }
    for (const double bound : {0.0, 256.0, Kept})
        for (const double x : {IntMin, -bound, 0.0, bound, IntMax})
            if (x >= IntMin && x <= IntMax && (bound == 0 || std::fabs(x) <= bound)) {
                EXPECT_TRUE(holds(lattice::readInt(bound), x)) << x;
            }
}

// A join holds the values of both sides, and no bound of it is a NaN, even where a side
// comes with a NaN bound (as a rule that was not NaN-safe would give it): that bound is
// taken as the widest.
TEST(Facts, JoinHoldsBothSides) {
    Draw d(PELUNK_INT_BITS + 2);
    for (int round = 0; round < Rounds && !testing::Test::HasFailure(); ++round) {
        const bool whole = round % 2 == 0;
        Fact a = d.fact(whole);
        const Fact b = d.fact(whole);
        Fact given = a;
        if (round % 4 == 1) given.lo = std::nan("");
        if (round % 4 == 3) given.hi = std::nan("");
        if (given.lo != a.lo) a.lo = whole ? IntMin : -Inf;
        if (given.hi != a.hi) a.hi = whole ? IntMax : Inf;
        const Fact j = round % 8 < 4 ? lattice::join(given, b) : lattice::join(b, given);
        ASSERT_FALSE(std::isnan(j.lo) || std::isnan(j.hi));
        for (int n = 0; n < Values; ++n) {
            const double x = whole ? d.intValue(a) : d.realValue(a);
            const double y = whole ? d.intValue(b) : d.realValue(b);
            if (!Draw::of(a, x) || !Draw::of(b, y)) continue;
            ASSERT_TRUE(holds(j, x) && holds(j, y)) << text(a) << " join " << text(b) << " = " << text(j);
        }
    }
}

// On the way where l rel r holds, every pair of values that makes it hold keeps the
// narrowed facts; where the rule says no value can, none does. Where rel fails on
// numbers, its negation holds; a NaN makes only <> hold.
TEST(Facts, ComparisonsKeepEveryValueOfTheirWay) {
    Draw d(PELUNK_INT_BITS + 3);
    for (int rel = 0; rel < 6; ++rel)
        for (int types = 0; types < 4; ++types)
            for (int round = 0; round < Rounds && !testing::Test::HasFailure(); ++round) {
                const Relation relation = static_cast<Relation>(rel);
                const bool lWhole = (types & 2) == 0;
                const bool rWhole = (types & 1) == 0;
                const Fact l = d.fact(lWhole);
                const Fact r = d.fact(rWhole);
                Fact nl = l;
                Fact nr = r;
                const bool possible = lattice::narrow(nl, lWhole, nr, rWhole, relation);
                ASSERT_FALSE(std::isnan(nl.lo) || std::isnan(nl.hi) || std::isnan(nr.lo) || std::isnan(nr.hi));
                for (int n = 0; n < Values; ++n) {
                    const double x = lWhole ? d.intValue(l) : d.realValue(l);
                    const double y = rWhole ? d.intValue(r) : d.realValue(r);
                    if (!Draw::of(l, x) || !Draw::of(r, y)) continue;
                    const float a = lWhole ? static_cast<float>(asInt(x)) : static_cast<float>(x);
                    const float b = rWhole ? static_cast<float>(asInt(y)) : static_cast<float>(y);
                    if (std::isnan(a) || std::isnan(b)) {
                        ASSERT_EQ(compares(relation, a, b), lattice::holdsOnNaN(relation));
                    } else {
                        ASSERT_NE(compares(relation, a, b), compares(lattice::negation(relation), a, b));
                    }
                    if (!compares(relation, a, b)) continue;
                    ASSERT_TRUE(possible)
                        << text(l) << " rel " << rel << " " << text(r) << " held for " << x << ", " << y;
                    ASSERT_TRUE(holds(nl, x) && holds(nr, y))
                        << text(l) << " rel " << rel << " " << text(r) << " narrowed to " << text(nl) << ", "
                        << text(nr) << " lost " << x << ", " << y;
                }
            }
}

}  // namespace
