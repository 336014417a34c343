// The generator behind the differential test. Sources stay well inside the store (a rough
// count of the instructions each construct emits is kept) and every loop runs a handful
// of times, so a case runs in well under a millisecond.
#include "tests/program_generator.h"

#include <random>
#include <vector>

namespace {

// Neither n nor the loop variables are listed here, so no random assignment or read changes them.
// That keeps n at 3, which the loop limits and the divisor (n - 0.25), always 2.75, rely on.
const char* const intVars[] = {"a", "b", "c", "d", "e", "f"};
const char* const realVars[] = {"x", "y", "w"};
const char* const loopVars[] = {"i", "j", "k"};

// Integers near 0, near the 16-bit limits, near 2^24 and near the 32-bit limits.
const char* const intLiterals[] = {"0",        "1",        "2",          "3",        "7",        "10",
                                   "100",      "255",      "300",        "1000",     "4096",     "32767",
                                   "32768",    "65535",    "65536",      "16777215", "16777216", "16777217",
                                   "16777219", "33554433", "2147483647", "46341",    "1048576"};
// Reals with ties at the sixth decimal, subnormal, huge and tiny ones.
const char* const realLiterals[] = {"0.5",       "2.5",       "0.0078125", "0.0000005", "1.0e-40",     "3.4e38",
                                    "1.0e38",    "0.1",       "1e10",      "0.0",       "123.4567895", "16777217.0",
                                    "0.3333333", "2.0000005", "1.5e-7",    "8388608.0"};

// Only x can become zero here, since its value changes as the program runs; the other entries are
// nonzero constants or rest on n staying 3.
const char* const divisors[] = {"2", "3", "7", "0.5", "1.0e-30", "3.0e30", "16777217", "x", "(n - 0.25)"};

const char* const relations[] = {"=", "<>", "<", ">", "<=", ">="};

// Expression methods return their text, while statement methods append to out. Both draw from rng
// and charge budget, so one more draw anywhere changes all that follows for the same seed. An
// object serves for one program, as budget and stringsLeft are not refilled.
struct Gen {
    std::mt19937 rng;
    std::string out;
    // Checked only between parts and not inside them, so it can drop below zero.
    int budget = 400;  // instructions left, roughly
    struct Loop {
        std::string var;
        int exit;  // a value that ends the loop when the body stores it
    };
    std::vector<Loop> active;  // the loops around
    int stringsLeft = 9;
    bool far = false;  // a variable beyond the 100 memory cells is declared

    // Gives 0 to n - 1; n must be positive. The plain remainder keeps a seed's picks the same
    // under any standard library, which the standard distributions do not promise.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    template <typename T, std::size_t N>
    const char* from(const T (&list)[N]) {
        return list[pick(static_cast<int>(N))];
    }

    // Reusing the variable of a loop around would let the inner loop overwrite its counter. Three
    // random tries can all miss a free name: with two loops active that happens in 8 of 27 cases,
    // and the caller must cope with the empty result.
    std::string loopVar() {
        for (int tries = 0; tries < 3; ++tries) {
            const std::string v = from(loopVars);
            bool busy = false;
            for (const Loop& l : active) busy = busy || l.var == v;
            if (!busy) return v;
        }
        return "";
    }

    std::string intFactor() {
        budget -= 2;
        // Each test sees only what the earlier ones let through: outside a loop, n comes up in 10%
        // of cases and a plain variable in half of the remaining 90%, so 45%.
        if (!active.empty() && chance(25))
            return active[static_cast<std::size_t>(pick(static_cast<int>(active.size())))].var;
        if (chance(10)) return "n";
        if (chance(50)) return from(intVars);
        if (far && chance(3)) return "far";
        return from(intLiterals);
    }

    std::string realFactor() {
        budget -= 2;
        if (chance(55)) return from(realVars);
        return from(realLiterals);
    }

    // Terms joined by "+" and "-", after an optional sign.
    std::string sum(int depth, std::string (Gen::*term)(int)) {
        std::string e = chance(10) ? "-" : "";
        // The term method decides the kind of the whole sum: with intTerm it stays free of reals
        // and divisions. The depth is handed on unchanged, because only parentheses use it up.
        e += (this->*term)(depth);
        while (budget > 0 && chance(35)) {
            budget -= 1;
            e += chance(50) ? " + " : " - ";
            e += (this->*term)(depth);
        }
        return e;
    }

