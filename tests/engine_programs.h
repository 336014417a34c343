// The programs the engines are compared on beyond those of check/program_generator.h
// (tests/differential_test.cpp natively, web/test/wasm.test.mjs under Node through
// pelunk-corpus): programs at the edges of the arithmetic, the stack and the store
// (EdgeGen), programs aimed at what native code proves of its values (FactGen), and chains
// that drive a real to an infinity and meet it with 0 at a join (ChainGen).
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "check/program_generator.h"

namespace engine_programs {

// A seeded source of choices, as a first base class, so that the generators' draws can
// be made on it.
struct Seeded {
    explicit Seeded(std::uint32_t seed) : seeded(seed) {}
    SeededChoices seeded;
};

// How often each form of expression is drawn in edge programs, in percent.
// minus, plus, moreTerms, moreIntFactors, moreAnyFactors, times, parentheses, intAtom
inline constexpr ExpressionGrammar::Odds edgeOdds{10, 0, 40, 35, 35, 70, 25, 40};

// Programs at the edges of the arithmetic, the stack and the store: the expression grammar
// over edge integers, edge reals and the variables.
struct EdgeGen final : private Seeded, ExpressionGrammar {
    explicit EdgeGen(std::uint32_t seed) : Seeded(seed), ExpressionGrammar(seeded, edgeOdds) { budget = 430; }
    std::string out;
    std::vector<std::string> loops;

    std::string intAtom() {
        static const char* const atoms[] = {
            "0",         "1",         "-1",      "2",       "3",        "7",          "255",        "32767",
            "32768",     "-32768",    "65535",   "65536",   "46341",    "16777215",   "16777216",   "16777217",
            "-16777216", "-16777217", "8388608", "4194305", "33554431", "2147483647", "2147483648", "1073741824",
            "a",         "b",         "c",       "a",       "b",        "c",          "n",          "i"};
        budget -= 2;
        std::string atom = from(atoms);
        if (atom[0] == '-') atom = "(" + atom + ")";
        if (atom == "i" && !loops.empty())
            return loops[static_cast<std::size_t>(below(static_cast<int>(loops.size())))];
        return atom == "i" ? "a" : atom;
    }

    std::string realAtom() {
        static const char* const atoms[] = {"x",       "y",      "w",      "x",   "y",          "w",   "0.5",
                                            "1.5e-45", "3.0e38", "1.0e30", "0.1", "16777217.0", "2.5", "0.0"};
        budget -= 2;
        return from(atoms);
    }

    std::string atom(Kind kind) override { return kind == Any ? realAtom() : intAtom(); }

    // Parentheses nested right, one stack cell each: near 100 fill the stack.
    std::string deep() {
        const int levels = 90 + below(12) - static_cast<int>(loops.size());
        std::string e;
        for (int l = 0; l < levels; ++l) e += chance(50) ? "a + (" : "x * (";
        e += "1";
        e += std::string(static_cast<std::size_t>(levels), ')');
        budget -= 3 * levels;
        return e;
    }

    std::string condition() {
        budget -= 3;
        static const char* const relations[] = {"=", "<>", "<", ">", "<=", ">="};
        return expression(chance(50) ? Any : Int, 1) + " " + from(relations) + " " +
               expression(chance(50) ? Any : Int, 1);
    }

    // One way to go on: its weight among the ways that apply where it is drawn, and what it
    // writes. A case is a row of its own, so none can stand in another's way.
    struct Choice {
        int weight;
        std::function<void()> write;
        bool applies = true;
    };
    void choose(std::initializer_list<Choice> choices) {
        int total = 0;
        for (const Choice& c : choices)
            if (c.applies) total += c.weight;
        int drawn = below(total);
        for (const Choice& c : choices) {
            if (!c.applies) continue;
            if (drawn < c.weight) {
                c.write();
                return;
            }
            drawn -= c.weight;
        }
    }

