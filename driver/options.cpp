// The options: one row per option (its names, its argument, what it sets, its help), one
// parse over argv, and the text of --help printed from the rows.
#include "driver/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A whole number of at least 0.
bool count(const char* text, long long& out) {
    // The first character must be a digit because strtoll by itself would skip leading blanks and
    // take a sign: " 5", "+5" and "-5" are all refused here, and so is an empty string, whose
    // terminator lies below '0'.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    // strtoll leaves errno alone on success, so a value left by an earlier call would look like a
    // failure. With it cleared, 99999999999999999999 is refused as out of range instead of being
    // taken as the largest long long.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    // In "12x" end stops at the 'x', so the number is refused. out is written only after this
    // test, which leaves the option's default untouched by a bad number.
    if (errno != 0 || *end != '\0') return false;
    out = n;
    return true;
}

// A null arg matches no word, so the rows that compare words with it need no null test of their
// own.
bool is(const char* arg, const char* word) { return arg != nullptr && std::strcmp(arg, word) == 0; }

// What --trace shows: a list of words apart by commas, "run,source"; none is "run".
bool traceWords(const char* arg, Options& o) {
    // Null, from '--trace' or '-t', stands for "run". '--trace=' is not null but an empty list,
    // whose one empty word is refused below.
    std::string_view rest = arg != nullptr ? arg : "run";
    for (;;) {
        // "run,source" is taken as "run", then as "source", where find gives npos and substr(0,
        // npos) is all that is left. A trailing comma, as in "run,", leaves an empty last word and
        // makes the list invalid.
        const std::size_t comma = rest.find(',');
        const std::string_view word = rest.substr(0, comma);
        // Flags are only switched on, so words in one list, and in repeated options, add up.
        // "source" switches on the run's trace too, since the source lines are shown within it.
        if (word == "run") o.traceRun = true;
        else if (word == "translate") o.traceTranslate = true;
        else if (word == "all") o.traceRun = o.traceTranslate = true;
        else if (word == "source") o.traceRun = o.traceSource = true;
        else return false;
        // This must come before the step to the next word: npos + 1 wraps to 0, so the last word
        // would be read again without end.
        if (comma == std::string_view::npos) return true;
        rest = rest.substr(comma + 1);
    }
}

enum class Takes { Nothing, Optional, Value };  // an argument: none, only after "=", required

// An option the programs know (the pointers first, so that the row packs tight). Its entry
// in --help: the argument as shown after the name, and the text, lines joined by '\n'; the
// listers show every option they take, with their own text where it differs.
struct Row {
    const char* name;                            // without the dashes
    bool (*apply)(const char* arg, Options& o);  // arg null when none is given; false: invalid
    const char* argument;
    const char* help;
    // The rows use designated initializers, which must follow the order of these fields; a row
    // that leaves this one out gets null.
    const char* listHelp = nullptr;  // null: as help
    Takes takes;
    char letter;  // the short form, or 0
};

