// Runs every golden source against the program and compares its standard output, its
// standard error (empty unless the case says) and its exit status with what the case
// expects. No case may change its own source.
//
// A case is <name>.pas. Its expectations are comments in the source:
//   { expect: text }    one line of output, for both widths
//   { expect16: text }  { expect32: text }  a line for one width only
//   { status: 1 }       the exit status (0 when absent)
//   { args: a b }       the command line (the source's own name when absent; empty: none)
//   { error: text }     standard error holds this text (a usage error, which names the
//                       program as it was called); else it must be empty
// Optional neighbours: <name>.in (standard input, else empty), <name>.out (the exact
// output, instead of the expect lines), <name>.16.out / <name>.32.out (for one width).
// The program runs in the case's directory.
// A case with a neighbour <name>.lst (or <name>.16.lst / <name>.32.lst, for one width: an
// integer literal keeps only the bits of its width) is also given, with the same command
// line and an empty input, to the width's listing program (pelunk-list, pelunk16-list),
// whose standard output must be exactly that file, with nothing on standard error, and whose
// status is { liststatus: 1 } (0 when absent; a translation error ends both programs alike).
// A case with a neighbour <name>.trace (or <name>.16.trace / <name>.32.trace) is run once
// more with --trace before its arguments: standard error must be exactly that file, and
// standard output and status those of the run without it; likewise <name>.source.trace with
// --trace=run,source. A neighbour <name>.source.lst is the annotated listing, given by the
// listing program with --list=source.
// Against the core programs of the plain preset (PELUNK_CORE_ONLY), which take no options, a
// case whose arguments hold one is skipped, and so are the traces and the annotated listing.
// Built with GOLDEN_ENGINE (golden32fast, golden16fast), every run of the program starts with
// that option: the cases again on one engine of the program's own choosing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = PELUNK_WIDTH;
#ifdef PELUNK_CORE_ONLY
constexpr bool Core = true;  // the programs of the plain preset: no options, so no traces
#else
constexpr bool Core = false;
#endif
#ifdef GOLDEN_ENGINE
const std::string Engine = GOLDEN_ENGINE " ";
#else
const std::string Engine;
#endif

struct Case {
    fs::path source;
    std::string name;  // relative to its root, for the test's name
};

std::vector<Case> findCases() {
    std::vector<Case> cases;
    std::stringstream dirs(GOLDEN_DIRS);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!fs::is_directory(dir)) continue;
        const std::string root = fs::path(dir).filename().string();
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".pas") continue;
            std::string rel = root + "/" + fs::relative(entry.path(), dir).replace_extension().string();
            for (char& c : rel)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            cases.push_back({entry.path(), rel});
        }
    }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

// The value of every "{ key: value }" comment, in source order.
std::vector<std::string> directives(const std::string& text, const std::string& key) {
    std::vector<std::string> values;
    const std::string open = "{ " + key + ":";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        std::size_t from = at + open.size();
        const std::size_t close = text.find('}', from);
        if (close == std::string::npos) break;
        if (from < close && text[from] == ' ') ++from;
        std::size_t to = close;
        if (to > from && text[to - 1] == ' ') --to;
        values.push_back(text.substr(from, to - from));
    }
    return values;
}

std::string quote(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    std::string command;
    bool exited;  // false: killed by a signal
    int status;
    std::string out;
    std::string err;
};