    void statement(int depth) {
        if (depth == 0 || budget < 40) {
            assignment();
            return;
        }
        choose({
            {30, [&] { assignment(); }},
            {15,
             [&] { out += "writeln(" + expression(chance(50) ? Any : Int, 2) + ", ' ', " + expression(Any, 1) + ")"; }},
            {10,
             [&] {
                 static const char* const reads[] = {"read(a, x)", "readln(y)", "read(b)", "read(c, a)"};
                 out += from(reads);
                 budget -= 4;
             }},
            {17, [&] { forStatement(depth); }},
            {13,
             [&] {
                 out += "if " + condition() + " then begin ";
                 statement(depth - 1);
                 out += " end else ";
                 statement(depth - 1);
             }},
            {3, [&] { out += "writeln(" + deep() + ")"; }, budget > 330},
            {12,
             [&] {
                 out += "begin ";
                 statement(depth - 1);
                 out += "; ";
                 statement(depth - 1);
                 out += " end";
             }},
        });
    }

    void assignment() {
        budget -= 2;
        static const char* const ints[] = {"a", "b", "c"};
        static const char* const reals[] = {"x", "y", "w"};
        choose({
            {40, [&] { out += std::string(from(ints)) + " := " + expression(Int, 2); }},
            {40, [&] { out += std::string(from(reals)) + " := " + expression(Any, 2); }},
            // may stop the run: a real stored into an integer
            {3, [&] { out += std::string(from(ints)) + " := " + expression(Any, 1); }},
            {4,
             [&] { out += std::string(from(reals)) + " := " + (chance(50) ? "x * 1.0e30 * 1.0e30" : "(x - x) * y"); }},
            // variables alone, so that no constant folds the checks away
            {3,
             [&] {
                 static const char* const ops[] = {" + ", " - ", " * "};
                 out += std::string(from(ints)) + " := " + from(ints) + from(ops) + from(ints);
             }},
            // the counter of the loop around, moved on: the loop still ends
            {10,
             [&] {
                 const std::string& v = loops.back();
                 out += v + " := " + v + (v[0] == 'd' ? " - " : " + ") + std::to_string(below(3));
             },
             !loops.empty()},
            {10, [&] { out += std::string(from(ints)) + " := " + intAtom() + " * " + intAtom(); }, loops.empty()},
        });
    }

    void forStatement(int depth) {
        if (loops.size() >= 2) {
            assignment();
            return;
        }
        const bool up = chance(70);
        const std::string v = std::string(up ? "u" : "d") + std::to_string(loops.size());  // one per level
        const int start = below(5) - 2;
        const int span = below(5);
        out += "for " + v + " := " + std::to_string(start) + (up ? " to " : " downto ") +
               std::to_string(up ? start + span : start - span) + " do ";
        budget -= 25;
        loops.push_back(v);
        statement(depth - 1);
        loops.pop_back();
    }

    // The body, ending in a loop whose jumps are the last instructions of the store.
    std::string body() {
        out.clear();
        int statements = 0;
        while (budget > 60 && statements < 12) {
            statement(3);
            out += ";\n";
            ++statements;
        }
        out += "for u0 := 1 to 2 do begin ";
        loops.push_back("u0");
        statement(1);
        loops.pop_back();
        out += " end";
        return out;
    }

    // Starting values of the variables, at the edges.
    std::string start() {
        static const char* const ints[] = {"0",          "1",          "-1",        "32767",     "-32768",  "16777215",
                                           "16777216",   "16777217",   "-16777216", "-16777219", "8388609", "33554433",
                                           "2147483647", "1073741823", "4096",      "46341"};
        static const char* const reals[] = {"1.5", "-2.5", "0.1", "3.0e38", "-1.0e-40", "16777216.0", "0.0"};
        std::string s = "n := 3;";
        for (const char* v : {"a", "b", "c"}) s += std::string(" ") + v + " := " + from(ints) + ";";
        for (const char* v : {"x", "y", "w"}) s += std::string(" ") + v + " := " + from(reals) + ";";
        return s + "\n";
    }

