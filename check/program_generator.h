// One generator of pelunk sources that follow the grammar, and of standard input for them,
// for pelunk-check (its generated cases, and the shrinking of their differences), the
// differential test (fed by a seeded random source) and the grammar fuzzers fuzzgen32 and
// fuzzgen16 (steered by the bytes of a fuzz input). It writes integer and
// real arithmetic mixed, with signs, parentheses and divisions that may meet zero; nested
// "for" loops both ways, at the ends of the range too; ifs with and without else, a
// dangling else among them; compound and empty statements; writes of numbers, strings and
// no list at all; reads of well-formed and malformed numbers; expressions deep enough to
// fill the value stack; values near 2^24 and the 16- and 32-bit limits; reals past single
// precision. Now and then a rule is broken on purpose: variables beyond the 100 memory
// cells, a real stored into an integer, an undeclared name, a tenth string, a program too
// long for the store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Where the generator's choices come from. A choice of 0 is always the plainest one (the
// first option, "no", "stop"), so a source that has run dry ends the program soon.
class Choices {
public:
    virtual ~Choices() = default;
    virtual std::uint32_t below(std::uint32_t n) = 0;  // from 0 to n - 1; n > 0
};

// Evenly spread choices from a seeded pseudo-random sequence.
class SeededChoices final : public Choices {
public:
    explicit SeededChoices(std::uint32_t seed) : random(seed) {}
    std::uint32_t below(std::uint32_t n) override { return static_cast<std::uint32_t>(random() % n); }

private:
    std::mt19937 random;
};

// Choices read from fuzz bytes: one byte for a choice among at most 256 options, two for
// up to 65536, and so on; 0 once the bytes are used up.
class ByteChoices final : public Choices {
public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : at(data), end(data + size) {}
    std::uint32_t below(std::uint32_t n) override {
        std::uint64_t value = 0;
        for (std::uint64_t range = 1; range < n && at != end; range *= 256) value = value * 256 + *at++;
        return static_cast<std::uint32_t>(value % n);
    }

private:
    const std::uint8_t* at;
    const std::uint8_t* end;
};

// The choices of another source, each kept as it was made (a value below its n).
class RecordedChoices final : public Choices {
public:
    explicit RecordedChoices(Choices& from) : source(from) {}
    std::uint32_t below(std::uint32_t n) override {
        made.push_back(source.below(n));
        return made.back();
    }
    std::vector<std::uint32_t> made;

private:
    Choices& source;
};

// Choices played back from a sequence, 0 once it is used up; a value too large for its n is
// taken as n - 1. Any sequence is a program, so a shrinker may shorten and lower it freely.
class ReplayedChoices final : public Choices {
public:
    explicit ReplayedChoices(std::vector<std::uint32_t> sequence) : values(std::move(sequence)) {}
    std::uint32_t below(std::uint32_t n) override {
        if (next == values.size()) return 0;
        const std::uint32_t value = values[next++];
        return value < n ? value : n - 1;
    }

private:
    std::vector<std::uint32_t> values;
    std::size_t next = 0;
};

// Draws from a source of choices, with what they mean.
class Draws {
public:
    explicit Draws(Choices& source) : drawnFrom(source) {}

    int below(int n) { return static_cast<int>(drawnFrom.below(static_cast<std::uint32_t>(n))); }
    bool chance(int percent) { return below(100) >= 100 - percent; }  // one draw; 0: never
    template <typename T, std::size_t N>
    const char* from(const T (&list)[N]) {
        // cppcheck-suppress CastIntegerToAddressAtReturn  ; list holds pointers
        return list[below(static_cast<int>(N))];
    }

private:
    Choices& drawnFrom;
};

// The expression grammar: terms joined by "+" and "-" after an optional sign, factors
// joined by "*" and "/", a factor an atom or an expression in parentheses. A generator
// gives the atoms, the divisors and the odds of each form (in percent).
class ExpressionGrammar : public Draws {
public:
    // Integer expressions fit an integer variable; any expressions mix in reals and quotients.
    enum Kind { Int, Any };
    struct Odds {
        int minus;           // a leading "-"
        int plus;            // else a leading "+"; 0 draws nothing
        int moreTerms;       // another "+" or "-" term
        int moreIntFactors;  // another "*" factor, integer expressions
        int moreAnyFactors;  // another "*" or "/" factor, any expressions
        int times;           // in any expressions: "*" rather than "/"
        int parentheses;     // a factor in parentheses, while depth is left
        int intAtom;         // in any expressions: an integer atom rather than a real one
    };
    ExpressionGrammar(Choices& source, const Odds& chances) : Draws(source), odds(chances) {}
    virtual ~ExpressionGrammar() = default;
    ExpressionGrammar(const ExpressionGrammar&) = delete;
    ExpressionGrammar& operator=(const ExpressionGrammar&) = delete;

    std::string expression(Kind kind, int depth);
    std::string term(Kind kind, int depth);
    std::string factor(Kind kind, int depth);

protected:
    virtual std::string atom(Kind kind) = 0;
    // What "/" divides by: a factor of any kind unless the generator says otherwise.
    virtual std::string divisor(int depth) { return factor(Any, depth); }

    int budget = 0;  // instructions left, roughly: each "+", "-", "*" and "/" takes one

private:
    const Odds odds;
};

// Whether every loop ends after a few rounds. The differential test runs its programs to
// their end; the fuzz harness stops a run after a number of steps, so there a loop may run
// between any two values, and round the end of the range for ever.
enum class Loops { Bounded, Free };

struct GeneratedCase {
    std::string source;
    std::string input;
};

// With withinBits 16 or 32, every literal is within that width and every real literal finite
// in single precision, so that the program relies on no decision of pelunk's in reading them.
GeneratedCase generateCase(Choices& choices, Loops loops, int withinBits = 0);
