// The learner's view: options, the events as JSON Lines, the trace, the annotated listing,
// line-by-line output on a terminal. What is watched must never change what runs: every
// option leaves standard output, the input consumed and the exit status as they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/program_generator.h"
#include "driver/options.h"
#include "recorders/explain.h"
#include "tests/files.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

#if PELUNK_NATIVE
constexpr bool NativeBuilt = true;
#else
constexpr bool NativeBuilt = false;
#endif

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
// In the directory cwd when given; with the standard descriptors in closed closed.
Outcome run(const char* program, const std::vector<std::string>& args, const std::string& input = "",
            const fs::path& cwd = {}, const std::vector<int>& closed = {}) {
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
        for (const int fd : closed) ::close(fd);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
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

// Runs the program with args, its standard output a pipe: read to the end, or (gone) with
// its read end closed before the program starts, as after a reader that has gone.
Outcome runIntoPipe(const char* program, const std::vector<std::string>& args, bool gone, const fs::path& cwd = {}) {
    const Scratch scratch("pipe");
    const fs::path err = scratch.dir / "err";
    int fds[2];
    if (::pipe(fds) != 0) return Outcome{"", "pipe failed", -1};
    if (gone) ::close(fds[0]);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fds[1], 1);
        ::dup2(e, 2);
        if (!gone) ::close(fds[0]);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    std::string out;
    if (!gone) {
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return Outcome{out, readFile(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw)};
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
        {{"p"}, true, {.maxEvents = 1000000, .source = 1}},  // the default, as the manual says
        // After the source nothing is an option; what looks like one is kept for a warning.
        {{"prog.pas", "--trace", "x", "-", "-tl"}, true, {.source = 1, .ignored = {"--trace", "-tl"}}},
        {{"-t", "p"}, true, {.traceRun = true, .source = 2}},
        {{"--trace", "p"}, true, {.traceRun = true, .source = 2}},
        {{"--trace=run", "p"}, true, {.traceRun = true, .source = 2}},
        {{"--trace=translate", "p"}, true, {.traceTranslate = true, .source = 2}},
        {{"--trace=all", "p"}, true, {.traceRun = true, .traceTranslate = true, .source = 2}},
        {{"--trace", "translate"}, true, {.traceRun = true, .source = 2}},  // an optional argument needs "="
        {{"--trace=run,source", "p"}, true, {.traceRun = true, .traceSource = true, .source = 2}},
        {{"--trace=source,translate", "p"},
         true,
         {.traceRun = true, .traceTranslate = true, .traceSource = true, .source = 2}},
        {{"--trace=loud", "p"}, false, {}},
        {{"--trace=run,", "p"}, false, {}},
        {{"--explain", "p"}, true, {.explain = true, .source = 2}},
        {{"--explain=yes", "p"}, false, {}},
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
        {{"-t=translate", "p"}, false, {}},
        {{"-l=source", "p"}, false, {}},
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
        EXPECT_EQ(o.traceSource, w.traceSource);
        EXPECT_EQ(o.explain, w.explain);
        EXPECT_EQ(o.events, w.events);
        EXPECT_EQ(o.eventsFile, w.eventsFile);
        EXPECT_EQ(o.maxEvents, w.maxEvents);
        EXPECT_EQ(o.maxSteps, w.maxSteps);
        EXPECT_EQ(o.list, w.list);
        EXPECT_EQ(o.engine, w.engine);
        EXPECT_EQ(o.source, w.source);
        EXPECT_EQ(o.ignored, w.ignored);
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
    // Each option's line goes on with what it does (a name too long for the column, on the
    // next line).
    std::istringstream helpLines(help.out);
    int options = 0;
    for (std::string line; std::getline(helpLines, line);) {
        const std::size_t name = line.find_first_not_of(' ');
        if (name == std::string::npos || name > 6 || line[name] != '-') continue;
        ++options;
        std::size_t gap = line.find("  ", name);
        if (gap == std::string::npos) {
            ASSERT_TRUE(std::getline(helpLines, line)) << "no text after the last option";
            gap = 0;
        }
        EXPECT_NE(line.find_first_not_of(' ', gap), std::string::npos) << line;
    }
    EXPECT_GE(options, 9);
    EXPECT_EQ(help.err, "");

    const Outcome version = run(PELUNK_PROGRAM, {"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(std::to_string(PELUNK_INT_BITS) + "-bit"), std::string::npos);
    EXPECT_NE(version.out.find(NativeBuilt ? "engines: interp, fast, native)" : "engines: interp, fast)"),
              std::string::npos);
    // A lister runs nothing and names no engine; its help lists every option it takes.
    const std::string lister = fs::path(PELUNK_LISTER).filename().string();
    EXPECT_EQ(run(PELUNK_LISTER, {"--version"}).out,
              lister + " " PELUNK_VERSION " (" + std::to_string(PELUNK_INT_BITS) + "-bit integers)\n");
    for (const char* p : {PELUNK_PROGRAM, PELUNK_LISTER}) {
        SCOPED_TRACE(p);
        const std::string text = run(p, {"--help"}).out;
        for (const char* option : {"--trace[=WHAT]", "--explain", "--events=FILE", "--max-events=N", "--list[=source]",
                                   "--max-steps=N", "--engine=ENGINE", "--help", "--version", "\n      --   "})
            EXPECT_NE(text.find(option), std::string::npos) << option;
    }

    // A short option written with an argument: a usage error that shows the long form.
    for (const auto& [word, hint] :
         {std::pair{"-t=translate", "write '--trace=translate'"}, std::pair{"-l=source", "write '--list=source'"}}) {
        const Outcome o = run(PELUNK_PROGRAM, {word, "x.pas"});
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(hint), std::string::npos) << o.err;
    }

    // A file named like an option, after "--"; the ".pas" rule still applies.
    const Scratch s;
    s.file("-x.pas", "begin writeln('dash') end.");
    const std::string name = (s.dir / "-x").string();
    const Outcome dash = run(PELUNK_PROGRAM, {"--", name});
    EXPECT_EQ(dash.out, "dash\n");
    EXPECT_EQ(dash.status, 0);

    // Options after the file name: ignored, with a warning each; output and status as without.
    const Outcome late = run(PELUNK_PROGRAM, {name, "--trace", "more", "-x", "--max-steps=5"});
    EXPECT_EQ(late.out, "dash\n");
    EXPECT_EQ(late.status, 0);
    const std::string program = fs::path(PELUNK_PROGRAM).filename().string();
    EXPECT_EQ(late.err, program + ": 'trace' after the file name is ignored; options go before it\n" + program +
                            ": 'x' after the file name is ignored; options go before it\n" + program +
                            ": 'max-steps' after the file name is ignored; options go before it\n");

    // The lister's -t traces the translation, as its help says.
    const Outcome listed = run(PELUNK_LISTER, {"-t", name});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.err.find("> Program at begin"), std::string::npos) << listed.err;

    // Help and version into a pipe whose reader has gone: the write error every write ends
    // with, not a signal.
    for (const char* word : {"--help", "--version"}) {
        for (const char* p : {PELUNK_PROGRAM, PELUNK_LISTER}) {
            SCOPED_TRACE(std::string(p) + " " + word);
            const Outcome lost = runIntoPipe(p, {word}, true);
            EXPECT_EQ(lost.status, 1);
            EXPECT_EQ(lost.err, "Chyba pri zapisu vystupu\n");
        }
    }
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
                                                   {"--trace=run,source"},
                                                   {"--explain"},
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
            if (opts.front().rfind("--trace", 0) != 0 && opts.front() != "--explain") {
                EXPECT_EQ(watched.err, "");
            }
        }

        // The code store rebuilt from the events is the listing.
        const Outcome listed = run(PELUNK_LISTER, {"--events=" + log.string(), src.string()});
        std::vector<std::string> code;
        std::vector<json> emitted;
        long long steps = 0;
        for (const json& e : events(readFile(log))) {
            if (e["ev"] == "emit") {
                ASSERT_EQ(e["at"].get<std::size_t>(), code.size());
                code.push_back(e["text"].get<std::string>());
                emitted.push_back(e);
            } else if (e["ev"] == "patch") {
                const std::string op = e["op"].get<std::string>();
                code.at(e["at"].get<std::size_t>()) =
                    (op == "JU" ? "JU  " : op + " ") + std::to_string(e["arg"].get<int>());
            }
        }
        // Each operand says its role; a TA is a string's slot exactly where WRT 2 follows it.
        for (std::size_t i = 0; i < emitted.size(); ++i) {
            const json& e = emitted[i];
            SCOPED_TRACE(e.dump());
            ASSERT_EQ(e.contains("operand"), e.contains("arg"));
            if (e["op"] != "TA") continue;
            const bool slot = i + 1 < emitted.size() && emitted[i + 1]["text"] == "WRT 2";
            EXPECT_EQ(e["operand"], slot ? "slot" : "address");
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

// The spans of generated programs, translated (the run adds nothing to them): each lies in
// the source, starts where a token starts and ends where one ends, with the line and column
// of its start; each instruction's span lies in the span of the innermost statement owning
// it (STOP alone belongs to none); the statements' spans and instruction ranges nest as the
// statements do, siblings apart and in order.
TEST(Events, SpansNestLikeTheStatements) {
    struct Stmt {
        long pos, end, from, to, parent;
        int depth;
    };
    const Scratch s;
    const fs::path src = s.dir / "case.pas";
    const fs::path log = s.dir / "events";
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SeededChoices choices(seed * 2654435761u + PELUNK_INT_BITS);
        const std::string source = generateCase(choices, Loops::Bounded).source;
        writeFile(src, source);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + source);
        run(PELUNK_LISTER, {"--events=" + log.string(), src.string()});
        const auto size = static_cast<long>(source.size());
        std::set<long> starts, ends;
        std::map<long, Stmt> stmts;  // by number
        std::vector<long> open;      // the statements entered and not yet left
        long entered = 0;
        std::vector<std::pair<long, long>> spans;  // by instruction
        std::vector<std::string> ops;
        auto placed = [&](const json& e) {  // a span with the line and column of its start
            const long pos = e["pos"].get<long>(), end = e["end"].get<long>();
            EXPECT_TRUE(0 <= pos && pos <= end && end <= size) << e;
            const std::string before = source.substr(0, static_cast<std::size_t>(std::clamp(pos, 0L, size)));
            const std::size_t newline = before.rfind('\n');
            EXPECT_EQ(e["line"].get<long>(), 1 + std::count(before.begin(), before.end(), '\n')) << e;
            EXPECT_EQ(e["col"].get<long>(), pos - (newline == std::string::npos ? 0 : long(newline) + 1) + 1) << e;
            return std::pair{pos, end};
        };
        auto onTokens = [&](std::pair<long, long> span, bool empty) {
            if (empty) return span.first == span.second && ends.count(span.first) != 0;
            return starts.count(span.first) != 0 && ends.count(span.second) != 0;
        };
        for (const json& e : events(readFile(log))) {
            const std::string ev = e["ev"];
            if (ev == "token") {
                starts.insert(e["pos"].get<long>());
                ends.insert(e["end"].get<long>());
            } else if (ev == "emit") {
                spans.push_back(placed(e["span"]));
                ops.push_back(e["op"]);
                EXPECT_TRUE(onTokens(spans.back(), false)) << e;
            } else if (ev == "enter" && e["rule"] == "Prikaz") {
                EXPECT_EQ(e["stmt"].get<long>(), entered++);  // numbered in the order they start
                EXPECT_EQ(e["from"].get<std::size_t>(), spans.size());
                open.push_back(e["stmt"].get<long>());
            } else if (ev == "leave" && e["rule"] == "Prikaz") {
                ASSERT_FALSE(open.empty());
                const long k = e["stmt"].get<long>();
                EXPECT_EQ(k, open.back());
                open.pop_back();
                EXPECT_EQ(e["parent"].get<long>(), open.empty() ? -1 : open.back());
                const auto [pos, end] = placed(e);
                EXPECT_TRUE(onTokens({pos, end}, e["kind"] == "empty")) << e;
                EXPECT_EQ(e["to"].get<std::size_t>(), spans.size());
                stmts[k] = Stmt{pos,
                                end,
                                e["from"].get<long>(),
                                e["to"].get<long>(),
                                e["parent"].get<long>(),
                                static_cast<int>(open.size())};
            }
        }
        for (const auto& [k, st] : stmts) {
            if (stmts.count(st.parent) == 0) continue;  // the main block, or a translation that stopped
            const Stmt& up = stmts.at(st.parent);
            EXPECT_TRUE(up.pos <= st.pos && st.end <= up.end && up.from <= st.from && st.to <= up.to) << k;
        }
        std::map<long, long> lastEnd;  // by parent: where the statement before ended
        for (const auto& [k, st] : stmts) {
            EXPECT_LE(lastEnd.count(st.parent) != 0 ? lastEnd[st.parent] : 0L, st.pos) << k;
            lastEnd[st.parent] = st.end;
        }
        for (std::size_t at = 0; at < spans.size(); ++at) {
            const Stmt* owner = nullptr;
            for (const auto& [k, st] : stmts)
                if (st.from <= long(at) && long(at) < st.to && (owner == nullptr || st.depth > owner->depth))
                    owner = &st;
            if (owner == nullptr) {
                EXPECT_TRUE(ops[at] == "STOP" || !open.empty()) << at;  // or the translation stopped
                continue;
            }
            EXPECT_TRUE(owner->pos <= spans[at].first && spans[at].second <= owner->end) << "instruction " << at;
        }
    }
}