// clang-format off
constexpr Row rows[] = {
    {.name = "trace",
     .apply = traceWords,
     .argument = "[=WHAT]",
     .help = "show on standard error what happens: 'run' (the default),\n"
             "each instruction executed with the stack after it and the\n"
             "variable it wrote; 'translate', the grammar rules (see\n"
             "docs/grammar.md), tokens, instructions and back-patches;\n"
             "'all', both; 'source', the run's trace with each\n"
             "statement's source line as the run enters it; several\n"
             "joined by commas: 'run,source'",
     .listHelp = "show on standard error the grammar rules (see\n"
                 "docs/grammar.md), tokens, instructions and back-patches as\n"
                 "they happen; nothing runs, so every WHAT ('run', 'translate',\n"
                 "'all', 'source') traces the translation",
     .takes = Takes::Optional, .letter = 't'},
    {.name = "explain",
     .apply = [](const char*, Options& o) { return o.explain = true; },
     .argument = "",
     .help = "at a diagnostic, show on standard error where the translator\n"
             "or the run stood, with a caret, and what it expected there",
     .listHelp = "at a diagnostic, show on standard error where the translator\n"
                 "stood, with a caret, and what it expected there",
     .takes = Takes::Nothing, .letter = 0},
    {.name = "events",
     .apply = [](const char* arg, Options& o) {
         // '--events=' and an empty next word are both refused, so once o.events is set the file
         // name is not empty.
         if (arg == nullptr || *arg == '\0') return false;
         o.events = true;
         o.eventsFile = arg;
         return true;
     },
     .argument = "=FILE",
     .help = "write every event of the translation and the run to FILE as\n"
             "JSON Lines ('-': standard error)",
     .listHelp = "write every event of the translation to FILE as JSON Lines\n"
                 "('-': standard error)",
     .takes = Takes::Value, .letter = 0},
    {.name = "max-events",
     .apply = [](const char* arg, Options& o) { return count(arg, o.maxEvents); },
     .argument = "=N",
     .help = "record at most N executed steps in the events (default 1000000)",
     .listHelp = "accepted and checked; a listing executes no steps",
     .takes = Takes::Value, .letter = 0},
    {.name = "list",
     .apply = [](const char* arg, Options& o) {
         // Null comes from '--list' or '-l'. When the option is repeated the last one decides.
         if (arg == nullptr) o.list = Listing::Plain;
         else if (is(arg, "source")) o.list = Listing::Source;
         else return false;
         return true;
     },
     .argument = "[=source]",
     .help = "print the code instead of running it; 'source': each source\n"
             "line followed by the instructions it became",
     .listHelp = "'source': each source line followed by the instructions it\n"
                 "became, instead of the bare listing",
     .takes = Takes::Optional, .letter = 'l'},
    {.name = "max-steps",
     .apply = [](const char* arg, Options& o) { return count(arg, o.maxSteps); },
     .argument = "=N",
     .help = "stop the run after N instructions (exit status 3)",
     .listHelp = "accepted and checked; nothing runs",
     .takes = Takes::Value, .letter = 0},
    {.name = "beyond-width",
     .apply = [](const char* arg, Options& o) {
         // The driver turns these numbers into its BeyondWidth values. Any but 0 also makes it run
         // Engine::Plain, whatever --engine says and in whichever order the two options stand.
         if (is(arg, "low-bits")) o.beyondWidth = 0;
         else if (is(arg, "saturate")) o.beyondWidth = 1;
         else if (is(arg, "lowest")) o.beyondWidth = 2;
         else return false;
         return true;
     },
     .argument = "=HOW",
     .help = "with 32 bits, an integer result beyond the width: 'low-bits'\n"
             "(the default), 'saturate' or 'lowest'; runs the interp engine",
     .listHelp = "accepted and checked; nothing runs",
     .takes = Takes::Value, .letter = 0},
    {.name = "engine",
     .apply = [](const char* arg, Options& o) {
         // The words are accepted in every build, whichever engines it has; the choice is only
         // stored here.
         if (is(arg, "interp")) o.engine = Engine::Plain;
         else if (is(arg, "fast")) o.engine = Engine::Fast;
         else if (is(arg, "native")) o.engine = Engine::Native;
         else if (is(arg, "wasm")) o.engine = Engine::Wasm;
         else if (is(arg, "auto")) o.engine = Engine::Automatic;
         else return false;
         return true;
     },
     .argument = "=ENGINE",
     .help = "'interp': the plain interpreter loop; 'fast': the pre-decoded\n"
             "interpreter where it applies; 'native': machine code where it\n"
             "is built and applies; 'wasm': the same under WebAssembly;\n"
             "'auto' (the default): the fastest",
     .listHelp = "accepted and checked; nothing runs",
     .takes = Takes::Value, .letter = 0},
    {.name = "help",
     .apply = [](const char*, Options& o) { return o.help = true; },
     .argument = "",
     .help = "show this help and exit",
     .takes = Takes::Nothing, .letter = 'h'},
    {.name = "version",
     .apply = [](const char*, Options& o) { return o.version = true; },
     .argument = "",
     .help = "show the version, the integer width and the engines built, and exit",
     .listHelp = "show the version and the integer width, and exit",
     .takes = Takes::Nothing, .letter = 'V'},
};
// clang-format on

// The row with that long name, or with that letter; null when there is none.
const Row* find(std::string_view name, char letter) {
    // letter 0 means a search by name, so a row without a short form, which also holds 0, is not
    // found by letter. Names must match in full ('--ver' is unknown), and the first match wins, so
    // a new row needs a name and a letter of its own.
    for (const Row& r : rows)
        if ((letter == 0 && name == r.name) || (letter != 0 && r.letter == letter)) return &r;
    return nullptr;
}

bool apply(const Row& row, const char* arg, Options& o, std::string& error) {
    if (row.apply(arg, o)) return true;
    // A null arg is shown as '', because a std::string cannot be built from null. The message
    // gives the long name even when the option came as a letter.
    error = "invalid argument '" + std::string(arg != nullptr ? arg : "") + "' for '--" + row.name + "'";
    return false;
}

}  // namespace

