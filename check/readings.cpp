// The other readings of each decision pelunk records. Where the other reading is a change of
// the source (a carriage return that reaches the scanner, a text cut at its buffer, a
// literal held at the end of the width), pelunk runs the changed source and its result is
// the one that reading gives; where it is a change of the run (a run that stops at a value
// pelunk goes on with), the other's result is tested against pelunk's output up to there.
#include "check/readings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t StringBuffer = 254;       // characters of a string literal
constexpr std::size_t IdentifierBuffer = 2047;  // characters of an identifier

// A character that cannot begin a token: put in, it makes a lexical error on its line.
constexpr char Unexpected = '!';

const std::pair<const char*, const char*> described[] = {
    {"crlf", "CR LF line ends"},
    {"long-identifier", "an identifier longer than 2047 characters"},
    {"long-string", "a string longer than 254 characters"},
    {"literal-wrap", "an integer literal beyond the width"},
    {"integer-wrap", "an integer result beyond 32 bits"},
    {"nan-infinity", "NaN or an infinity"},
    {"nesting-limit", "the nesting limit"},
    {"line-wrap", "line numbers past 32767"}};

// The events of a run, one JSON object a line, each given to each until it returns false;
// with only, just the lines that hold it (parsing every line costs more than finding it).
template <typename Each>
void forEvents(const std::string& err, Each each, const char* only = nullptr) {
    for (std::size_t from = 0; from < err.size();) {
        std::size_t end = err.find('\n', from);
        if (end == std::string::npos) end = err.size();
        const bool wanted =
            only == nullptr || std::string_view(err).substr(from, end - from).find(only) != std::string_view::npos;
        if (wanted && err.compare(from, 2, "{\"") == 0) {
            const auto event = nlohmann::json::parse(err.substr(from, end - from), nullptr, false);
            if (!event.is_discarded() && event.is_object() && !each(event)) return;
        }
        from = end + 1;
    }
}

// Texts of events are Latin-1: back to their bytes.
std::string latin1(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            bytes += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

bool isString(const std::string& token) { return token.size() >= 2 && token.front() == '\'' && token.back() == '\''; }
bool isName(const std::string& token) { return !token.empty() && std::isalpha(static_cast<unsigned char>(token[0])); }
bool isNumber(const std::string& token) { return !token.empty() && std::isdigit(static_cast<unsigned char>(token[0])); }

std::string joined(const std::vector<std::string>& tokens) {
    std::string s;
    for (const std::string& t : tokens) s += t;
    return s;
}

// Whether the digits stand for more than most (without overflowing on the way).
bool beyond(const std::string& digits, unsigned long long most) {
    unsigned long long v = 0;
    for (const char d : digits) {
        v = v * 10 + static_cast<unsigned>(d - '0');
        if (v > most) return true;
    }
    return false;
}

// Every run of digits in the number token beyond most, but those of a fraction, held at most.
std::string saturated(const std::string& token, unsigned long long most) {
    std::string out;
    bool fraction = false;
    for (std::size_t i = 0; i < token.size();) {
        if (!std::isdigit(static_cast<unsigned char>(token[i]))) {
            fraction = token[i] == '.';
            out += token[i++];
            continue;
        }
        std::size_t end = i;
        while (end < token.size() && std::isdigit(static_cast<unsigned char>(token[end]))) ++end;
        const std::string digits = token.substr(i, end - i);
        out += !fraction && beyond(digits, most) ? std::to_string(most) : digits;
        i = end;
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The source with its nesting that changes nothing taken out: "((x))" read as "(x)", and
// "begin begin s end end" as "begin s end"; every line stays where it was.
std::string shallower(const std::string& source) {
    std::vector<std::string> tokens = splitTokens(source);
    std::vector<std::size_t> solid;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].empty() && !std::isspace(static_cast<unsigned char>(tokens[i][0]))) solid.push_back(i);
    const std::size_t n = solid.size();
    std::vector<int> opens(n, 0);  // 1: "(", 2: "begin"; -1, -2: what closes them
    for (std::size_t k = 0; k < n; ++k) {
        const std::string t = lower(tokens[solid[k]]);
        opens[k] = t == "(" ? 1 : t == "begin" ? 2 : t == ")" ? -1 : t == "end" ? -2 : 0;
    }
    std::vector<std::size_t> match(n, n);
    std::vector<std::size_t> stack;
    for (std::size_t k = 0; k < n; ++k) {
        if (opens[k] > 0) stack.push_back(k);
        if (opens[k] < 0 && !stack.empty() && opens[stack.back()] == -opens[k]) {
            match[stack.back()] = k;
            match[k] = stack.back();
            stack.pop_back();
        }
    }
    // The solid tokens left, as a list linked both ways.
    std::vector<std::size_t> next(n);
    std::vector<std::size_t> previous(n);
    for (std::size_t k = 0; k < n; ++k) {
        next[k] = k + 1;
        previous[k] = k == 0 ? n : k - 1;
    }
    auto remove = [&](std::size_t k) {
        tokens[solid[k]].clear();
        if (previous[k] != n) next[previous[k]] = next[k];
        if (next[k] != n) previous[next[k]] = previous[k];
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (opens[k] <= 0 || match[k] == n || tokens[solid[k]].empty()) continue;
        for (std::size_t inner = next[k];
             inner != n && opens[inner] == opens[k] && match[inner] != n && next[match[inner]] == match[k];
             inner = next[k]) {
            remove(match[inner]);
            remove(inner);
        }
    }
    return joined(tokens);
}

}  // namespace

