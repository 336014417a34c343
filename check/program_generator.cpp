// The generator behind the differential test and the grammar fuzzers. A rough count of the
// instructions each construct emits keeps most sources inside the store; with bounded
// loops every loop runs a handful of times, so a case runs in well under a millisecond.
#include "check/program_generator.h"

#include <cfloat>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Integers near 0, near the 16-bit limits, near 2^24 and near and past the 32-bit limits
// (a literal keeps the low bits of its width).
const char* const intLiterals[] = {
    "0",        "1",        "2",        "3",        "7",          "10",         "100",        "255",        "300",
    "1000",     "4096",     "32767",    "32768",    "46341",      "65535",      "65536",      "1048576",    "16777215",
    "16777216", "16777217", "16777219", "33554433", "2147483647", "2147483648", "4294967295", "99999999999"};
// Reals with ties at the sixth decimal, subnormal, tiny and huge ones, some past single
// precision (infinity), and 0e999, which is 0 times infinity: not a number.
const char* const realLiterals[] = {"0.5",          "2.5",       "0.0078125", "0.0000005", "1.0e-40",     "1e-45",
                                    "1e-50",        "0.1",       "1e10",      "0.0",       "123.4567895", "16777217.0",
                                    "2147483648.0", "0.3333333", "2.0000005", "1.5e-7",    "2.5e-3",      "1.5E+2",
                                    "8388608.0",    "1.0e38",    "3.4e38",    "1e39",      "1e999",       "0e999"};
// Divisors that are never zero, so that most runs go on.
const char* const divisors[] = {"2", "3", "7", "0.5", "1.0e-30", "3.0e30", "16777217", "(n - 0.25)"};
const char* const relations[] = {"=", "<>", "<", ">", "<=", ">="};
const char* const texts[] = {"' '", "'v='", "''", "'{x} (*y*)'"};
const char* const loopVars[] = {"i", "j", "k"};
// The start values of the first variables.
const char* const firstInts[] = {"3", "2", "-5", "32767", "16777215", "1"};
const char* const firstReals[] = {"1.5", "-2.5", "0.1"};
// Loops at the ends of the range that still end: up from the least values and down from
// the greatest, never past one; all exact in single precision.
const char* const lowEdges[] = {"-32768", "-16777216"};
const char* const highEdges[] = {"32767", "16777216"};
// What a read may meet on standard input, besides numbers like the literals.
const char* const inputTokens[] = {
    "1",   "-7",     "32767", "32768", "-32769", "16777217", "2147483647", "99999999999", "2.5", "-0.0",      ".5",
    "1e5", "1.5e-3", "abc",   "12abc", "nan",    "-inf",     "0x1A",       "+3",          "-",   "0.0078125", "1e39"};

// How often each form of expression is drawn, in percent.
// minus, plus, moreTerms, moreIntFactors, moreAnyFactors, times, parentheses, intAtom
constexpr ExpressionGrammar::Odds usualOdds{10, 5, 35, 25, 30, 50, 20, 50};

class Gen final : public ExpressionGrammar {
public:
    Gen(Choices& source, Loops loopKind, int withinBits)
        : ExpressionGrammar(source, usualOdds),
          loops(loopKind),
          most(withinBits == 16   ? 32767
               : withinBits == 32 ? 2147483647
                                  : 0) {}

    std::string program() {
        ints = chance(6) ? 96 + below(9) : 1 + below(6);  // now and then past the 100 cells
        reals = below(5);
        mistakes = chance(8);
        budget = chance(6) ? 700 : 400;  // the store holds 499
        declarations();
        out += "begin\nn := 3";
        if (chance(80)) {
            for (int k = 0; k < ints && k < 6; ++k)
                out += "; a" + std::to_string(k) + " := " + (fits(firstInts[k]) ? firstInts[k] : "1");
            for (int k = 0; k < reals && k < 3; ++k) out += "; x" + std::to_string(k) + " := " + firstReals[k];
        }
        budget -= 10;
        const int depth = 3 + below(4);
        for (int count = 0; budget > 30 && count < 40; ++count) {
            if (count > 0 && !chance(97)) break;
            out += ";\n";
            statement(depth);
        }
        out += "\nend.\n";
        return out;
    }

