// The learner's view: options, the events as JSON Lines, the trace, the annotated listing,
// line-by-line output on a terminal. What is watched must never change what runs: every
// option leaves standard output, the input consumed and the exit status as they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "check/program_generator.h"
#include "driver/options.h"
#include "tests/files.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A scratch directory of the test, removed with it.
struct Scratch {
    fs::path dir;
    explicit Scratch(const char* tag = "") {
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("pelunk-watch-" + std::to_string(::getpid()) + "-" + tag + std::to_string(serial++));
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path file(const std::string& name, const std::string& text) const {
        writeFile(dir / name, text);
        return dir / name;
    }
};

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// Runs the program with args on input; stdin is a file, so what it did not consume is seen.
Outcome run(const char* program, const std::vector<std::string>& args, const std::string& input = "") {
    const Scratch scratch("run");
    const fs::path in = scratch.file("in", input);
    const fs::path out = scratch.dir / "out";
    const fs::path err = scratch.dir / "err";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int i = ::open(in.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(i, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        _exit(127);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return Outcome{readFile(out), readFile(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw)};
}

std::vector<json> events(const std::string& text) {
    std::vector<json> all;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) all.push_back(json::parse(line));  // throws on invalid JSON
    return all;
}

TEST(Options, Table) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        Options want;  // when ok
    } cases[] = {
        {{}, true, {.source = 1}},
        {{"prog.pas", "--trace"}, true, {.source = 1}},  // after the source nothing is an option
        {{"-t", "p"}, true, {.traceRun = true, .source = 2}},
        {{"--trace", "p"}, true, {.traceRun = true, .source = 2}},
        {{"--trace=run", "p"}, true, {.traceRun = true, .source = 2}},
        {{"--trace=translate", "p"}, true, {.traceTranslate = true, .source = 2}},
        {{"--trace=all", "p"}, true, {.traceRun = true, .traceTranslate = true, .source = 2}},
        {{"--trace", "translate"}, true, {.traceRun = true, .source = 2}},  // an optional argument needs "="
        {{"--trace=loud", "p"}, false, {}},
        {{"--events=e.jsonl", "p"}, true, {.events = true, .eventsFile = "e.jsonl", .source = 2}},
        {{"--events", "e.jsonl", "p"}, true, {.events = true, .eventsFile = "e.jsonl", .source = 3}},
        {{"--events"}, false, {}},
        {{"--events="}, false, {}},
        {{"--max-events=5", "p"}, true, {.maxEvents = 5, .source = 2}},
        {{"--max-steps", "10", "p"}, true, {.maxSteps = 10, .source = 3}},
        {{"--max-steps=0", "p"}, true, {.maxSteps = 0, .source = 2}},
        {{"--max-steps=-1", "p"}, false, {}},
        {{"--max-steps=1x", "p"}, false, {}},
        {{"--max-steps=99999999999999999999", "p"}, false, {}},
        {{"-l", "p"}, true, {.list = Listing::Plain, .source = 2}},
        {{"--list=source", "p"}, true, {.list = Listing::Source, .source = 2}},
        {{"--list=all", "p"}, false, {}},
        {{"-tl", "p"}, true, {.traceRun = true, .list = Listing::Plain, .source = 2}},
        {{"--engine=interp", "p"}, true, {.engine = Engine::Plain, .source = 2}},
        {{"--engine", "fast", "p"}, true, {.engine = Engine::Fast, .source = 3}},
        {{"--engine=native", "p"}, true, {.engine = Engine::Native, .source = 2}},
        {{"--engine=turbo", "p"}, false, {}},
        {{"--help=me"}, false, {}},
        {{"-x"}, false, {}},
        {{"-tx"}, false, {}},
        {{"--frobnicate"}, false, {}},
        {{"--", "-x"}, true, {.source = 2}},  // a file named -x
        {{"--", "--"}, true, {.source = 2}},
        {{"-", "p"}, true, {.source = 1}},  // "-" is a name
        {{"-h"}, true, {.help = true, .source = 2}},
        {{"--version"}, true, {.version = true, .source = 2}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        std::vector<char*> argv{const_cast<char*>("pelunk")};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        Options o;
        std::string why;
        ASSERT_EQ(parseOptions(static_cast<int>(argv.size() - 1), argv.data(), o, why), c.ok) << why;
        if (!c.ok) {
            EXPECT_NE(why, "");
            continue;
        }
        const Options& w = c.want;
        EXPECT_EQ(o.help, w.help);
        EXPECT_EQ(o.version, w.version);
        EXPECT_EQ(o.traceRun, w.traceRun);
        EXPECT_EQ(o.traceTranslate, w.traceTranslate);
        EXPECT_EQ(o.events, w.events);
        EXPECT_EQ(o.eventsFile, w.eventsFile);
        EXPECT_EQ(o.maxEvents, w.maxEvents);
        EXPECT_EQ(o.maxSteps, w.maxSteps);
        EXPECT_EQ(o.list, w.list);
        EXPECT_EQ(o.engine, w.engine);
        EXPECT_EQ(o.source, w.source);
    }
}

TEST(CommandLine, UsageHelpAndVersion) {
    const Outcome unknown = run(PELUNK_PROGRAM, {"--frobnicate", "x.pas"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("'--frobnicate'"), std::string::npos);
    EXPECT_NE(unknown.err.find("--help"), std::string::npos);
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);

    const Outcome help = run(PELUNK_PROGRAM, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--max-steps"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Outcome version = run(PELUNK_PROGRAM, {"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(std::to_string(PELUNK_INT_BITS) + "-bit"), std::string::npos);

    // A file named like an option, after "--"; the ".pas" rule still applies.
    const Scratch s;
    s.file("-x.pas", "begin writeln('dash') end.");
    const std::string name = (s.dir / "-x").string();
    const Outcome dash = run(PELUNK_PROGRAM, {"--", name});
    EXPECT_EQ(dash.out, "dash\n");
    EXPECT_EQ(dash.status, 0);
}

TEST(Events, ValidJsonWhateverTheSourceHolds) {
    const Scratch s;
    // A string literal with control characters, quotes, backslashes and Latin-1 bytes; an
    // error token of a byte >= 0x80 ends the translation.
    const std::string literal = std::string("tab\there \"q\" back\\slash \x01\x1f\x7f caf\xe9 \xff");
    const fs::path src = s.file("j.pas", "begin writeln('" + literal + "') end.");
    const fs::path log = s.dir / "events";
    const Outcome o = run(PELUNK_PROGRAM, {"--events=" + log.string(), src.string()});
    EXPECT_EQ(o.status, 0);
    std::string utf8;  // Latin-1 to UTF-8
    for (const char ch : literal) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) utf8 += ch;
        else utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    bool sawToken = false;
    bool sawOutput = false;
    for (const json& e : events(readFile(log))) {
        if (e["ev"] == "token" && e["kind"] == "string") {
            EXPECT_EQ(e["text"].get<std::string>(), "'" + utf8 + "'");
            sawToken = true;
        }
        if (e["ev"] == "output" && e["text"] != "\n") {
            EXPECT_EQ(e["text"].get<std::string>(), utf8);
            sawOutput = true;
        }
    }
    EXPECT_TRUE(sawToken && sawOutput);