// Runs program with the quoted args in dir, input on standard input; tmp names the capture files.
Outcome runIn(const fs::path& dir, const std::string& program, const std::string& args, const fs::path& input,
              const fs::path& tmp) {
    Outcome o;
    o.command = "cd " + quote(dir.string()) + " && timeout 60 " + quote(program) + " " + args + " < " +
                quote(input.string()) + " > " + quote(tmp.string() + ".stdout") + " 2> " +
                quote(tmp.string() + ".stderr");
    const int raw = std::system(o.command.c_str());
    o.exited = WIFEXITED(raw);
    o.status = o.exited ? WEXITSTATUS(raw) : -1;
    o.out = readFile(tmp.string() + ".stdout");
    o.err = readFile(tmp.string() + ".stderr");
    fs::remove(tmp.string() + ".stdout");
    fs::remove(tmp.string() + ".stderr");
    return o;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Golden : public testing::TestWithParam<Case> {};

TEST_P(Golden, Run) {
    const fs::path& source = GetParam().source;
    const std::string text = readFile(source);
    const fs::path dir = source.parent_path();
    const fs::path stem = fs::path(source).replace_extension();

    std::string expected;
    const fs::path widthOut = stem.string() + "." + std::to_string(Width) + ".out";
    const fs::path out = stem.string() + ".out";
    if (fs::exists(widthOut)) {
        expected = readFile(widthOut);
    } else if (fs::exists(out)) {
        expected = readFile(out);
    } else {
        // expect, expect16 and expect32 lines in source order.
        const std::string mine = "expect" + std::to_string(Width);
        std::size_t at = 0;
        while ((at = text.find("{ expect", at)) != std::string::npos) {
            const std::size_t colon = text.find(':', at);
            const std::string key = text.substr(at + 2, colon - at - 2);
            if (key == "expect" || key == mine) expected += directives(text.substr(at), key).front() + "\n";
            ++at;
        }
    }
    const std::vector<std::string> statuses = directives(text, "status");
    const int status = statuses.empty() ? 0 : std::stoi(statuses.front());

    std::string args = quote(source.filename().string());
    if (const std::vector<std::string> given = directives(text, "args"); !given.empty()) {
        args.clear();
        std::stringstream words(given.front());
        std::string word;
        while (words >> word) {
            // The core programs of the plain preset have no options.
            if (Core && word[0] == '-') GTEST_SKIP() << "an option: " << word;
            args += " " + quote(word);
        }
    }
    const fs::path input = stem.string() + ".in";
    // The runners of one width (golden32, golden32plain) run the same cases at once under
    // ctest -j: the capture files are named after the program and the process too.
    const fs::path tmp = fs::temp_directory_path() / ("pelunk-golden-" + fs::path(PELUNK_PROGRAM).filename().string() +
                                                      "-" + std::to_string(::getpid()) + "-" + GetParam().name);
    const Outcome run =
        runIn(dir, PELUNK_PROGRAM, Engine + args, fs::exists(input) ? input : fs::path("/dev/null"), tmp);
    ASSERT_TRUE(run.exited) << "killed by a signal: " << run.command;
    EXPECT_EQ(run.out, expected);
    if (const std::vector<std::string> error = directives(text, "error"); !error.empty()) {
        EXPECT_NE(run.err.find(error.front()), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(readFile(source), text) << "the run changed its source";

    // The execution traces, when the case gives them: run again with the option, the trace on
    // standard error, and nothing else changed.
    const struct {
        const char* suffix;
        const char* option;
    } traces[] = {{".trace", "--trace "}, {".source.trace", "--trace=run,source "}};
    for (const auto& kind : traces) {
        const fs::path widthTrace = stem.string() + "." + std::to_string(Width) + kind.suffix;
        const fs::path trace = fs::exists(widthTrace) ? widthTrace : fs::path(stem.string() + kind.suffix);
        if (Core || !fs::exists(trace)) continue;
        const Outcome traced = runIn(dir, PELUNK_PROGRAM, Engine + kind.option + args,
                                     fs::exists(input) ? input : fs::path("/dev/null"), tmp);
        ASSERT_TRUE(traced.exited) << "killed by a signal: " << traced.command;
        EXPECT_EQ(traced.err, readFile(trace)) << "trace of " << source;
        EXPECT_EQ(traced.out, run.out);
        EXPECT_EQ(traced.status, run.status);
    }

    // The annotated listing, when the case gives one.
    const fs::path annotated = stem.string() + ".source.lst";
    if (!Core && fs::exists(annotated)) {
        const Outcome listed = runIn(dir, PELUNK_LISTER, "--list=source " + args, "/dev/null", tmp);
        ASSERT_TRUE(listed.exited) << "killed by a signal: " << listed.command;
        EXPECT_EQ(listed.out, readFile(annotated)) << "annotated listing of " << source;
        EXPECT_EQ(listed.err, "");
    }

    // The listing of the translated code, when the case gives one.
    const fs::path widthList = stem.string() + "." + std::to_string(Width) + ".lst";
    const fs::path list = fs::exists(widthList) ? widthList : fs::path(stem.string() + ".lst");
    if (!fs::exists(list)) return;
    const Outcome listed = runIn(dir, PELUNK_LISTER, args, "/dev/null", tmp);
    ASSERT_TRUE(listed.exited) << "killed by a signal: " << listed.command;
    EXPECT_EQ(listed.out, readFile(list)) << "listing of " << source;
    EXPECT_EQ(listed.err, "");
    const std::vector<std::string> listStatuses = directives(text, "liststatus");
    EXPECT_EQ(listed.status, listStatuses.empty() ? 0 : std::stoi(listStatuses.front()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(findCases()),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