    // An expression of integers only (it may be stored into an integer variable).
    std::string intExpr(int depth) { return sum(depth, &Gen::intTerm); }

    std::string intTerm(int depth) {
        // Each pair of parentheses lowers the depth by one, and at 0 only plain factors are left,
        // which ends the recursion between intExpr and intTerm.
        std::string t = depth > 0 && chance(20) ? "(" + intExpr(depth - 1) + ")" : intFactor();
        while (budget > 0 && chance(25)) {
            budget -= 1;
            t += " * ";
            t += depth > 0 && chance(20) ? "(" + intExpr(depth - 1) + ")" : intFactor();
        }
        return t;
    }

    // Any expression: integers and reals mixed, divisions included.
    std::string anyExpr(int depth) { return sum(depth, &Gen::anyTerm); }

    std::string anyFactor(int depth) {
        if (depth > 0 && chance(20)) return "(" + anyExpr(depth - 1) + ")";
        return chance(50) ? intFactor() : realFactor();
    }

    std::string anyTerm(int depth) {
        std::string t = anyFactor(depth);
        while (budget > 0 && chance(30)) {
            budget -= 1;
            if (chance(50)) {
                t += " * " + anyFactor(depth);
            } else {
                // Mostly a divisor that cannot be zero, so that most runs go on.
                t += " / ";
                // The remaining tenth takes any factor, the literal 0 included, so division by
                // zero does occur.
                t += chance(90) ? from(divisors) : anyFactor(depth);
                budget -= 1;
            }
        }
        return t;
    }

    // Right-nested parentheses that hold one cell per level: around 100 fill the stack.
    std::string deepExpr(int levels) {
        std::string e;
        // Two levels give, for example, "1 + (x * (2))": each left operand has to wait until the
        // parenthesis after it is worked out.
        for (int l = 0; l < levels; ++l) e += chance(50) ? "1 + (" : "x * (";
        e += "2";
        e += std::string(static_cast<std::size_t>(levels), ')');
        budget -= 3 * levels;
        return e;
    }

    void condition() {
        out += chance(40) ? intExpr(1) : anyExpr(1);
        out += " ";
        out += from(relations);
        out += " ";
        out += chance(40) ? intExpr(1) : anyExpr(1);
        budget -= 3;
    }

    void statement(int depth) {
        const int kind = pick(100);
        // Assignment is the one kind that nests no statement, reads or writes nothing and is
        // cheap, so it ends the recursion at depth 0 and takes over when budget runs low.
        if (kind < 30 || depth == 0 || budget < 40) {
            assignment();
        } else if (kind < 45) {
            writeStatement();
        } else if (kind < 55) {
            readStatement();
        } else if (kind < 75) {
            forStatement(depth);
        } else if (kind < 90) {
            out += "if ";
            condition();
            out += " then ";
            budget -= 2;
            if (chance(50)) {
                // The then part in begin ... end, so that the else cannot go to an if in it.
                compound(depth - 1, 1);
                out += " else ";
                statement(depth - 1);
            } else {
                statement(depth - 1);
            }
        } else {
            compound(depth - 1, 1 + pick(3));
        }
    }

    void assignment() {
        budget -= 2;
        const int kind = pick(100);
        if (kind < 45) {
            out += from(intVars);
            out += " := " + intExpr(2);
        } else if (kind < 90) {
            out += from(realVars);
            out += " := " + anyExpr(2);
        } else if (kind < 93 && far) {
            // The order of these tests matters. With far declared, 90 to 92 all end here and the
            // next branch is not reached; without it, 90 and 91 go there and 92 to 99 go on to the
            // last two.
            out += "far := " + intExpr(1);
        } else if (kind < 92) {
            out += from(intVars);  // a real into an integer: the run stops here
            out += " := " + anyExpr(1);
        } else if (!active.empty()) {
            // ends the loop around early
            out += active.back().var + " := " + std::to_string(active.back().exit);
        } else {
            out += from(intVars);
            out += " := " + intExpr(1);
        }
    }

    void writeStatement() {
        out += chance(50) ? "writeln(" : "write(";
        const int items = 1 + pick(3);
        for (int it = 0; it < items; ++it) {
            if (it > 0) out += ", ";
            if (stringsLeft > 0 && chance(25)) {
                --stringsLeft;
                out += chance(50) ? "' '" : "'v='";
                budget -= 2;
            } else if (chance(4) && budget > 330) {
                // The depth is 94 to 101, less one for each loop around. At three per level that
                // costs at most 303, hence the demand for more than 330. So much is left only
                // early on, and one such expression uses it up for the rest of the program.
                out += deepExpr(94 + pick(8) - static_cast<int>(active.size()));
            } else {
                out += chance(50) ? intExpr(2) : anyExpr(2);
            }
            budget -= 1;
        }
        out += ")";
    }

