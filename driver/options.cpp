// The options: a table of their names, one parse over argv, the text of --help.
#include "driver/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A whole number of at least 0.
bool count(const char* text, long long& out) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = n;
    return true;
}

enum class Takes { Nothing, Optional, Value };  // an argument: none, only after "=", required

// An option the programs know.
struct Known {
    const char* name;  // without the dashes
    char letter;       // the short form, or 0
    Takes takes;
};

constexpr Known knownOptions[] = {
    {"help", 'h', Takes::Nothing},  {"version", 'V', Takes::Nothing}, {"trace", 't', Takes::Optional},
    {"list", 'l', Takes::Optional}, {"events", 0, Takes::Value},      {"max-events", 0, Takes::Value},
    {"max-steps", 0, Takes::Value}, {"engine", 0, Takes::Value},      {"explain", 0, Takes::Nothing},
};

// Applies one option with its argument (null when it has none).
bool apply(const Known& option, const char* arg, Options& o, std::string& error) {
    const std::string_view name = option.name;
    const std::string_view value = arg != nullptr ? arg : "";
    auto invalid = [&] {
        error = "invalid argument '" + std::string(value) + "' for '--" + std::string(name) + "'";
        return false;
    };
    if (name == "help") {
        o.help = true;
    } else if (name == "version") {
        o.version = true;
    } else if (name == "explain") {
        o.explain = true;
    } else if (name == "trace") {
        // A list of words: "run,source".
        std::string_view rest = arg == nullptr ? "run" : value;
        for (;;) {
            const std::size_t comma = rest.find(',');
            const std::string_view word = rest.substr(0, comma);
            if (word == "run") o.traceRun = true;
            else if (word == "translate") o.traceTranslate = true;
            else if (word == "all") o.traceRun = o.traceTranslate = true;
            else if (word == "source") o.traceRun = o.traceSource = true;
            else return invalid();
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
    } else if (name == "list") {
        if (arg == nullptr) o.list = Listing::Plain;
        else if (value == "source") o.list = Listing::Source;
        else return invalid();
    } else if (name == "events") {
        if (value.empty()) return invalid();
        o.events = true;
        o.eventsFile = value;
    } else if (name == "max-events") {
        if (!count(arg, o.maxEvents)) return invalid();
    } else if (name == "max-steps") {
        if (!count(arg, o.maxSteps)) return invalid();
    } else if (name == "engine") {
        if (value == "interp") o.engine = Engine::Plain;
        else if (value == "fast") o.engine = Engine::Fast;
        else if (value == "native") o.engine = Engine::Native;
        else if (value == "auto") o.engine = Engine::Automatic;
        else return invalid();
    }
    return true;
}

// The known option with that long name, or with that letter; null when there is none.
const Known* known(std::string_view name, char letter) {
    for (const Known& k : knownOptions)
        if ((letter == 0 && name == k.name) || (letter != 0 && k.letter == letter)) return &k;
    return nullptr;
}

}  // namespace

bool parseOptions(int argc, const char* const argv[], Options& o, std::string& error) {
    int i = 1;
    for (; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--") == 0) {
            ++i;
            break;
        }
        if (word[0] != '-' || word[1] == '\0') break;  // the source ("-" is a name too)
        if (word[1] == '-') {
            const char* body = word + 2;
            const char* eq = std::strchr(body, '=');
            const std::string_view name =
                eq != nullptr ? std::string_view(body, static_cast<std::size_t>(eq - body)) : std::string_view(body);
            const Known* option = known(name, 0);
            if (option == nullptr) {
                error = "unknown option '--" + std::string(name) + "'";
                return false;
            }
            const char* arg = eq != nullptr ? eq + 1 : nullptr;
            if (option->takes == Takes::Nothing && arg != nullptr) {
                error = "option '--" + std::string(name) + "' takes no argument";
                return false;
            }
            if (option->takes == Takes::Value && arg == nullptr) {
                if (i + 1 >= argc) {
                    error = "option '--" + std::string(name) + "' needs an argument";
                    return false;
                }
                arg = argv[++i];
            }
            if (!apply(*option, arg, o, error)) return false;
            continue;
        }
        // Short options, any number in one word: -t, -l, -h, -V, -tl.
        for (const char* c = word + 1; *c != '\0'; ++c) {
            const Known* option = known("", *c);
            if (option == nullptr) {
                error = std::string("unknown option '-") + *c + "'";
                return false;
            }
            if (!apply(*option, nullptr, o, error)) return false;
        }
    }
    o.source = i;
    return true;
}

void printUsage(const char* program, bool lister) {
    if (lister) {
        std::printf(
            "Usage: %s [OPTION]... [FILE]\n"
            "Translate the Pascal-subset program FILE (default test.pas; FILE.pas when FILE cannot\n"
            "be opened) in one pass into code for a stack machine, and print the code.\n"
            "\n"
            "  -l, --list[=source]    'source': each source line followed by the instructions it\n"
            "                         became, instead of the bare listing\n"
            "  -t, --trace=translate  show on standard error the grammar rules (see\n"
            "                         docs/grammar.md), tokens, instructions and back-patches as\n"
            "                         they happen\n"
            "      --explain          at a diagnostic, show on standard error where the translator\n"
            "                         stood, with a caret, and what it expected there\n"
            "      --events=FILE      write every event of the translation to FILE as JSON Lines\n"
            "                         ('-': standard error)\n"
            "  -h, --help             show this help and exit\n"
            "  -V, --version          show the version and the integer width and exit\n"
            "\n"
            "Exit status: 0 success, 1 a diagnostic (printed on standard output), 2 a usage error.\n",
            program);
        return;
    }
    std::printf(
        "Usage: %s [OPTION]... [FILE]\n"
        "Translate the Pascal-subset program FILE (default test.pas; FILE.pas when FILE cannot\n"
        "be opened) in one pass into code for a stack machine, and run it on standard input.\n"
        "\n"
        "  -t, --trace[=WHAT]     show on standard error what happens: 'run' (the default),\n"
        "                         each instruction executed with the stack after it and the\n"
        "                         variable it wrote; 'translate', the grammar rules (see\n"
        "                         docs/grammar.md), tokens, instructions and back-patches;\n"
        "                         'all', both; 'source', the run's trace with each\n"
        "                         statement's source line as the run enters it; several\n"
        "                         joined by commas: 'run,source'\n"
        "      --explain          at a diagnostic, show on standard error where the translator\n"
        "                         or the run stood, with a caret, and what it expected there\n"
        "      --events=FILE      write every event of the translation and the run to FILE as\n"
        "                         JSON Lines ('-': standard error)\n"
        "      --max-events=N     record at most N executed steps in the events (default 1000000)\n"
        "  -l, --list[=source]    print the code instead of running it; 'source': each source\n"
        "                         line followed by the instructions it became\n"
        "      --max-steps=N      stop the run after N instructions (exit status 3)\n"
        "      --engine=ENGINE    'interp': the plain interpreter loop; 'fast': the pre-decoded\n"
        "                         interpreter where it applies; 'native': machine code where it\n"
        "                         is built and applies; 'auto' (the default): the fastest\n"
        "  -h, --help             show this help and exit\n"
        "  -V, --version          show the version and the integer width and exit\n"
        "\n"
        "Exit status: 0 success, 1 a diagnostic (printed on standard output), 2 a usage error,\n"
        "3 the run reached --max-steps.\n",
        program);
}
