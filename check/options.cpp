// pelunk-check's options: one row per option (its name, what it sets, its argument, its
// help), one parse over argv, the class file, and the text of --help printed from the rows.
#include "check/options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "check/cases.h"

namespace {

void usage();

// The end after --help or --version: status 0 once the text is out, else the failed write
// as every other write of the standard output ends.
[[noreturn]] void exitWritten() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) fail("cannot write the standard output");
    std::exit(0);
}

// A whole number from 0 to most.
template <typename Number>
bool whole(const std::string& text, unsigned long most, Number& out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || n > most || text[0] == '-') return false;
    out = static_cast<Number>(n);
    return true;
}

// Seconds, from 0 to a day.
bool seconds(const std::string& text, double& out) {
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(s >= 0) || s > 86400) return false;
    out = s;
    return true;
}

// Topics apart by commas; one that is not a topic is said so, not as an invalid argument.
bool topicList(const std::string& text, Settings& s) {
    std::stringstream list(text);
    for (std::string t; std::getline(list, t, ',');) {
        if (topicRank(t) == topics().size()) usageError("unknown topic '" + t + "'");
        s.only.push_back(t);
    }
    return true;
}

// Any text, kept as it is.
bool kept(const std::string& arg, std::string& out) {
    out = arg;
    return true;
}

enum class Takes { Nothing, Value };  // an argument: none, or required (after '=' or as the next word)

// An option: its name without the dashes; what it sets (false: the argument is invalid, said
// with the choices when there are some); and its entry in --help, the argument as shown after
// the name and the text, lines joined by '\n'.
struct Row {
    const char* name;
    bool (*apply)(const std::string& arg, Settings& s);
    const char* argument;
    const char* help;
    const char* choices = nullptr;
    Takes takes = Takes::Value;
    char letter = 0;  // the short form, or 0
};