// --explain: on standard error the diagnostic, the line where the translator stood with a
// caret under the token (a tab kept, so that it lines up), or in a run under the failing
// instruction's construct, and the sentence for the message at that token; standard output
// and the status as without it. The events carry the same sentence.
TEST(Explain, WhereItStoodAndWhy) {
    const std::string wide(100000, ' ');  // a long line is shown in a window around the caret
    const struct {
        std::string source;
        std::string shown;  // the lines between the diagnostic and the sentence
        const char* message;
        const char* token;            // the row of the sentence: null for the message's general one
        const char* cause = nullptr;  // else the scanner's cause of that name gives the sentence
    } cases[] = {
        {"var a, b: integer;\nbegin\n  a := 1\n  b := 2\nend.\n", "    4 |   b := 2\n      |   ^\n", "ocekavam end",
         nullptr},
        {"var a, b: integer;\nbegin\n\ta := a * -b\nend.\n", "    3 | \ta := a * -b\n      | \t         ^\n",
         "chyba v syntaxy", "-"},
        {"var a: integer;\nbegin\n  if a = 0 then a := 1; else a := 2\nend.\n",
         "    3 |   if a = 0 then a := 1; else a := 2\n      |                         ^~~~\n", "ocekavam end", "else"},
        {"var a: integer;\nbegin\n  writln(a)\nend.\n", "    3 |   writln(a)\n      |   ^~~~~~\n", "neni deklarovan",
         nullptr},
        {"var a: integer;\nbegin\n  a := 1\nend", "    4 | end\n      |    ^\n", "ocekavam .", nullptr},  // at the end
        {"var a: real;\nbegin\n  a := 2;\n  writeln(a / (a - 2))\nend.\n",
         "    4 |   writeln(a / (a - 2))\n      |           ^~~~~~~~~~~\n", "deleni nulou", nullptr},
        // At the end of the file: just after the last token, on its line.
        {"begin\n  writeln(1)\nend { no stop }\n\n", "    3 | end { no stop }\n      |    ^\n", "ocekavam .", nullptr},
        {"", "", "prazdny soubor", nullptr},
        {"\n{ only a comment }\n", "", "prazdny soubor", nullptr},
        // What the scanner could not read.
        {"var a: integer;\nbegin\n  pr\xc5\xafm := 1\nend.\n", "    3 |   pr\xc5\xafm := 1\n      |   ^~\n",
         "neni deklarovan", nullptr, "a letter beyond ASCII"},
        {"var pr\xc5\xafm: integer;\nbegin\nend.\n", "    1 | var pr\xc5\xafm: integer;\n      |       ^\n",
         "ocekavam :", nullptr, "a letter beyond ASCII"},
        {"begin\n  writeln('abc)\nend.\n", "    2 |   writeln('abc)\n      |           ^~~~~\n", "chyba v syntaxy",
         nullptr, "a string never closed"},
        {"begin\n  writeln(1) { not closed\nend.\n",
         "    2 |   writeln(1) { not closed\n      |              ^~~~~~~~~~~~\n", "ocekavam end", nullptr,
         "a comment never closed"},
        {"var x: real;\nbegin\n  x := 1.;\nend.\n", "    3 |   x := 1.;\n      |        ^~\n", "chyba v syntaxy",
         nullptr, "a point without a digit"},
        // A byte-order mark keeps the sentence that names it.
        {"\xEF\xBB\xBF"
         "begin end.\n",
         "    1 | \xEF\xBB\xBF"
         "begin end.\n      | ^\n",
         "ocekavam begin", nullptr},
        {"var x: real;\nbegin\n  x := 1e+\nend.\n", "    3 |   x := 1e+\n      |        ^~~\n", "chyba v syntaxy",
         nullptr, "an exponent without a digit"},
        // Control characters shown as escapes, the line whole after a NUL.
        {std::string("begin\n  writeln('a\0b\x1b') # 1\nend.\n", 33),
         "    2 |   writeln('a\\0b\\x1b') # 1\n      |                       ^\n", "ocekavam end", nullptr,
         "a character no token begins with"},
        {"var a, b: integer;\nbegin\n  a := 1" + wide + "b := 2" + wide + "\nend.\n",
         "    3 | ..." + std::string(40, ' ') + "b := 2" + std::string(54, ' ') + "...\n      | " +
             std::string(43, ' ') + "^\n",
         "ocekavam end", nullptr},
    };
    const Scratch s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 100));
        const fs::path src = s.file("e.pas", c.source);
        const Outcome plain = run(PELUNK_PROGRAM, {src.string()});
        const Outcome explained = run(PELUNK_PROGRAM, {"--explain", src.string()});
        EXPECT_EQ(explained.out, plain.out);
        EXPECT_EQ(explained.status, 1);
        std::string said = plain.out.substr(plain.out.find_last_of('\n', plain.out.size() - 2) + 1);
        if (said == "\n") said = plain.out.substr(0, plain.out.size() - 1);  // the empty line after an identifier's
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        const char* why = nullptr;
        for (const Explanation& e : explanations())
            if (std::string(e.message) == c.message &&
                (c.token == nullptr ? e.token == nullptr : e.token != nullptr && std::string(e.token) == c.token))
                why = e.text;
        for (const ScannerCause& cause : scannerCauses())
            if (c.cause != nullptr && std::string(cause.what) == c.cause) why = cause.text;
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(explained.err, said + c.shown + why + "\n");
        const fs::path log = s.dir / "events";
        run(PELUNK_PROGRAM, {"--events=" + log.string(), src.string()});
        const std::vector<json> all = events(readFile(log));
        ASSERT_GE(all.size(), 2U);
        EXPECT_EQ(all[all.size() - 2]["explain"], why);
    }
}