    std::string input() {
        // Integers that single precision cannot hold, reals beyond it, and no number at all.
        static const char* const tokens[] = {
            "1",        "-7",         "32767",       "32768",      "-32769", "16777217", "16777219",   "-16777217",
            "33554433", "2147483647", "-2147483647", "65537",      "2.5",    "nan",      "-inf",       "inf",
            "1e39",     "-0.0",       "abc",         "4294967296", "3e38",   "-1e-45",   "-2147483648"};
        std::string in;
        const int count = below(14);
        for (int t = 0; t < count; ++t) in += std::string(from(tokens)) + " ";
        return in;
    }
};

// Programs aimed at what native code proves of its values: loops of many passes in which
// a real becomes infinite and then NaN, an integer crosses 2^24 (16 bits: 2^15), a divisor
// reaches zero, only in the last passes; loop bounds read from the input; values compared
// and narrowed in the body.
struct FactGen : private Seeded, Draws {
    FactGen(std::uint32_t seed, int intBits) : Seeded(seed), Draws(seeded), bits(intBits) {}
    int bits;  // the width of the integers the programs are for
    std::string out;
    int depth = 0;
    long long limit = 0;  // the bound of the loop around, when it is a constant, else 0
    bool reads = false;   // integers read inside the loops too, on both sides of native code's read bounds
    static std::string num(long long k) { return k < 0 ? "(" + std::to_string(k) + ")" : std::to_string(k); }

    // A constant near where the loop's last passes cross `edge`: by a product or a sum.
    std::string nearFactor(long long edge) { return num(edge / std::max(limit, 1LL) + below(3) - 1); }
    std::string nearBase(long long edge) { return num(edge - limit + below(5) - 2); }

    std::string statement() {
        static const char* const ints[] = {"a", "b", "c"};
        static const char* const reals[] = {"x", "y", "w"};
        static const char* const steps[] = {"1", "7", "1000", "65536", "100000", "4194304", "(-3)", "16777215"};
        static const char* const reals0[] = {"2.0", "10.0", "1.0e10", "0.5", "(-3.0)", "1.0e30", "1.5"};
        const long long edge = bits == 16 ? 32768 : 16777216;
        const std::string a = from(ints);
        const std::string b = from(ints);
        const std::string x = from(reals);
        const std::string y = from(reals);
        const std::string i = depth >= 2 && below(2) == 0 ? "j" : "i";
        switch (below(reads ? 24 : 22)) {
        case 0: return a + " := " + a + " + " + from(steps);
        case 1: return a + " := i * " + nearFactor(edge) + (below(2) == 0 ? "" : " + " + b);
        case 2: return a + " := i + " + nearBase(edge);
        case 3: return a + " := " + nearBase(edge) + " - i * " + num(below(3));
        case 4: return a + " := " + i + " * " + i + " * " + num(below(4) + 1);
        case 5:
            return "if " + a + " > " + from(steps) + " then " + a + " := " + a + " - " + from(steps) + " else " + a +
                   " := -" + a;
        case 6: return x + " := " + x + " * " + from(reals0);
        case 7: return y + " := " + x + " - " + x;
        case 8: return y + " := " + x + " * 0.0 + " + y;
        case 9: return "w := w + " + y + " / (" + x + " + " + from(reals0) + ")";
        case 10: return x + " := " + i + " * " + from(reals0) + " - " + y;
        case 11:
            return "if " + x + " < " + from(reals0) + " then " + x + " := " + x + " * 2.0 else " + y + " := " + x +
                   " * " + x;
        case 12: return "d := d - 1; " + x + " := " + x + " + " + from(reals0) + " / d";
        case 13: return x + " := " + a + " / (" + num(limit + below(3) - 1) + " - i)";  // zero in the last passes
        case 14: return y + " := " + x + " / " + y;
        case 15: return a + " := " + x;  // a real into an integer: may end the run
        case 16: return "writeln(" + a + ", ' ', " + x + ")";
        case 17:
            return "if " + i + " < " + a + " then " + b + " := " + i + " * " + nearFactor(edge) + " else " + b +
                   " := " + a + " - " + i;
        case 18: return "c := c + " + i + "; " + x + " := " + x + " + c";
        case 19:
            return "if i <= " + num(limit / 2) + " then " + a + " := i * " + nearFactor(edge / 2) + " else " + a +
                   " := i + " + nearBase(edge);
        case 20: return x + " := " + x + " * " + x + " + " + from(reals0);  // infinite, then NaN below
        case 22: return below(2) == 0 ? "read(a)" : "read(d, b)";
        case 23: return "if a < 300 then m := a";  // the inner bound changes between its loop's entries
        default: return y + " := " + y + " * " + x + " + " + from(reals0);
        }
    }