// clang-format off
constexpr Row rows[] = {
    {.name = "only",
     .apply = topicList,
     .argument = "=TOPIC",
     .help = "run one topic only (may be given again; 'generated' and\n"
             "'faulty' are the generated programs)"},
    {.name = "count",
     .apply = [](const std::string& a, Settings& s) { return whole(a, 1000000, s.count); },
     .argument = "=N",
     .help = "generate N valid and N faulty programs (default 100)"},
    {.name = "seed",
     .apply = [](const std::string& a, Settings& s) { return s.seedGiven = whole(a, UINT32_MAX, s.seed); },
     .argument = "=S",
     .help = "the seed of the generated programs (default: a new one, printed)"},
    {.name = "bits",
     .apply = [](const std::string& a, Settings& s) {
         if (a != "16" && a != "32") return false;
         s.bits = std::stoi(a);
         return true;
     },
     .argument = "=16",
     .help = "compare with pelunk16 instead of pelunk",
     .choices = "16 or 32"},
    {.name = "pelunk",
     .apply = [](const std::string& a, Settings& s) { return kept(a, s.pelunk); },
     .argument = "=PROGRAM",
     .help = "the reference (default: pelunk or pelunk16 beside pelunk-check)"},
    {.name = "corpus",
     .apply = [](const std::string& a, Settings& s) { return kept(a, s.corpus); },
     .argument = "=DIR",
     .help = "the corpus (default: the one installed with pelunk-check)"},
    {.name = "timeout",
     .apply = [](const std::string& a, Settings& s) { return seconds(a, s.timeout); },
     .argument = "=SECONDS",
     .help = "wall time of one run (default: by pelunk's instructions on the\n"
             "case: 10 up to a million, 30 up to ten million, else 120)"},
    {.name = "max-output",
     .apply = [](const std::string& a, Settings& s) { return whole(a, 1UL << 32, s.maxOutput); },
     .argument = "=BYTES",
     .help = "output kept of one run; more is a flood (default 1048576)"},
    {.name = "memory",
     .apply = [](const std::string& a, Settings& s) { return whole(a, 1UL << 20, s.memory); },
     .argument = "=MIB",
     .help = "memory of one run (default: half the machine's memory shared\n"
             "among its cores, at most 2048; 0: no limit)"},
    {.name = "sandbox",
     .apply = [](const std::string& a, Settings& s) {
         if (a != "none" && a != "bwrap" && a != "auto") return false;
         s.sandbox = a;
         return true;
     },
     .argument = "=HOW",
     .help = "'bwrap': under bubblewrap, no capabilities, no network, only the\n"
             "system's files and its own seen; 'none'; 'auto' (default): bwrap\n"
             "where it works",
     .choices = "none, bwrap or auto"},
    {.name = "jobs",
     .apply = [](const std::string& a, Settings& s) { return whole(a, 1024, s.jobs); },
     .argument = "=N",
     .help = "runs at once (default: the machine's cores)"},
    {.name = "shrink-time",
     .apply = [](const std::string& a, Settings& s) { return seconds(a, s.shrinkSeconds); },
     .argument = "=S",
     .help = "at most these seconds spent shrinking one difference (default 5;\n"
             "0: none); only what is shown depends on it"},
    {.name = "shrink-runs",
     .apply = [](const std::string& a, Settings& s) { return whole(a, 1000000, s.shrinkRuns); },
     .argument = "=N",
     .help = "at most N candidates tried for one difference (default 1000)"},
    {.name = "strict",
     .apply = [](const std::string&, Settings& s) { return s.strict = true; },
     .argument = "",
     .help = "count differences where pelunk decided as failures",
     .takes = Takes::Nothing},
    {.name = "skip-decided",
     .apply = [](const std::string&, Settings& s) { return s.skipDecided = true; },
     .argument = "",
     .help = "leave out generated programs where pelunk decided",
     .takes = Takes::Nothing},
    {.name = "json",
     .apply = [](const std::string&, Settings& s) { return s.json = true; },
     .argument = "",
     .help = "print the whole report as JSON instead of text",
     .takes = Takes::Nothing},
    {.name = "report",
     .apply = [](const std::string& a, Settings& s) { return kept(a, s.report); },
     .argument = "=FILE",
     .help = "also write the report as one HTML page"},
    {.name = "junit",
     .apply = [](const std::string& a, Settings& s) { return kept(a, s.junit); },
     .argument = "=FILE",
     .help = "also write the report as JUnit XML"},
    {.name = "class",
     .apply = [](const std::string& a, Settings& s) { return kept(a, s.classFile); },
     .argument = "=FILE",
     .help = "check every submission of FILE (lines 'NAME COMMAND...')"},
    {.name = "case",
     .apply = [](const std::string& a, Settings& s) { return kept(a, s.onlyCase); },
     .argument = "=NAME",
     .help = "run the one case of that name (as the report names it)"},
    {.name = "save-cases",
     .apply = [](const std::string& a, Settings& s) { return kept(a, s.saveCases); },
     .argument = "=DIR",
     .help = "write the cases into the new folder DIR and exit"},
    {.name = "help",
     .apply = [](const std::string&, Settings&) {
         usage();
         exitWritten();
         return true;
     },
     .argument = "",
     .help = "show this help and exit",
     .takes = Takes::Nothing, .letter = 'h'},
    {.name = "version",
     .apply = [](const std::string&, Settings&) {
         std::printf("pelunk-check %s\n", PELUNK_VERSION);
         exitWritten();
         return true;
     },
     .argument = "",
     .help = "show the version and exit",
     .takes = Takes::Nothing, .letter = 'V'},
};
// clang-format on

