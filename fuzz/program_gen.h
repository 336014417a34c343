// For the grammar fuzzers (fuzzgen32, fuzzgen16): the fuzz data steers a generator of
// sources that follow the grammar, so most inputs translate and the interpreter, not the
// parser, meets the odd cases: wrapping integers, reals beyond single precision, loops at
// the ends of the range, type errors, deep stacks, reads of odd input. A byte choice
// sometimes breaks a rule on purpose (an undeclared name, a real stored into an integer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace gen {

// Turns a finite run of bytes into one program text and the input it reads: build writes
// declarations, then statements, then numbers. The methods mirror a recursive-descent parser,
// statement calling down through expression and term to factor, all appending to one string. Each
// decision takes its bytes through pick, so the order of calls fixes what a byte means. Depth
// limits, and zeros once the bytes run out, make the recursion end. The string count is not reset,
// so one object serves one build.
class Source {
public:
    // Keeps pointers into the caller's bytes without copying, so they must outlive the object.
    Source(const std::uint8_t* data, std::size_t size) : at(data), end(data + size) {}

    // A program and, after it, the text of its standard input.
    void build(std::string& program, std::string& input) {
        // Gives 98 to 105 integers, or 1 to 6. With no data at all pick answers 0, which means 98
        // integers, no reals and an empty body.
        ints = pick(16) == 0 ? 98 + pick(8) : 1 + pick(6);  // past 100 cells now and then
        reals = pick(5);
        program = "var i0";
        for (int k = 1; k < ints; ++k) program += ", i" + std::to_string(k);
        program += ": integer;\n";
        if (reals > 0) {
            program += "var r0";
            for (int k = 1; k < reals; ++k) program += ", r" + std::to_string(k);
            program += ": real;\n";
        }
        program += "begin\n";
        const int count = 1 + pick(12);
        // Stops when the data ends, since further statements would all be the same one made of
        // zeros.
        for (int k = 0; k < count && !empty(); ++k) {
            statement(program, 0);
            program += ";\n";
        }
        program += "end.\n";
        // Up to seven numbers, not matched to the program's reads, so a read may find too few or
        // the wrong kind. If the program used up the data, there are none and the input gains just
        // "abc ".
        for (int k = pick(8); k > 0; --k) input += number() + (pick(2) == 0 ? " " : "\n");
        if (pick(8) == 0) input += "abc ";
    }

private:
    const std::uint8_t* at;
    const std::uint8_t* end;
    int ints = 1;
    int reals = 0;
    int strings = 0;

    bool empty() const { return at == end; }
    // Spends a byte even when n is 1; n must be above 0. Past the end the answer is 0, so case 0
    // of each switch has to be one that cannot recurse forever.
    int pick(int n) { return empty() ? 0 : *at++ % n; }
    // Highest bit first, one byte per bit: bytes 1, 0, 1, 1 give 11. If the data ends midway, the
    // remaining low bits are zero.
    int bits(int count) {
        int r = 0;
        for (int k = 0; k < count; ++k) r = r * 2 + pick(2);
        return r;
    }

    std::string intVar() { return "i" + std::to_string(pick(ints)); }
    // Testing reals first keeps pick from taking a remainder by zero when no real is declared.
    std::string anyVar() { return reals > 0 && pick(2) == 0 ? "r" + std::to_string(pick(reals)) : intVar(); }

    std::string intLiteral() {
        static const char* const edges[] = {"0",          "1",          "2",          "32767",      "32768",
                                            "65535",      "65536",      "300",        "16777216",   "16777217",
                                            "2147483647", "2147483648", "4294967295", "99999999999"};
        if (pick(3) == 0) return edges[pick(static_cast<int>(sizeof edges / sizeof edges[0]))];
        return std::to_string(bits(pick(2) == 0 ? 4 : 16));
    }

    std::string realLiteral() {
        static const char* const edges[] = {"0.0",        "0.5",          "2.5",    "1e38",  "3.4e38",
                                            "1e39",       "1e-45",        "1e-50",  "0e999", "1e999",
                                            "16777217.0", "2147483648.0", "1.5E+2", "2.5e-3"};
        if (pick(2) == 0) return edges[pick(static_cast<int>(sizeof edges / sizeof edges[0]))];
        // The fraction is a whole number from 0 to 63 without padding, so 5 gives ".5", never
        // ".05".
        return std::to_string(bits(8)) + "." + std::to_string(bits(6));
    }