    const fs::path bad = s.file("bad.pas", std::string("var a\xe9: integer; begin end."));
    const Outcome failed = run(PELUNK_PROGRAM, {"--events=" + log.string(), bad.string()});
    EXPECT_EQ(failed.status, 1);
    const std::vector<json> all = events(readFile(log));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["ev"], "end");
    EXPECT_EQ(all.back()["status"], 1);
    EXPECT_EQ(all[all.size() - 2]["ev"], "diagnostic");
}

// Every generated program, with every option: the same output, input and status as
// without; the emit and patch events rebuild the listing; the steps form the path the
// machine can take and their number is exactly where --max-steps stops the run.
TEST(Events, GeneratedProgramsWatchedAsRun) {
    const Scratch s;
    const fs::path src = s.dir / "case.pas";
    const fs::path log = s.dir / "events";
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SeededChoices choices(seed * 2246822519u + PELUNK_INT_BITS);
        const GeneratedCase c = generateCase(choices, Loops::Bounded);
        writeFile(src, c.source);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + c.source);
        const Outcome plain = run(PELUNK_PROGRAM, {src.string()}, c.input);
        for (const std::vector<std::string>& opts :
             std::vector<std::vector<std::string>>{{"--trace=all"},
                                                   {"--engine=interp"},
                                                   {"--engine=fast"},
                                                   {"--max-steps=100000000"},
                                                   {"--events=" + log.string()}}) {
            SCOPED_TRACE(opts.front());
            std::vector<std::string> args = opts;
            args.push_back(src.string());
            const Outcome watched = run(PELUNK_PROGRAM, args, c.input);
            EXPECT_EQ(watched.out, plain.out);
            EXPECT_EQ(watched.status, plain.status);
            if (opts.front() != "--trace=all") {
                EXPECT_EQ(watched.err, "");
            }
        }

        // The code store rebuilt from the events is the listing.
        const Outcome listed = run(PELUNK_LISTER, {"--events=" + log.string(), src.string()});
        std::vector<std::string> code;
        long long steps = 0;
        for (const json& e : events(readFile(log))) {
            if (e["ev"] == "emit") {
                ASSERT_EQ(e["at"].get<std::size_t>(), code.size());
                code.push_back(e["text"].get<std::string>());
            } else if (e["ev"] == "patch") {
                const std::string op = e["op"].get<std::string>();
                code.at(e["at"].get<std::size_t>()) =
                    (op == "JU" ? "JU  " : op + " ") + std::to_string(e["arg"].get<int>());
            }
        }
        if (listed.status == 0) {
            std::string text = "\nVypis programu\n";
            for (std::size_t i = 0; i < code.size(); ++i) {
                char index[32];
                std::snprintf(index, sizeof index, "%3zu: ", i);
                text += index + code[i] + "\n";
            }
            EXPECT_EQ(listed.out, text + "\n");
        }

        // The steps: a path through the code, and as many as the run executes.
        run(PELUNK_PROGRAM, {"--events=" + log.string(), "--max-events=100000000", src.string()}, c.input);
        long long last = -1;
        std::string lastOp;
        int lastArg = 0;
        for (const json& e : events(readFile(log))) {
            if (e["ev"] != "step") continue;
            const long long at = e["at"].get<long long>();
            if (last >= 0 && lastOp != "JU") {
                EXPECT_TRUE(at == last + 1 || (lastOp == "IFJ" && at == lastArg)) << "step " << steps;
            }
            if (lastOp == "JU") {
                EXPECT_EQ(at, lastArg);
            }
            last = at;
            lastOp = e["op"].get<std::string>();
            lastArg = e.contains("arg") && e["arg"].is_number_integer() ? e["arg"].get<int>() : 0;
            ++steps;
        }
        if (plain.status == 0) {
            EXPECT_EQ(lastOp, "STOP");
            const Outcome enough = run(PELUNK_PROGRAM, {"--max-steps=" + std::to_string(steps), src.string()}, c.input);
            EXPECT_EQ(enough.status, 0);
            const Outcome short1 =
                run(PELUNK_PROGRAM, {"--max-steps=" + std::to_string(steps - 1), src.string()}, c.input);
            EXPECT_EQ(short1.status, 3);
            EXPECT_NE(short1.err.find("--max-steps"), std::string::npos);
        }
    }
}