void usage() {
    std::string text =
        "Usage: pelunk-check [OPTION]... -- COMMAND [ARG]...\n"
        "Run another translator of pelunk's language as 'COMMAND [ARG]... prog.pas' on the corpus\n"
        "and on generated programs, valid and faulty, compare its output and exit status with\n"
        "pelunk's, and show each difference shrunk to a small program.\n"
        "\n";
    constexpr std::size_t Column = 25;  // where the texts start, after at least one blank
    for (const Row& row : rows) {
        const std::string letter = row.letter != 0 ? std::string("-") + row.letter + ", " : "    ";
        const std::string names = "  " + letter + "--" + row.name + row.argument;
        text += names + std::string(names.size() < Column ? Column - names.size() : 1, ' ');
        for (const char* c = row.help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n') text.append(Column, ' ');
        }
        text += '\n';
    }
    text += "      --                 end the options: COMMAND and its arguments follow\n";
    text += "\nExit status: 0 all agree, 1 a difference, 2 a usage error or a check that cannot run.\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The row with that long name, or with that letter; null when there is none.
const Row* find(const std::string& name, char letter) {
    for (const Row& r : rows)
        if ((letter == 0 && name == r.name) || (letter != 0 && r.letter == letter)) return &r;
    return nullptr;
}

void apply(const Row& row, const std::string& arg, Settings& s) {
    if (row.apply(arg, s)) return;
    usageError("invalid argument '" + arg + "' for '--" + row.name + "'" +
               (row.choices != nullptr ? std::string(" (") + row.choices + ")" : ""));
}

// The options of argv applied to s, in their order; the index of the command's first word.
int applyOptions(int argc, char** argv, Settings& s) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return i + 1;
        if (const Row* row = arg.size() == 2 && arg[0] == '-' ? find("", arg[1]) : nullptr) {  // -h, -V
            apply(*row, "", s);
            continue;
        }
        if (arg.rfind("--", 0) != 0) break;  // the command starts
        std::string name = arg.substr(2);
        std::string value;
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const Row* row = find(name, 0);
        const bool takes = row != nullptr && row->takes == Takes::Value;
        if (takes && eq == std::string::npos) {
            if (i + 1 >= argc) usageError("option '--" + name + "' needs an argument");
            value = argv[++i];
        } else if (!takes && eq != std::string::npos) {
            usageError("option '--" + name + "' takes no argument");
        }
        if (row == nullptr) usageError("unknown option '" + arg + "'");
        apply(*row, value, s);
    }
    return i;
}

// The submissions of a class file: lines 'NAME COMMAND...'; blank lines and lines whose
// name starts with '#' are skipped. A name with no command is a submission that cannot be
// started, said in its row.
std::vector<Submission> readClass(const std::string& file) {
    std::ifstream in(file);
    if (!in) fail("cannot read the class file " + file);
    std::vector<Submission> all;
    std::string line;
    for (unsigned n = 1; std::getline(in, line); ++n) {
        std::stringstream words(line);
        Submission s;
        if (!(words >> s.name) || s.name[0] == '#') continue;
        for (std::string w; words >> w;) s.command.push_back(w);
        all.push_back(s);
    }
    if (all.empty()) fail("the class file " + file + " names no submission");
    return all;
}

}  // namespace

Settings parse(int argc, char** argv) {
    Settings s;
    const int first = applyOptions(argc, argv, s);
    const std::vector<std::string> command(argv + first, argv + argc);
    if (!s.classFile.empty()) {
        if (!command.empty()) usageError("--class takes the commands from its file, not after '--'");
        s.submissions = readClass(s.classFile);
    } else if (command.empty()) {
        if (s.saveCases.empty()) usageError("no COMMAND to check");
    } else {
        s.submissions.push_back({joinedWords(command), command});
    }
    if (s.jobs == 0) s.jobs = std::max(1U, std::thread::hardware_concurrency());
    if (s.maxOutput == 0) usageError("--max-output must be above 0");
    return s;
}

void fail(const std::string& message) {
    std::fprintf(stderr, "pelunk-check: %s\n", message.c_str());
    std::exit(2);
}

void usageError(const std::string& message) { fail(message + " (see 'pelunk-check --help')"); }

std::string joinedWords(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}