// A megabyte's name on a line of its own: standard output has the diagnostic whole, as
// without --explain; standard error a few hundred bytes, the diagnostic cut in its middle
// as the line is around its caret.
TEST(Explain, LongNameStaysShortOnStandardError) {
    const Scratch s;
    const std::string name(1000000, 'n');
    const fs::path src = s.file("long.pas", "begin\n  " + name + " := 1\nend.\n");
    const Outcome plain = run(PELUNK_PROGRAM, {src.string()});
    const Outcome explained = run(PELUNK_PROGRAM, {"--explain", src.string()});
    EXPECT_EQ(explained.out, plain.out);
    EXPECT_EQ(explained.status, 1);
    EXPECT_NE(plain.out.find("identifikator " + name + ": neni deklarovan"), std::string::npos);
    EXPECT_LT(explained.err.size(), 1000U);
    EXPECT_EQ(explained.err.substr(0, explained.err.find('\n') + 1),
              "identifikator " + std::string(86, 'n') + "..." + std::string(43, 'n') + ": neni deklarovan\n");
    EXPECT_NE(explained.err.find("    2 |   " + std::string(40, 'n')), std::string::npos) << explained.err;
}

// The translation's trace indents two columns a level up to a cap and then shows the depth
// as a number: the lines stay short however deep the nesting, and the trace grows as the
// translation does.
TEST(Trace, TranslationIndentCappedAndLinear) {
    const Scratch s;
    std::map<std::size_t, std::size_t> sizes;
    for (const std::size_t depth : {100U, 1000U}) {
        SCOPED_TRACE(depth);
        const fs::path src =
            s.file("deep.pas", "begin writeln(" + std::string(depth, '(') + "7" + std::string(depth, ')') + ") end.");
        const Outcome o = run(PELUNK_PROGRAM, {"--trace=translate", src.string()});
        EXPECT_EQ(o.out, "7\n");
        sizes[depth] = o.err.size();
        std::istringstream lines(o.err);
        std::string line;
        std::size_t deepest = 0;
        while (std::getline(lines, line)) {
            const std::size_t text = line.find_first_not_of(' ');
            ASSERT_NE(text, std::string::npos);
            ASSERT_LE(text, 48U) << line;
            if (line.compare(text, 7, "[depth ") != 0) continue;
            EXPECT_EQ(text, 48U) << line;
            const std::size_t shown = std::stoul(line.substr(text + 7));
            EXPECT_GT(shown, 24U) << line;
            deepest = std::max(deepest, shown);
        }
        EXPECT_GT(deepest, 3 * depth);  // Vyraz, Term and Faktor for each parenthesis
    }
    EXPECT_LT(sizes[1000], 11 * sizes[100]);
    // The lines of a shallow program keep their plain indentation.
    const fs::path flat = s.file("flat.pas", "begin writeln(1) end.");
    EXPECT_NE(run(PELUNK_PROGRAM, {"--trace=translate", flat.string()}).err.find("\n          > Vyraz at 1\n"),
              std::string::npos);
}