    std::string number() {
        switch (pick(5)) {
        case 0: return intLiteral();
        case 1: return "-" + intLiteral();
        case 2: return realLiteral();
        case 3: return "-" + realLiteral();
        default: return std::to_string(bits(8));
        }
    }

    void factor(std::string& s, int depth) {
        // Past depth 4 only the three leaf cases remain, which bounds the parentheses.
        switch (depth > 4 ? pick(3) : pick(5)) {
        case 0: s += anyVar(); break;
        case 1: s += intLiteral(); break;
        case 2: s += realLiteral(); break;
        case 3:
            s += "(";
            expression(s, depth + 1);
            s += ")";
            break;
        default:
            if (pick(16) == 0) s += "undeclared";  // a diagnostic in the middle of good code
            else s += intVar();
        }
    }

    void term(std::string& s, int depth) {
        factor(s, depth);
        for (int k = pick(3); k > 0; --k) {
            s += pick(3) == 0 ? " / " : " * ";
            factor(s, depth);
        }
    }

    void expression(std::string& s, int depth) {
        // Parenthesised expressions and loop bounds start deeper, so they never come here. On
        // exhausted data pick gives 0 and the result is 90 levels of "i0 + (" around "0".
        if (depth == 1 && pick(32) == 0) {  // 1 + (1 + (...)): the value stack at its edge
            const int levels = 90 + pick(20);
            for (int k = 0; k < levels; ++k) s += intVar() + " + (";
            s += intLiteral();
            s += std::string(static_cast<std::size_t>(levels), ')');
            return;
        }
        const int sign = pick(4);
        if (sign == 1) s += "-";
        if (sign == 2) s += "+";
        term(s, depth);
        for (int k = pick(3); k > 0; --k) {
            s += pick(2) == 0 ? " + " : " - ";
            term(s, depth);
        }
    }

    void condition(std::string& s) {
        static const char* const ops[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
        expression(s, 1);
        s += ops[pick(6)];
        expression(s, 1);
    }

    void writeItem(std::string& s) {
        // After ten literals the test fails before pick, so no byte is spent on the choice.
        if (strings < 10 && pick(3) == 0) {
            ++strings;  // the tenth literal is one too many
            s += "'s" + std::to_string(strings) + "'";
        } else {
            expression(s, 1);
        }
    }

    void statement(std::string& s, int depth) {
        // Choices 0 to 3 hold no inner statement, so nesting stops at depth 6.
        const int choice = depth > 5 ? pick(4) : pick(9);
        switch (choice) {
        case 0:  // mostly well-typed assignments; now and then a real into an integer
            if (pick(6) == 0) {
                s += intVar() + " := ";
                expression(s, 1);
            } else if (reals > 0 && pick(2) == 0) {
                s += "r" + std::to_string(pick(reals)) + " := ";
                expression(s, 1);
            } else {
                // Only integer operands, so no real can reach the integer target here.
                s += intVar() + " := " + intLiteral() + (pick(2) == 0 ? " + " : " * ") + intVar();
            }
            break;
        case 1: {
            s += pick(2) == 0 ? "writeln" : "write";
            if (pick(5) == 0) break;
            s += "(";
            writeItem(s);
            for (int k = pick(3); k > 0; --k) {
                s += ", ";
                writeItem(s);
            }
            s += ")";
            break;
        }
        case 2:
            s += pick(2) == 0 ? "read(" : "readln(";
            s += anyVar();
            if (pick(2) == 0) s += ", " + anyVar();
            s += ")";
            break;
        case 3: break;  // the empty statement
        case 4:
        case 5:
            s += "if ";
            condition(s);
            s += " then ";
            statement(s, depth + 1);
            // If the inner statement is an if without an else, this else reads as belonging to
            // that one; the text stays grammatical.
            if (pick(2) == 0) {
                s += " else ";
                statement(s, depth + 1);
            }
            break;
        case 6:
        case 7: {
            s += "for " + intVar() + " := ";
            // Depth 2 keeps the deep nest out of the bounds. The body may assign the loop
            // variable, and an inner loop may reuse it.
            expression(s, 2);
            s += pick(2) == 0 ? " to " : " downto ";
            expression(s, 2);
            s += " do ";
            statement(s, depth + 1);
            break;
        }
        default:
            s += "begin ";
            // Counts down to 0 inclusive: one to four statements, separated but not terminated by
            // semicolons.
            for (int k = pick(4); k >= 0; --k) {
                statement(s, depth + 1);
                if (k > 0) s += "; ";
            }
            s += " end";
        }
    }
};

}  // namespace gen