std::vector<std::string> decisionKinds(const RunResult& watched) {
    std::vector<std::string> kinds;
    forEvents(
        watched.err,
        [&](const nlohmann::json& e) {
            if (e.value("ev", "") == "decision") {
                const std::string kind = e.value("kind", "");
                if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
            }
            return true;
        },
        "\"decision\"");
    return kinds;
}

std::string describedDecision(const std::string& kind) {
    for (const auto& [name, description] : described)
        if (kind == name) return description;
    return kind;
}

std::vector<Rewrite> rewrites(const std::string& kind, const std::string& source, int bits) {
    std::vector<Rewrite> all;
    auto add = [&](const char* reading, const std::string& changed) {
        if (changed != source) all.push_back({kind, reading, changed});
    };
    if (kind == "nesting-limit") {
        add("no limit, its nesting that changes nothing taken out", shallower(source));
        return all;
    }
    if (kind == "crlf") {
        std::string s;
        for (std::size_t i = 0; i < source.size(); ++i) {
            s += source[i];
            if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') s += ' ';
        }
        add("a carriage return that reaches the scanner, an unexpected character", s);
        return all;
    }
    const std::vector<std::string> tokens = splitTokens(source);
    auto each = [&](auto change) {
        std::vector<std::string> t = tokens;
        for (std::string& token : t) change(token);
        return joined(t);
    };
    if (kind == "long-string") {
        add("cut to 254 characters", each([](std::string& t) {
                if (isString(t) && t.size() - 2 > StringBuffer) t.replace(1 + StringBuffer, std::string::npos, "'");
            }));
        add("refused: a lexical error on its line", each([](std::string& t) {
                if (isString(t) && t.size() - 2 > StringBuffer) t.resize(1 + StringBuffer);
            }));
    } else if (kind == "long-identifier") {
        add("cut to 2047 characters", each([](std::string& t) {
                if (isName(t) && t.size() > IdentifierBuffer) t.resize(IdentifierBuffer);
            }));
        add("refused: a lexical error on its line", each([](std::string& t) {
                if (isName(t) && t.size() > IdentifierBuffer) t[IdentifierBuffer] = Unexpected;
            }));
    } else if (kind == "literal-wrap") {
        const unsigned long long most = bits == 16 ? 32767ULL : 2147483647ULL;
        add("held at the largest value of the width", each([&](std::string& t) {
                if (isNumber(t)) t = saturated(t, most);
            }));
        add("the integer part of a real read exactly", each([&](std::string& t) {
                const std::size_t point = t.find('.');
                if (!isNumber(t) || point == std::string::npos || t.find_first_of("eE") != std::string::npos ||
                    !beyond(t.substr(0, point), most))
                    return;
                t = std::string(1, t[0]) + "." + t.substr(1, point - 1) + t.substr(point + 1) + "e" +
                    std::to_string(point - 1);
            }));
        add("refused: a lexical error on its line", each([&](std::string& t) {
                if (isNumber(t) && saturated(t, most) != t) t = std::string(1, Unexpected);
            }));
    }
    return all;
}