    std::string input() {
        std::string in;
        for (int t = below(12); t > 0; --t) {
            in += chance(50) ? from(inputTokens) : number();
            in += chance(20) ? "\n" : " ";
        }
        return in;
    }

private:
    struct Loop {
        std::string var;
        // cppcheck-suppress unusedStructMember  ; read by assignment()
        std::string exit;  // a value that ends the loop when the body stores it
    };

    const Loops loops;
    // With a width: the largest literal written, so that no literal is beyond it and every
    // real is finite in single precision (pelunk decides nothing); 0: any.
    const long long most;
    std::string out;
    int ints = 1;
    int reals = 0;
    bool mistakes = false;  // rules broken on purpose: an undeclared name, a tenth string
    int stringsLeft = 9;
    bool openIf = false;       // the statement just written ends in an if without else
    std::vector<Loop> active;  // the loops around

    // Whether a literal (its sign aside) is within the width and finite in single precision.
    bool fits(const std::string& literal) const {
        if (most == 0) return true;
        const std::size_t digits = literal.find_first_not_of("-(");
        const std::size_t end = literal.find_first_not_of("0123456789", digits);
        if (digits == std::string::npos || end == digits) return true;  // a name
        if (literal.find("e999") != std::string::npos) return false;
        if (std::strtoll(literal.substr(digits, end - digits).c_str(), nullptr, 10) > most) return false;
        return std::strtod(literal.c_str() + digits, nullptr) <= FLT_MAX;
    }
    // One of the list that fits the width; otherwise instead.
    template <typename T, std::size_t N>
    std::string fitting(const T (&list)[N], long long instead = 1) {
        if (most == 0) return from(list);
        std::vector<const char*> fit;
        for (const char* l : list)
            if (fits(l)) fit.push_back(l);
        if (fit.empty()) return std::to_string(instead);
        return fit[static_cast<std::size_t>(below(static_cast<int>(fit.size())))];
    }

    // n (3, a loop limit) and the loop variables first, then a0.., then x0..
    void declarations() {
        out = "var n, i, j, k";
        for (int a = 0; a < ints; ++a) out += ", a" + std::to_string(a);
        out += ": integer;\n";
        if (reals == 0) return;
        out += chance(50) ? "var " : "    ";
        for (int x = 0; x < reals; ++x) out += (x > 0 ? ", x" : "x") + std::to_string(x);
        out += ": real;\n";
    }

    std::string intVar() { return "a" + std::to_string(below(ints)); }
    std::string realVar() { return "x" + std::to_string(below(reals)); }

    // A variable to store into. With bounded loops n and the loop variables are left to the
    // loops; with free ones anything goes.
    std::string intTarget() {
        if (loops == Loops::Free && chance(10)) return chance(25) ? "n" : from(loopVars);
        return intVar();
    }

    std::string intLiteral() {
        if (chance(25)) return std::to_string(below(chance(50) ? (most == 32767 ? 32768 : 65536) : 16));
        return fitting(intLiterals);
    }

    std::string realLiteral() {
        if (chance(25)) return std::to_string(below(256)) + "." + std::to_string(below(64));
        return fitting(realLiterals);
    }

    std::string number() {
        const std::string sign = chance(30) ? "-" : "";
        return sign + (chance(50) ? realLiteral() : intLiteral());
    }

    std::string intFactor() {
        budget -= 2;
        if (!active.empty() && chance(25))
            return active[static_cast<std::size_t>(below(static_cast<int>(active.size())))].var;
        if (chance(10)) return "n";
        if (chance(55)) return intVar();
        if (mistakes && chance(5)) return "undeclared";  // a diagnostic in the middle of good code
        return intLiteral();
    }