    // A loop of constant or read bounds around a few statements, perhaps around another loop.
    void loop() {
        ++depth;
        const std::string v = depth == 1 ? "i" : "j";
        static const char* const outer[] = {"300", "200", "1000", "n", "n", "150", "2047"};
        static const char* const inner[] = {"20", "m", "3", "m"};
        const std::string bound = depth == 1 ? from(outer) : from(inner);
        const long long saved = limit;
        if (depth == 1) limit = bound == "n" ? 0 : std::stoll(bound);
        const bool up = below(4) != 0;
        out += "for " + v + " := " + (up ? "1 to " + bound : bound + " downto 1") + " do begin\n";
        const int count = 1 + below(4);
        for (int k = 0; k < count; ++k) {
            if (depth < 2 && below(5) == 0) loop();
            else out += "  " + statement();
            out += ";\n";
        }
        out += "  c := c\nend";
        limit = saved;
        --depth;
    }

    std::string source() {
        static const char* const ints[] = {"0",       "1",          "3",     "-5",      "16777000",
                                           "8388608", "2147483000", "32767", "(-32768)"};
        static const char* const reals[] = {"1.5", "0.0", "-2.5", "3.0e38", "1.0e-30", "16777216.0"};
        out = "var a, b, c, d, n, m, i, j: integer;\n    x, y, w: real;\nbegin\nread(n, m);\n";
        out += std::string("a := ") + from(ints) + "; b := " + from(ints) + "; c := " + from(ints) +
               "; d := " + std::to_string(below(300)) + ";\n";
        out += std::string("x := ") + from(reals) + "; y := " + from(reals) + "; w := " + from(reals) + ";\n";
        loop();
        out += ";\nwriteln(a, ' ', b, ' ', c, ' ', d);\nwriteln(x, ' ', y, ' ', w)\nend.\n";
        return out;
    }

    std::string input() {
        static const char* const outer[] = {"0", "1", "5", "200", "700", "-3", "abc", "2047"};
        static const char* const inner[] = {"0", "1", "5", "20", "60", "-3"};
        if (!reads) return std::string(from(outer)) + " " + from(inner) + "\n";
        // Next to the bounds native code may assume of what it reads (256, 2048, 16384, ...).
        static const char* const bounds[] = {"255",  "256",   "257",   "2047", "2048",
                                             "2049", "16383", "16385", "-257", "7"};
        static const char* const later[] = {"3",   "255",      "257",      "2049",       "-300",
                                            "abc", "16777215", "16777217", "2147483647", "-16777215"};
        std::string in = std::string(from(bounds)) + " " + from(inner);
        for (int k = below(8); k > 0; --k) in += std::string(" ") + from(later);
        return in + "\n";
    }
};

// Chains aimed at where the analysis meets the infinities: a real driven to an infinity
// (by + 1, * 2, / 2 of a huge value, by squaring, by a literal beyond single precision),
// joined on one way of a branch with 0, -0 or an infinity, then + - * / of the two, then
// comparisons whose ways narrow the cells they compare, then the check that depends on
// them: a division, an integer product of what was read, an operation whose NaN the NaN
// rule decides. Each step is needed, so random programs almost never make such a chain.
struct ChainGen : private Seeded, Draws {
    explicit ChainGen(std::uint32_t seed) : Seeded(seed), Draws(seeded) {}