std::string explainingReading(const Case& c, const RunResult& watched, const RunResult& other, int bits,
                              const RunPelunk& run) {
    if (other.timedOut || other.flooded || other.failed) return "";
    const bool ended = other.signal == 0;
    // Whether pelunk's run of the source, with the option, gives the other's result.
    auto gives = [&](const std::string& source, const std::string& option) {
        Case changed = c;
        changed.source = source;
        const RunResult alt = run(changed, false, option);
        return ended && alt.signal == 0 && !alt.timedOut && !alt.flooded && alt.out == other.out &&
               alt.status == other.status;
    };
    const std::vector<std::string> kinds = decisionKinds(watched);
    for (const std::string& kind : kinds) {
        const std::string named = describedDecision(kind) + ", read as ";
        for (const Rewrite& r : rewrites(kind, c.source, bits))
            if (gives(r.source, "")) return named + r.reading;
        if (kind == "integer-wrap") {
            // The conversion of a single-precision value beyond 32 bits another way.
            for (const auto& [option, reading] :
                 {std::pair{"--beyond-width=saturate", "a value held at the ends of the width"},
                  std::pair{"--beyond-width=lowest", "the lowest integer, as the processor's conversion gives"}})
                if (gives(c.source, option)) return named + reading;
        }
        if (kind == "nan-infinity" || kind == "integer-wrap") {
            // The run stops where the value arises: what was printed before it, then at most
            // a line of its own, and a status that is not 0 (or a signal, as a trap gives).
            const RunResult traced = run(c, true, "");
            std::string before;
            bool found = false;
            forEvents(traced.err, [&](const nlohmann::json& e) {
                const std::string ev = e.value("ev", "");
                if (ev == "output") before += latin1(e.value("text", ""));
                if (ev == "decision" && e.value("kind", "") == kind) found = true;
                return !found && ev != "limit";
            });
            const bool stopped = !ended || other.status != 0;
            if (found && stopped && other.out.compare(0, before.size(), before) == 0) {
                // The line of its own is not what pelunk printed next: that run went on.
                const std::string rest = other.out.substr(before.size());
                const std::size_t end = rest.find('\n');
                const std::string next = watched.out.substr(std::min(before.size(), watched.out.size()));
                const bool own = rest.empty() || next.compare(0, rest.size(), rest) != 0;
                if (own && (end == std::string::npos || end + 1 == rest.size()))
                    return named + "a run that stops there";
            }
        } else if (kind == "nesting-limit") {
            // No limit: a translator of its own runs out of stack, and prints nothing.
            if (other.out.empty() && (!ended || other.status != 0)) return named + "no limit, the stack run out";
        } else if (kind == "line-wrap") {
            // Line numbers that do not wrap: each negative or zero one is 65536 more.
            std::string unwrapped;
            const std::string& out = watched.out;
            const std::string mark = "(radek ";
            std::size_t at = 0;
            for (std::size_t found; (found = out.find(mark, at)) != std::string::npos;) {
                const std::size_t digits = found + mark.size();
                const std::size_t close = out.find(')', digits);
                unwrapped += out.substr(at, digits - at);
                if (close == std::string::npos) {
                    at = digits;
                    continue;
                }
                const long n = std::strtol(out.substr(digits, close - digits).c_str(), nullptr, 10);
                unwrapped += n <= 0 ? std::to_string(n + 65536) : out.substr(digits, close - digits);
                at = close;
            }
            unwrapped += out.substr(at);
            if (ended && unwrapped != out && unwrapped == other.out && other.status == watched.status)
                return named + "line numbers that do not wrap";
        }
    }
    // Several decisions that change the source, read another way together: each choice of one
    // reading for each (at most MostTogether of them).
    constexpr std::size_t MostTogether = 16;
    std::vector<std::pair<std::string, std::string>> together = {{c.source, ""}};  // source, its readings
    std::size_t changing = 0;
    for (const std::string& kind : kinds) {
        std::vector<std::pair<std::string, std::string>> more;
        for (const auto& [source, named] : together)
            for (const Rewrite& r : rewrites(kind, source, bits))
                if (more.size() < MostTogether)
                    more.push_back({r.source, (named.empty() ? "" : named + "; ") + describedDecision(kind) +
                                                  ", read as " + r.reading});
        if (more.empty()) continue;
        together = std::move(more);
        ++changing;
    }
    if (changing > 1)
        for (const auto& [source, named] : together)
            if (gives(source, "")) return named;
    return "";
}