    std::string realFactor() {
        budget -= 2;
        if (reals > 0 && chance(55)) return realVar();
        return realLiteral();
    }

    std::string atom(Kind kind) override { return kind == Int ? intFactor() : realFactor(); }

    std::string divisor(int depth) override {
        budget -= 1;
        if (chance(5)) return factor(Any, depth);  // may be zero
        if (reals > 0 && chance(10)) return realVar();
        return fitting(divisors);
    }

    // Right-nested parentheses that hold one cell of the value stack per level: with the
    // limits of the loops around, around 100 levels fill the stack or overflow it.
    std::string deepExpression(Kind kind) {
        const int levels = 88 + below(20);
        std::string e;
        for (int l = 0; l < levels; ++l) {
            e += kind == Any && chance(30) ? realFactor() : intFactor();
            e += chance(50) ? " + (" : " * (";
            budget -= 1;
        }
        return e + intLiteral() + std::string(static_cast<std::size_t>(levels), ')');
    }

    // An expression where a statement wants one, deep now and then while the store has room.
    std::string value(Kind kind, int depth) {
        if (budget > 330 && chance(2)) return deepExpression(kind);
        return expression(kind, depth);
    }

    void condition() {
        out += value(chance(40) ? Int : Any, 1);
        out += " ";
        out += from(relations);
        out += " ";
        out += value(chance(40) ? Int : Any, 1);
        budget -= 3;
    }

    void statement(int depth) {
        openIf = false;
        const int kind = below(100);
        if (kind < 30 || depth == 0 || budget < 40) assignment();
        else if (kind < 44) writeStatement();
        else if (kind < 54) readStatement();
        else if (kind < 57) return;  // the empty statement
        else if (kind < 75) forStatement(depth);
        else if (kind < 90) ifStatement(depth);
        else compound(depth - 1, 1 + below(4));
    }

    void assignment() {
        budget -= 2;
        const int kind = below(100);
        if (kind < 45 || (reals == 0 && kind < 90)) {
            out += intTarget() + " := " + value(Int, 2);
        } else if (kind < 90) {
            out += realVar() + " := " + value(Any, 2);
        } else if (kind < 92) {
            out += intTarget() + " := " + value(Any, 1);  // a real into an integer stops the run
        } else if (!active.empty()) {
            out += active.back().var + " := " + active.back().exit;  // ends the loop around early
        } else {
            out += intTarget() + " := " + value(Int, 1);
        }
    }

    void writeItem() {
        if (chance(25) && (stringsLeft > 0 || (mistakes && chance(30)))) {
            --stringsLeft;  // below 0: the tenth literal, one too many
            out += from(texts);
            budget -= 2;
        } else {
            out += value(chance(50) ? Int : Any, 2);
        }
        budget -= 1;
    }

    void writeStatement() {
        out += chance(50) ? "writeln" : "write";
        if (chance(10)) return;  // no list: a line end, or nothing
        out += "(";
        for (int item = below(4); item >= 0; --item) {
            writeItem();
            if (item > 0) out += ", ";
        }
        out += ")";
    }

    void readStatement() {
        out += chance(50) ? "read(" : "readln(";
        for (int item = below(2); item >= 0; --item) {
            out += reals > 0 && chance(40) ? realVar() : intTarget();
            if (item > 0) out += ", ";
            budget -= 2;
        }
        out += ")";
    }

    // A loop variable no loop around uses, or "" when there is none.
    std::string freeLoopVar() {
        for (int tries = 0; tries < 3; ++tries) {
            std::string var = from(loopVars);
            bool busy = false;
            for (const Loop& l : active) busy = busy || l.var == var;
            if (!busy) return var;
        }
        return "";
    }

