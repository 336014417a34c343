// The cases: the corpus read from its folder, generated programs replayed from their
// choices, and faulty ones made from generated ones by one change of one token.
#include "check/cases.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "check/program_generator.h"

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tokens put in for a replaced one: the symbols, keywords and names a beginner confuses.
const char* const replacements[] = {";",      ":",   ",",       ".",     "(",   ")",    ":=",   "=",  "<",
                                    "+",      "*",   "/",       "begin", "end", "then", "else", "do", "to",
                                    "downto", "var", "integer", "real",  "1",   "x",    "'s'"};

// The first character decides, which is enough for what splitTokens returns: a token that starts
// with white space holds nothing else.
bool isBlank(const std::string& token) { return !token.empty() && std::isspace(static_cast<unsigned char>(token[0])); }

}  // namespace

const std::vector<std::string>& topics() {
    static const std::vector<std::string> order = {
        "scanner", "declarations", "expressions", "conditions", "if",          "for",       "read",  "write",
        "runtime", "limits",       "diagnostics", "programs",   "open-points", "generated", "faulty"};
    return order;
}

// The rank is the index in topics(): 0 for "scanner", 14 for "faulty". For a name not listed,
// std::find returns the end, so the rank is the list's length, 15.
std::size_t topicRank(const std::string& topic) {
    const auto& order = topics();
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), topic) - order.begin());
}

// Cases are gathered in found and appended to cases at the very end, so a false return leaves
// cases as it was.
bool loadCorpus(const std::string& dir, std::vector<Case>& cases, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "no corpus folder " + dir + " (see --corpus)";
        return false;
    }
    std::vector<Case> found;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".pas") continue;
        const fs::path rel = fs::relative(it->path(), dir);
        Case c;
        // The first folder below dir is the topic, however deep the file lies: for/nested/a.pas
        // has the topic "for".
        c.topic = rel.begin()->string();
        c.name = "corpus/" + rel.generic_string();
        c.source = readWhole(it->path());
        fs::path input = it->path();
        input.replace_extension(".in");
        if (fs::exists(input)) c.input = readWhole(input);
        found.push_back(std::move(c));
    }
    if (found.empty()) {
        error = "the corpus folder " + dir + " holds no cases";
        return false;
    }
    // A directory walk has no specified order; the sort makes the sequence of cases repeatable.
    std::sort(found.begin(), found.end(), [](const Case& a, const Case& b) {
        return std::make_pair(topicRank(a.topic), a.name) < std::make_pair(topicRank(b.topic), b.name);
    });
    cases.insert(cases.end(), found.begin(), found.end());
    return true;
}

// Topic, name, origin and width stay those of like; source and input are generated anew from the
// choices.
Case replayedCase(const Case& like, const std::vector<std::uint32_t>& choices) {
    ReplayedChoices replay(choices);
    const GeneratedCase g = generateCase(replay, Loops::Bounded, like.bits);
    Case c = like;
    c.source = g.source;
    c.input = g.input;
    c.choices = choices;
    return c;
}

Case generatedCase(std::uint32_t seed, unsigned n, int bits) {
    // The arithmetic wraps at 32 bits. Neighbouring seeds start far apart (seed 1 at 2654435761,
    // seed 2 at 1013904226), so their runs of consecutive n do not soon meet.
    SeededChoices seeded(seed * 2654435761U + n);
    RecordedChoices recorded(seeded);
    const GeneratedCase g = generateCase(recorded, Loops::Bounded, bits);
    Case c;
    c.topic = "generated";
    c.name = "generated/" + std::to_string(n);
    c.source = g.source;
    c.input = g.input;
    c.origin = Origin::Generated;
    c.choices = std::move(recorded.made);
    c.bits = bits;
    return c;
}

Case faultyCase(std::uint32_t seed, unsigned n, int bits) {
    // The changed seed keeps faulty/n from being generated/n of the same seed with a token
    // altered. The choices are cleared below because they no longer produce the edited source.
    Case c = generatedCase(seed ^ 0x5bd1e995U, n, bits);
    c.topic = "faulty";
    c.name = "faulty/" + std::to_string(n);
    c.origin = Origin::Faulty;
    c.choices.clear();
    std::vector<std::string> tokens = splitTokens(c.source);
    std::vector<std::size_t> solid;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!isBlank(tokens[i])) solid.push_back(i);
    // With one solid token the modulus below would be zero, so such a program is returned
    // unchanged.
    if (solid.size() < 2) return c;
    std::mt19937 random(seed + n * 7919U);
    // The last solid token is left out so that the swap has a next one: of 5 solid tokens, pick is
    // 0 to 3.
    const std::size_t pick = random() % (solid.size() - 1);
    const std::size_t at = solid[pick];
    // White space around the token stays, so removing it does not join its neighbours, and the
    // doubled one gets a space (12 becomes 12 12, not 1212). The result can still be a valid
    // program, as when a token is replaced by itself.
    switch (random() % 4) {
    case 0: tokens[at].clear(); break;
    case 1: tokens[at] += " " + tokens[at]; break;
    case 2: std::swap(tokens[at], tokens[solid[pick + 1]]); break;
    default: tokens[at] = replacements[random() % std::size(replacements)]; break;
    }
    std::string source;
    for (const std::string& t : tokens) source += t;
    c.source = source;
    return c;
}

std::vector<std::string> splitTokens(const std::string& source) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    const std::size_t n = source.size();
    auto is = [&](std::size_t at, auto test) { return at < n && test(static_cast<unsigned char>(source[at])); };
    // Each branch moves i on by at least one character and the token is the text passed over, so
    // nothing is lost. A number takes points and exponent letters but no sign: 1.5e3 is one token,
    // 1e-3 is three.
    while (i < n) {
        const std::size_t from = i;
        const auto c = static_cast<unsigned char>(source[i]);
        if (std::isspace(c)) {
            while (is(i, [](unsigned char ch) { return std::isspace(ch) != 0; })) ++i;
        } else if (std::isalpha(c)) {
            while (is(i, [](unsigned char ch) { return std::isalnum(ch) != 0; })) ++i;
        } else if (std::isdigit(c)) {
            while (is(i, [](unsigned char ch) { return std::isdigit(ch) || ch == '.' || ch == 'e' || ch == 'E'; })) ++i;
        } else if (c == '\'') {
            // An unclosed string takes the rest of the source. A doubled quote ends one token and
            // starts the next: 'it''s' gives 'it' and 's'.
            i = source.find('\'', i + 1);
            i = i == std::string::npos ? n : i + 1;
        } else if (c == '{') {
            i = source.find('}', i + 1);
            i = i == std::string::npos ? n : i + 1;
        } else if (source.compare(i, 2, "(*") == 0) {
            // The search starts after both opening characters, so the star of (*) does not close
            // the comment.
            i = source.find("*)", i + 2);
            i = i == std::string::npos ? n : i + 2;
        } else if (source.compare(i, 2, ":=") == 0 || source.compare(i, 2, "<=") == 0 ||
                   source.compare(i, 2, ">=") == 0 || source.compare(i, 2, "<>") == 0) {
            i += 2;
        } else {
            ++i;
        }
        tokens.push_back(source.substr(from, i - from));
    }
    return tokens;
}