// Words are applied as they are read and the first error ends the parse, so after a false return
// the options may be partly set.
bool parseOptions(int argc, const char* const argv[], Options& o, std::string& error) {
    int i = 1;
    for (; i < argc; ++i) {
        const char* word = argv[i];
        // This is tested before the long options, where "--" would be looked up as an option with
        // an empty name. Stepping past it makes the next word the source even when it starts with
        // '-'.
        if (std::strcmp(word, "--") == 0) {
            ++i;
            break;
        }
        if (word[0] != '-' || word[1] == '\0') break;  // the source ("-" is a name too)
        if (word[1] == '-') {
            const char* body = word + 2;
            const char* eq = std::strchr(body, '=');
            // The split is at the first '=', so '--events=a=b' names the file "a=b".
            const std::string_view name =
                eq != nullptr ? std::string_view(body, static_cast<std::size_t>(eq - body)) : std::string_view(body);
            const Row* row = find(name, 0);
            if (row == nullptr) {
                error = "unknown option '--" + std::string(name) + "'";
                return false;
            }
            const char* arg = eq != nullptr ? eq + 1 : nullptr;
            // arg is not null after a bare '=', so '--help=' is refused as well.
            if (row->takes == Takes::Nothing && arg != nullptr) {
                error = "option '--" + std::string(name) + "' takes no argument";
                return false;
            }
            // A required argument may be the next word, whatever it looks like: '--events --trace'
            // writes to a file named "--trace". An optional one must follow '=', so in '--trace
            // run' the word "run" is the source.
            if (row->takes == Takes::Value && arg == nullptr) {
                if (i + 1 >= argc) {
                    error = "option '--" + std::string(name) + "' needs an argument";
                    return false;
                }
                arg = argv[++i];
            }
            if (!apply(*row, arg, o, error)) return false;
            continue;
        }
        // Short options, any number in one word: -t, -l, -h, -V, -tl.
        for (const char* c = word + 1; *c != '\0'; ++c) {
            // Letters are applied with no argument and without a look at takes, so a row may have
            // a letter only if its apply accepts null.
            const Row* row = find("", *c);
            if (row == nullptr) {
                // For '-t=run' the 't' has been applied when '=' is reached; c[-1] finds its row
                // again and the message suggests '--trace=run'. In '-=' no letter precedes the
                // '=', hence the test on c.
                const Row* before = c > word + 1 && *c == '=' ? find("", c[-1]) : nullptr;
                if (before != nullptr && before->takes != Takes::Nothing)
                    error = "'" + std::string(word) + "' is not an option; write '--" + before->name + c + "'";
                else error = std::string("unknown option '-") + *c + "'";
                return false;
            }
            if (!apply(*row, nullptr, o, error)) return false;
        }
    }
    // Without a source i has reached argc, which callers detect by comparing source with argc.
    o.source = i;
    for (int j = i + 1; j < argc; ++j)
        if (argv[j][0] == '-' && argv[j][1] != '\0') o.ignored.emplace_back(argv[j]);
    return true;
}

void printUsage(const char* program, bool lister) {
    // Built whole and written at once: a reader that takes only the first lines (head -5)
    // has them before it goes, wherever the output is buffered a line at a time.
    std::string text = "Usage: " + std::string(program) +
                       " [OPTION]... [FILE]\n"
                       "Translate the Pascal-subset program FILE (default test.pas; FILE.pas when FILE cannot\n"
                       "be opened) in one pass into code for a stack machine, and " +
                       (lister ? "print the code" : "run it on standard input") + ".\n\n";
    constexpr std::size_t Column = 25;  // where the texts start
    auto entry = [&](const std::string& names, const char* help) {
        text += names;
        // A name too long for two blanks before the column has its text on the next line.
        if (names.size() + 2 > Column) text += '\n';
        // "  -t, --trace[=WHAT]" is 20 characters and gets 5 blanks. "      --beyond-width=HOW" is
        // 24, too long with two blanks, so its text starts on a new line after 25.
        text.append(names.size() + 2 > Column ? Column : Column - names.size(), ' ');
        for (const char* c = help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n') text.append(Column, ' ');
        }
        text += '\n';
    };
    for (const Row& row : rows) {
        // Four blanks take the place of "-t, ", which keeps the long names aligned.
        const std::string letter = row.letter != 0 ? std::string("-") + row.letter + ", " : "    ";
        entry("  " + letter + "--" + row.name + row.argument,
              lister && row.listHelp != nullptr ? row.listHelp : row.help);
    }
    // "--" has no row, since the parser handles it before any lookup, so its entry is written
    // here.
    entry("      --", "end the options: the next word is FILE, even one starting with '-'");
    text += "\nExit status: 0 success, 1 a diagnostic (printed on standard output), 2 a usage error";
    // A lister runs nothing and so cannot reach the step limit; its text leaves status 3 out.
    text += lister ? ".\n" : ",\n3 the run reached --max-steps.\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}