TEST(Events, StepsStopAtTheCapAndTheRunGoesOn) {
    const Scratch s;
    const fs::path src =
        s.file("loop.pas", "var i, n: integer; begin for i := 1 to 100 do n := n + i; writeln(n) end.");
    const fs::path log = s.dir / "events";
    const Outcome o = run(PELUNK_PROGRAM, {"--events", log.string(), "--max-events", "50", src.string()});
    EXPECT_EQ(o.out, "5050\n");
    long long steps = 0;
    int limits = 0;
    for (const json& e : events(readFile(log))) {
        steps += e["ev"] == "step";
        limits += e["ev"] == "limit";
    }
    EXPECT_EQ(steps, 50);
    EXPECT_EQ(limits, 1);
}

// Each decision pelunk relies on is recorded once, as the kind made where it is decided; a
// program that relies on none records none.
TEST(Events, DecisionsRecordedWhereTheyAreMade) {
    const Scratch s;
    const std::string deep = std::string(4001, '(') + "1" + std::string(4001, ')');
    struct Row {
        std::string source;
        std::vector<std::string> kinds;
    };
    const std::vector<Row> rows = {
        {"var a: integer; begin a := 1; writeln(a) end.", {}},
        {"var a: integer;\r\nbegin\r\n writeln(1)\r\nend.\r\n", {"crlf"}},
        {"var " + std::string(2100, 'x') + ": integer; begin end.", {"long-identifier"}},
        {"begin writeln('" + std::string(300, 's') + "') end.", {"long-string"}},
        {"var a: integer; begin a := 99999999999; a := 99999999999 end.", {"literal-wrap"}},
        {"var x: real; begin x := 1e30 * 1e30; writeln(x) end.", {"nan-infinity"}},
        {"var a: integer; begin a := " + deep + " end.", {"nesting-limit"}},
        {"var a: integer; begin a := 2147483647 + 2147483647 + 2147483647 end.",
         {PELUNK_INT_BITS == 32 ? "integer-wrap" : "literal-wrap"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source.substr(0, 60));
        const fs::path src = s.file("d.pas", row.source);
        const fs::path log = s.dir / "events";
        run(PELUNK_PROGRAM, {"--events=" + log.string(), src.string()});
        std::vector<std::string> kinds;
        for (const json& e : events(readFile(log)))
            if (e["ev"] == "decision") kinds.push_back(e["kind"]);
        EXPECT_EQ(kinds, row.kinds);
    }
    const fs::path log = s.dir / "events";
    run(PELUNK_PROGRAM, {"--events=" + log.string(), s.dir.string()});
    bool directory = false;
    for (const json& e : events(readFile(log))) directory = directory || e.value("kind", "") == "directory-source";
    EXPECT_TRUE(directory);
}

// On a terminal a line shows as soon as it is written, even before a long computation.
TEST(Terminal, OutputLineByLine) {
    const Scratch s;
    const fs::path src = s.file("slow.pas",
                                "var i, j, k, n: integer;\nbegin\n  writeln('start');\n"
                                "  for i := 1 to 30000 do for j := 1 to 30000 do for k := 1 to 30000 do n := n + 1;\n"
                                "  writeln('never')\nend.\n");
    int master = -1;
    std::fflush(nullptr);
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(PELUNK_PROGRAM, PELUNK_PROGRAM, src.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    while (seen.find("start") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
        else ::usleep(10000);
    }
    int raw = 0;
    const bool running = ::waitpid(pid, &raw, WNOHANG) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
    ::close(master);
    EXPECT_NE(seen.find("start"), std::string::npos);
    EXPECT_TRUE(running) << "the program ended before the test saw its first line";
}

}  // namespace