    // "for" from a small start to a limit a few steps away (an integer, a real or n), or at
    // an end of the range away from it; with free loops also between any two expressions.
    void forStatement(int depth) {
        std::string var;
        std::string exit = "0";
        if (loops == Loops::Free && chance(40)) {
            var = intTarget();
            out += "for " + var + " := " + value(chance(70) ? Int : Any, 2) + (chance(50) ? " to " : " downto ") +
                   value(chance(70) ? Int : Any, 2);
        } else {
            var = freeLoopVar();
            if (var.empty()) {
                assignment();
                return;
            }
            const bool up = !chance(30);
            const int steps = below(5);
            if (chance(10)) {
                const std::string edge = up ? fitting(lowEdges, -most) : fitting(highEdges, most);
                exit = std::to_string(std::stoi(edge) + (up ? steps : -steps));
                out += "for " + var + " := " + edge + (up ? " to " : " downto ") + exit;
            } else {
                const int start = below(4) - 1;
                out += "for " + var + " := " + std::to_string(start) + (up ? " to " : " downto ");
                if (chance(30)) {
                    if (chance(50)) {
                        out += std::to_string(start) + (up ? " + 2.5" : " - 2.5");  // a real limit
                        exit = std::to_string(up ? start + 3 : start - 3);
                    } else {
                        out += up ? "n" : "-n";  // a variable's limit; n stays 3
                        exit = up ? "3" : "-3";
                    }
                } else {
                    exit = std::to_string(up ? start + steps : start - steps);
                    out += exit;
                }
            }
        }
        out += " do ";
        budget -= 25;
        active.push_back(Loop{var, exit});
        const std::size_t body = out.size();
        statement(depth - 1);
        active.pop_back();
        // An else after the loop must not bind to an if at the end of its body, inside it.
        if (openIf) {
            out.insert(body, "begin ");
            out += " end";
            openIf = false;
        }
    }

    // With an else the then part is mostly a block; a bare one that is an if itself takes
    // the else (the dangling else).
    void ifStatement(int depth) {
        out += "if ";
        condition();
        out += " then ";
        budget -= 2;
        // Open (an else after it would bind inside): without an else of its own, or when the
        // else went to an if at the end of the then part.
        bool open = true;
        if (chance(50)) {
            if (chance(70)) compound(depth - 1, 1);
            else statement(depth - 1);
            open = openIf;
            out += " else ";
        }
        statement(depth - 1);
        openIf = open || openIf;
    }

    void compound(int depth, int count) {
        out += "begin ";
        for (int s = 0; s < count && budget > 20; ++s) {
            if (s > 0) out += "; ";
            statement(depth);
        }
        out += " end";
        openIf = false;
    }
};

}  // namespace

std::string ExpressionGrammar::expression(Kind kind, int depth) {
    std::string e = chance(odds.minus) ? "-" : odds.plus > 0 && chance(odds.plus) ? "+" : "";
    e += term(kind, depth);
    while (budget > 0 && chance(odds.moreTerms)) {
        budget -= 1;
        e += chance(50) ? " + " : " - ";
        e += term(kind, depth);
    }
    return e;
}

std::string ExpressionGrammar::term(Kind kind, int depth) {
    std::string t = factor(kind, depth);
    while (budget > 0 && chance(kind == Int ? odds.moreIntFactors : odds.moreAnyFactors)) {
        budget -= 1;
        if (kind == Int || chance(odds.times)) t += " * " + factor(kind, depth);
        else t += " / " + divisor(depth);
    }
    return t;
}

std::string ExpressionGrammar::factor(Kind kind, int depth) {
    if (depth > 0 && chance(odds.parentheses)) return "(" + expression(kind, depth - 1) + ")";
    return atom(kind == Int || chance(odds.intAtom) ? Int : Any);
}

GeneratedCase generateCase(Choices& choices, Loops loops, int withinBits) {
    Gen gen(choices, loops, withinBits);
    GeneratedCase c;
    c.source = gen.program();
    c.input = gen.input();
    return c;
}