    void readStatement() {
        out += chance(50) ? "read(" : "readln(";
        const int items = 1 + pick(2);
        for (int it = 0; it < items; ++it) {
            if (it > 0) out += ", ";
            if (far && chance(5)) out += "far";
            else out += chance(60) ? from(intVars) : from(realVars);
            budget -= 2;
        }
        out += ")";
    }

    void forStatement(int depth) {
        const std::string v = loopVar();
        if (v.empty()) {
            // The caller may already have written "then " or "do ", so some statement has to
            // follow.
            assignment();
            return;
        }
        const int start = pick(4) - 1;
        const bool up = chance(70);
        out += "for " + v + " := " + std::to_string(start) + (up ? " to " : " downto ");
        int exit = 0;
        if (chance(70)) {
            // The limit is at most four steps from start, so the body runs five times at most;
            // equal values give one round.
            exit = up ? start + pick(5) : start - pick(5);
            out += std::to_string(exit);
        } else if (chance(50)) {
            out += std::to_string(start) + (up ? " + 2.5" : " - 2.5");  // a real limit
            // The first whole step past the limit: from 1 upwards the limit is 3.5 and exit is 4.
            exit = up ? start + 3 : start - 3;
        } else {
            out += up ? "n" : "-n";  // a variable's limit; n stays 3
            // start lies between -1 and 2, so neither 3 nor -3 is ever on the wrong side of it.
            exit = up ? 3 : -3;
        }
        out += " do ";
        budget -= 25;
        // Must surround the body exactly: meanwhile loopVar avoids this name, intFactor may read
        // it and assignment may store exit into it.
        active.push_back(Loop{v, exit});
        statement(depth - 1);
        active.pop_back();
    }

    void compound(int depth, int count) {
        out += "begin ";
        // count is an upper bound. With 20 or less left the block stays empty, as "begin  end".
        for (int s = 0; s < count && budget > 20; ++s) {
            if (s > 0) out += "; ";
            statement(depth);
        }
        out += " end";
    }

    std::string program() {
        out = "var a, b, c, d, e, f, i, j, k, n: integer;\n    x, y, w: real;\n";
        far = chance(5);
        if (far) {
            out += "var ";
            // The 13 variables above and these 88 fill 101 cells, which puts far beyond the 100 of
            // the memory.
            for (int q = 0; q < 88; ++q) out += "p" + std::to_string(q) + ", ";
            out += "far: integer;\n";
        }
        out += "begin\n";
        out += "n := 3; a := 3; b := 2; c := -5; d := 32767; e := 16777215; f := 1; x := 1.5; y := -2.5; w := 0.1;\n";
        budget -= 10;
        int statements = 0;
        // Both limits are needed: a short read costs as little as 2, so budget alone would allow
        // far more than 40 statements.
        while (budget > 30 && statements < 40) {
            if (statements > 0) out += ";\n";
            statement(3);
            ++statements;
        }
        out += "\nend.\n";
        return out;
    }

    std::string input() {
        static const char* const tokens[] = {"1",          "-7",          "32767",     "32768", "-32769", "16777217",
                                             "2147483647", "99999999999", "2.5",       "-0.0",  ".5",     "1e5",
                                             "1.5e-3",     "abc",         "12abc",     "nan",   "-inf",   "0x1A",
                                             "+3",         "-",           "0.0078125", "1e39"};
        std::string in;
        // Between 0 and 11 tokens, chosen without regard to the reads in the program, so input may
        // be empty, run out early or be left over.
        const int count = pick(12);
        for (int t = 0; t < count; ++t) {
            in += from(tokens);
            in += chance(20) ? "\n" : " ";
        }
        return in;
    }
};

}  // namespace

GeneratedCase generateCase(std::uint32_t seed) {
    Gen gen;
    gen.rng.seed(seed);
    GeneratedCase c;
    // The source has to come before the input, since both draw from the same rng; swapping them
    // would change the case behind every seed.
    c.source = gen.program();
    c.input = gen.input();
    return c;
}
