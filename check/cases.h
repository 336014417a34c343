// The cases pelunk-check runs: the fixed corpus, labelled by topic; programs from the
// generator; and faulty programs, a generated one with one token removed, doubled, swapped
// or replaced. The topics are listed in the order a student should fix them in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Origin { Corpus, Generated, Faulty };

struct Case {
    std::string topic;
    std::string name;  // corpus/<topic>/<file>, or generated/<n>, faulty/<n>
    std::string source;
    std::string input;
    Origin origin = Origin::Corpus;
    std::vector<std::uint32_t> choices;  // of a generated program, for the shrinker
    int bits = 32;                       // the width a generated program's literals fit
};

// The topics, in the order of fixing: the scanner first, statements after expressions.
const std::vector<std::string>& topics();
// The topic's place in that order (topics not listed come last).
std::size_t topicRank(const std::string& topic);

// The corpus under dir: dir/<topic>/**/<name>.pas with an optional <name>.in beside it.
// Fills error and returns false when dir holds no topic.
bool loadCorpus(const std::string& dir, std::vector<Case>& cases, std::string& error);

// The n-th generated program of a seed, and its input: one that relies on no decision of
// pelunk's in reading its literals at that width.
Case generatedCase(std::uint32_t seed, unsigned n, int bits = 32);
// The n-th faulty program of a seed.
Case faultyCase(std::uint32_t seed, unsigned n, int bits = 32);
// The program of a choice sequence (the shrinker's candidates).
Case replayedCase(const Case& like, const std::vector<std::uint32_t>& choices);

// The source cut into tokens of the language (names, numbers, strings, comments, symbols)
// and the white space between them; joined again they are the source.
std::vector<std::string> splitTokens(const std::string& source);