// At most N steps are recorded, and nothing of step N+1 (its read or its output) but the
// one limit event, which comes only when something is left out; the run goes on unchanged.
TEST(Events, StepsStopAtTheCapAndTheRunGoesOn) {
    const Scratch s;
    const fs::path loop =
        s.file("loop.pas", "var i, n: integer; begin for i := 1 to 100 do n := n + i; writeln(n) end.");
    // Steps: 1 TA, 2 RD (reads), 3 TA, 4 DR, 5 WRT 1 (writes), 6 WRT 0 (writes), 7 STOP.
    const fs::path io = s.file("io.pas", "var n: integer; begin read(n); writeln(n) end.");
    const fs::path log = s.dir / "events";
    const struct {
        fs::path source;
        int cap;
        int steps, reads, outputs, limits;
    } cases[] = {
        {loop, 50, 50, 0, 0, 1}, {io, 0, 0, 0, 0, 1}, {io, 1, 1, 0, 0, 1}, {io, 2, 2, 1, 0, 1},
        {io, 4, 4, 1, 0, 1},     {io, 5, 5, 1, 1, 1}, {io, 6, 6, 1, 2, 1}, {io, 7, 7, 1, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.filename().string() + " capped at " + std::to_string(c.cap));
        const Outcome o = run(
            PELUNK_PROGRAM, {"--events", log.string(), "--max-events", std::to_string(c.cap), c.source.string()}, "7");
        EXPECT_EQ(o.out, c.source == loop ? "5050\n" : "7\n");
        int steps = 0, reads = 0, outputs = 0, limits = 0;
        for (const json& e : events(readFile(log))) {
            steps += e["ev"] == "step";
            reads += e["ev"] == "read";
            outputs += e["ev"] == "output";
            limits += e["ev"] == "limit";
            if (limits > 0) {
                EXPECT_TRUE(e["ev"] == "limit" || e["ev"] == "end") << e.dump();
            }
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(outputs, c.outputs);
        EXPECT_EQ(limits, c.limits);
    }
}

// However the events file is named, the source and any file that does not hold events are
// never written: a usage error (status 2) before anything is translated. A file of events
// is written again, and so is an empty one.
TEST(Events, NeverOverwriteAnotherFile) {
    const Scratch s;
    const std::string program = "begin writeln('ran') end.\n";
    const fs::path prog = s.file("prog.pas", program);
    const fs::path other = s.file("other.txt", "notes\n");
    s.file("test.pas", "begin writeln('test.pas ran') end.\n");
    fs::create_hard_link(prog, s.dir / "link.pas");
    fs::create_symlink(prog, s.dir / "sym.pas");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;
    } cases[] = {
        {{"--events", "prog.pas"}, 2, ""},  // the name forgotten: test.pas is the source
        {{"--events=prog.pas", "prog.pas"}, 2, ""},
        {{"--events", "prog.pas", "prog.pas"}, 2, ""},
        {{"--events=./prog.pas", "prog"}, 2, ""},  // prog.pas through the second name
        {{"--events=" + prog.string(), "prog.pas"}, 2, ""},
        {{"--events=link.pas", "prog.pas"}, 2, ""},
        {{"--events=sym.pas", "prog.pas"}, 2, ""},
        {{"--events=prog.pas", "sym.pas"}, 2, ""},
        {{"--events=other.txt", "prog.pas"}, 2, ""},
        {{"--events=test.pas", "prog.pas"}, 2, ""},
        {{"--events=/dev/stdout", "prog.pas"}, 2, ""},  // standard output is a file here
        {{"--events=/dev/stderr", "prog.pas"}, 2, ""},
        {{"--events=/dev/fd/1", "--list", "prog.pas"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const Outcome o = run(PELUNK_PROGRAM, c.args, "", s.dir);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(readFile(prog), program);
        EXPECT_EQ(readFile(other), "notes\n");
        EXPECT_EQ(readFile(s.dir / "test.pas"), "begin writeln('test.pas ran') end.\n");
    }
    // Into a pipe the events and the output go in turn, as before.
    const Outcome piped = runIntoPipe(PELUNK_PROGRAM, {"--events=/dev/stdout", "prog.pas"}, false, s.dir);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_NE(piped.out.find("{\"ev\":\"pelunk\","), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find("ran\n"), std::string::npos);
    // Events over events, and over an empty file.
    s.file("empty.jsonl", "");
    for (const char* log : {"ev.jsonl", "ev.jsonl", "empty.jsonl"}) {
        SCOPED_TRACE(log);
        const Outcome o = run(PELUNK_PROGRAM, {std::string("--events=") + log, "prog.pas"}, "", s.dir);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "ran\n");
        EXPECT_EQ(events(readFile(s.dir / log)).back()["ev"], "end");
    }
}

// With a standard stream closed, the events file never takes its descriptor: what was
// meant for the stream is lost as without the option (a closed standard output is the
// write error, status 1), and the events stay whole JSON Lines.
TEST(Events, ClosedStandardStreamStaysClosed) {
    const Scratch s;
    const fs::path src = s.file("loop.pas", "var i: integer; begin for i := 1 to 100 do writeln(i) end.");
    const fs::path log = s.dir / "events";
    const struct {
        std::vector<int> closed;
        std::vector<std::string> options;
        int status;
    } cases[] = {
        {{1}, {}, 1},
        {{2}, {}, 0},
        {{2}, {"--max-steps=50"}, 3},
        {{1, 2}, {"--max-steps=50"}, 1},  // the source takes 1: the events would take 2
        {{0}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("closed " + testing::PrintToString(c.closed) + (c.options.empty() ? "" : " " + c.options.front()));
        std::vector<std::string> args = c.options;
        args.push_back(src.string());
        const Outcome plain = run(PELUNK_PROGRAM, args, "", {}, c.closed);
        args.insert(args.begin(), "--events=" + log.string());
        const Outcome watched = run(PELUNK_PROGRAM, args, "", {}, c.closed);
        EXPECT_EQ(plain.status, c.status);
        EXPECT_EQ(watched.status, c.status);
        EXPECT_EQ(watched.out, plain.out);
        const std::vector<json> all = events(readFile(log));
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back()["ev"], "end");
        EXPECT_EQ(all.back()["status"], c.status);
    }
}

// A run-time diagnostic names the instruction that raised it: the trace shows that
// instruction's line marked failed, the diagnostic event carries its index.
TEST(Events, RunTimeDiagnosticNamesItsInstruction) {
    const Scratch s;
    const struct {
        const char* source;
        const char* op;  // the failing instruction's text in the listing
        const char* message;
    } cases[] = {
        {"var x: real; begin x := 1 / 0 end.", "BOP 3 (Divide)", "deleni nulou"},
        {"var i: integer; begin i := 2.5 end.", "ST", "Nekompatibita typu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const fs::path src = s.file("fail.pas", c.source);
        const fs::path log = s.dir / "events";
        const Outcome o = run(PELUNK_PROGRAM, {"--trace", "--events=" + log.string(), src.string()});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, std::string(c.message) + "\n");
        int failing = -1;
        for (const json& e : events(readFile(log))) {
            if (e["ev"] == "emit" && e["text"] == c.op) failing = e["at"].get<int>();
            if (e["ev"] == "diagnostic") {
                EXPECT_EQ(e["phase"], "run");
                EXPECT_EQ(e["message"], c.message);
                ASSERT_TRUE(e.contains("at"));
                EXPECT_EQ(e["at"].get<int>(), failing);
            }
        }
        char line[64];
        std::snprintf(line, sizeof line, "%3d: %-19s failed\nrun stopped: %s\n", failing, c.op, c.message);
        EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
    }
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
        // Just within and just beyond the lengths of the classic fixed buffers.
        {"var " + std::string(2047, 'x') + ": integer; begin end.", {}},
        {"var " + std::string(2048, 'x') + ": integer; begin end.", {"long-identifier"}},
        {"begin write('" + std::string(254, 's') + "') end.", {}},
        {"begin write('" + std::string(255, 's') + "') end.", {"long-string"}},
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