    std::string overflow() {
        std::string s = std::string("x := ") + from({"1.0e38", "3.0e38", "-3.0e38", "1.0e39", "-1.0e39", "1.0e30"});
        for (int k = 1 + below(5); k > 0; --k)
            s += std::string("; x := x ") + from({"* x", "* x", "+ 1", "* 2", "/ 2", "+ x", "* 1.0e38", "- 1"});
        return s;
    }

    std::string relation() { return from({"<", "<=", ">", ">=", "=", "<>"}); }

    std::string source() {
        static const char* const joined[] = {"0", "-0.0", "0 * (-1.0)", "1.0e39", "-1.0e39", "-x", "1"};
        static const char* const ops[] = {"+", "-", "*", "/"};
        static const char* const checksOfA[] = {"writeln(5 / a)",      "writeln(z * a)", "writeln(a / z)",
                                                "writeln(-z + a)",     "writeln(a * z)", "writeln(i / a)",
                                                "writeln(5 / (a - 1))"};
        static const char* const checksOfI[] = {
            "writeln(i * i)", "n := i * i; writeln(n)",    "writeln(i * k)", "writeln(k / i)", "writeln(5 / (z + i))",
            "writeln(z * i)", "n := i + i; writeln(n * n)"};
        std::string s = "var x, w, z, a: real; k, i, j, n: integer;\nbegin\nread(i, k);\n";
        const bool loop = below(3) == 0;
        if (loop) s += "for j := 1 to 2 do begin\n";
        s += overflow() + ";\n";
        s += std::string("w := ") + from({"x", "x", "-x", "x + 1"}) + ";\n";
        s += std::string("if k ") + (below(2) == 0 ? "=" : "<>") + " 0 then x := " + from(joined);
        if (below(3) == 0) s += std::string(" else x := ") + from(joined);
        s += ";\n";
        s +=
            below(2) == 0 ? std::string("z := x ") + from(ops) + " w;\n" : std::string("z := w ") + from(ops) + " x;\n";
        s += std::string("a := ") + from({"0", "0", "1", "-1", "x", "z", "i"}) + ";\n";
        // z against a constant, then the check's variable against z, each way round: what the
        // analysis knows of z narrows the variable the check depends on.
        const bool onA = below(2) == 0;
        const std::string v = onA ? "a" : "i";
        const std::string c = from({"1", "0", "-1", "x"});
        s += below(2) == 0 ? "if z " + relation() + " " + c : "if " + c + " " + relation() + " z";
        s += " then writeln('w0') else\n";
        for (int t = below(3); t > 0; --t) {
            s += below(2) == 0 ? "if " + v + " " + relation() + " z" : "if z " + relation() + " " + v;
            s += " then writeln('w" + std::to_string(t) + "') else\n";
        }
        s += std::string(onA ? from(checksOfA) : from(checksOfI)) + ";\n";
        s += "writeln(x, ' ', w, ' ', z, ' ', a)";
        if (loop) s += "\nend";
        return s + "\nend.\n";
    }

    std::string input() {
        return std::string(from({"4097", "0", "-4097", "16777217", "3", "46341", "181"})) + " " + from({"0", "1"}) +
               "\n";
    }
};

// The source with `pad` extra slots before the body: three for "n := 3", one for "writeln".
inline std::string edgeSource(const std::string& starts, const std::string& body, int pad) {
    std::string s = "var a, b, c, n, u0, u1, d0, d1: integer;\n    x, y, w: real;\nbegin\n" + starts;
    for (; pad >= 3 && pad != 4; pad -= 3) s += "n := 3;\n";
    if (pad == 4) s += "n := 3; writeln;\n";
    else
        for (; pad > 0; --pad) s += "writeln;\n";
    return s + body + "\nend.\n";
}

}  // namespace engine_programs
