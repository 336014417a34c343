// Chunks of halving size are taken out while the difference stays; a candidate already
// tried is not run again.
#include "check/shrink.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class Shrinker {
public:
    Shrinker(const StillDiffers& test, Budget& limit) : still(test), budget(limit) {}

    void knownToDiffer(const Case& c) { seen.insert({c.source, c.input}); }

    // Whether the candidate is kept: new, and still differing.
    bool keeps(const Case& candidate) {
        // The budget comes first, so a candidate refused for lack of time is neither recorded as
        // tried nor counted.
        if (budget.spent()) return false;
        // The key is the text, not the choices: two choice sequences that replay to the same
        // source and input cost one run.
        if (!seen.insert({candidate.source, candidate.input}).second) return false;
        ++budget.tries;
        return still(candidate);
    }

    // Takes chunks out of parts while make(parts) keeps differing; returns whether it did.
    template <typename Part, typename Make>
    bool removeChunks(std::vector<Part>& parts, Make make) {
        // With 5 parts the sizes are 2, then 1. At size 2 the offsets 0 and 2 are tried if nothing
        // goes; the odd fifth part gets its turn at size 1. Empty parts give size 1 and no
        // candidate.
        bool any = false;
        for (std::size_t size = parts.size() / 2 > 0 ? parts.size() / 2 : 1; size > 0; size /= 2) {
            for (std::size_t at = 0; at + size <= parts.size() && !budget.spent();) {
                std::vector<Part> fewer(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(at));
                fewer.insert(fewer.end(), parts.begin() + static_cast<std::ptrdiff_t>(at + size), parts.end());
                if (keeps(make(fewer))) {
                    // The offset stays, because the parts after the removed chunk have moved down
                    // to it.
                    parts = std::move(fewer);
                    any = true;
                } else {
                    at += size;
                }
            }
        }
        return any;
    }

    void choices(Case& best) {
        std::vector<std::uint32_t> seq = best.choices;
        auto make = [&](const std::vector<std::uint32_t>& s) { return replayedCase(best, s); };
        for (bool progress = true; progress && !budget.spent();) {
            progress = false;
            // Shorter: the shortest prefix that still differs, then chunks out.
            for (std::size_t length = 1; length < seq.size(); length *= 2) {
                std::vector<std::uint32_t> prefix(seq.begin(), seq.begin() + static_cast<std::ptrdiff_t>(length));
                if (keeps(make(prefix))) {
                    seq = std::move(prefix);
                    progress = true;
                    break;
                }
            }
            // removeChunks stands left of the || so that it runs even when a prefix was already
            // accepted.
            progress = removeChunks(seq, make) || progress;
            // Smaller: each choice to 0, else halved.
            for (std::size_t i = 0; i < seq.size() && !budget.spent(); ++i) {
                // A choice of 9 tries 0, 4 and 8, and the first success ends the attempts for this
                // position until the next round. For 0 the last value would wrap to the largest
                // unsigned number, hence the zero test below.
                for (std::uint32_t lower : {0U, seq[i] / 2, seq[i] - 1}) {
                    if (seq[i] == 0 || lower >= seq[i]) continue;
                    std::vector<std::uint32_t> smaller = seq;
                    smaller[i] = lower;
                    if (keeps(make(smaller))) {
                        seq = std::move(smaller);
                        progress = true;
                        break;
                    }
                }
            }
        }
        best = make(seq);
    }

    // Each newline stays with its line, so joined() restores the text exactly: "a\nb" gives "a\n"
    // and "b". A last line without a newline is kept as it is.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> parts;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            parts.push_back(text.substr(at, end - at));
            at = end;
        }
        return parts;
    }

    static std::string joined(const std::vector<std::string>& parts) {
        std::string s;
        for (const std::string& p : parts) s += p;
        return s;
    }

    void text(Case& best) {
        for (bool progress = true; progress && !budget.spent();) {
            progress = false;
            progress = removeFrom(best, &Case::source, lines) || progress;
            progress = removeFrom(best, &Case::source, splitTokens) || progress;
            progress = numbers(best, &Case::source) || progress;
            progress = numbers(best, &Case::input) || progress;
            progress = removeFrom(best, &Case::input, splitTokens) || progress;
        }
    }

    // The case with its text (source or input) replaced.
    static Case with(const Case& best, std::string Case::*text, std::string replaced) {
        Case c = best;
        c.*text = std::move(replaced);
        return c;
    }

    // The text split into parts, chunks of them taken out while the difference stays, the
    // rest joined again; returns whether any was taken out.
    bool removeFrom(Case& best, std::string Case::*text, std::vector<std::string> (*split)(const std::string&)) {
        std::vector<std::string> parts = split(best.*text);
        if (!removeChunks(parts,
                          [&](const std::vector<std::string>& fewer) { return with(best, text, joined(fewer)); }))
            return false;
        best.*text = joined(parts);
        return true;
    }

    // Each whole number of the text made smaller: 0, 1, halved, by a quarter, while the difference
    // stays; returns whether one was.
    bool numbers(Case& best, std::string Case::*text) {
        bool any = false;
        std::vector<std::string> tokens = splitTokens(best.*text);
        for (std::string& token : tokens) {
            if (budget.spent()) break;
            if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos) continue;
            for (bool smaller = true; smaller && !budget.spent();) {
                smaller = false;
                const unsigned long long value = token.size() > 18 ? ~0ULL : std::stoull(token);
                for (const unsigned long long lower :
                     {0ULL, 1ULL, value / 2, value - value / 4, value <= 16 ? value - 1 : value}) {
                    if (lower >= value || std::to_string(lower) == token) continue;
                    const std::string was = token;
                    token = std::to_string(lower);
                    if (keeps(with(best, text, joined(tokens)))) {
                        smaller = lower > 1;
                        any = true;
                        break;
                    }
                    token = was;
                }
            }
        }
        if (any) best.*text = joined(tokens);
        return any;
    }

private:
    // Held by reference: the test and the budget must outlive the shrinker, and the caller sees
    // the count of tries.
    const StillDiffers& still;
    Budget& budget;
    std::set<std::pair<std::string, std::string>> seen;
};

}  // namespace

Case shrinkCase(const Case& failing, const StillDiffers& still, Budget& budget) {
    Shrinker shrinker(still, budget);
    Case best = failing;
    shrinker.knownToDiffer(best);
    if (best.origin == Origin::Generated && !best.choices.empty()) {
        // The choices get half of what is left, so that lines, tokens and numbers get the rest:
        // a fault that hangs on one value of the input is not reached through the grammar.
        const Budget whole = budget;
        budget.most = budget.tries + (budget.most - std::min(budget.tries, budget.most)) / 2;
        const auto now = std::chrono::steady_clock::now();
        if (whole.deadline != std::chrono::steady_clock::time_point::max() && whole.deadline > now)
            budget.deadline = now + (whole.deadline - now) / 2;
        shrinker.choices(best);
        budget.most = whole.most;
        budget.deadline = whole.deadline;
    }
    best.choices.clear();
    shrinker.text(best);
    return best;
}
