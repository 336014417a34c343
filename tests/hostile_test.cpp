// Hostile sources and surroundings, generated at test time: huge nesting, huge counts,
// huge tokens, binary junk, and standard streams that fail. Whatever the input, the program
// must end on its own with status 0 or 1 (never a signal, a sanitizer's status or a hang),
// print at most the one diagnostic, and say nothing on standard error unless its output
// could not be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = PELUNK_WIDTH;
constexpr int Million = 1000000;

// A guard against a hang only: every case ends in well under a second without sanitizers.
constexpr int HangSeconds = 60;

std::string repeat(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// "a0, a1, ..., a<n-1>"
std::string names(int n, const std::string& sep = ", ") {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i != 0) out += sep;
        out += "a" + std::to_string(i);
    }
    return out;
}

// The text of a literal that holds NUL bytes, without its terminator.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class Hostile : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "pelunk-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static fs::path write(const std::string& name, const std::string& text) {
        fs::path file = dir / name;
        writeFile(file, text);
        return file;
    }

    // Runs the program on the file with the given shell redirections of standard input and
    // standard output ("" leaves them to files of the test), and checks that it ended on its
    // own with a status of its own.
    static Outcome run(const fs::path& source, const std::string& in = "< /dev/null", const std::string& out = "",
                       const std::string& prefix = "", const std::string& program = PELUNK_PROGRAM) {
        const std::string stdoutFile = (dir / "stdout").string();
        const std::string stderrFile = (dir / "stderr").string();
        const std::string command = prefix + "timeout " + std::to_string(HangSeconds) + " '" + program + "' '" +
                                    source.string() + "' " + in + " " + (out.empty() ? "> '" + stdoutFile + "'" : out) +
                                    " 2> '" + stderrFile + "'";
        fs::remove(stdoutFile);
        const int raw = std::system(command.c_str());
        Outcome o;
        EXPECT_TRUE(WIFEXITED(raw)) << "ended by a signal: " << command;
        if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
        EXPECT_TRUE(o.status == 0 || o.status == 1) << "status " << o.status << " (124: hang): " << command;
        o.out = fs::exists(stdoutFile) ? readFile(stdoutFile) : "";
        o.err = readFile(stderrFile);
        return o;
    }

    static void expectRun(const std::string& name, const std::string& text, const std::string& out, int status) {
        SCOPED_TRACE(name);
        const Outcome o = run(write(name + ".pas", text));
        EXPECT_EQ(o.out, out);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, status);
    }

    static inline fs::path dir;
};

// Nesting is bounded before the native stack is: a million levels stop at the limit with
// the line of the token that went too deep, and the deepest allowed level still works.
TEST_F(Hostile, DeepNesting) {
    const std::string tooDeep = "Prilis hluboke vnoreni (radek 1)\n";
    expectRun("parens", "begin write(" + repeat("(", Million) + "1" + repeat(")", Million) + ") end.", tooDeep, 1);
    expectRun("begins", repeat("begin ", Million) + repeat("end ", Million) + ".", tooDeep, 1);
    expectRun("ifs", "begin " + repeat("if 1 = 1 then ", Million) + " end.", "Prilis dlouhy program\n", 1);
    // The program's own block does not count; every nested statement and parenthesis does.
    expectRun("parens_at_limit", "begin write(" + repeat("(", 4000) + "1" + repeat(")", 4000) + ") end.", "1", 0);
    expectRun("parens_past_limit", "begin write(" + repeat("(", 4001) + "1" + repeat(")", 4001) + ") end.", tooDeep, 1);
    expectRun("begins_at_limit", repeat("begin ", 4001) + repeat("end ", 4001) + ".", "", 0);
    expectRun("begins_past_limit", repeat("begin ", 4002) + repeat("end ", 4002) + ".", tooDeep, 1);
    // Statements and parentheses share the one counter.
    expectRun("mixed_at_limit", repeat("begin ", 3999) + "write(((1)))" + repeat(" end", 3999) + ".", "1", 0);
    expectRun("mixed_past_limit", repeat("begin ", 4000) + "write(((1)))" + repeat(" end", 4000) + ".", tooDeep, 1);
    expectRun("ifs_past_limit", repeat("begin ", 4000) + "if 1 = 1 then if 1 = 1 then" + repeat(" end", 4000) + ".",
              tooDeep, 1);
    // Only the levels open at once count: 41 statements 100 parentheses deep, 4100 in all,
    // and 4001 blocks one after the other.
    const std::string parens = "write(" + repeat("(", 100) + "1" + repeat(")", 100) + ")";
    expectRun("parens_in_turn", "begin " + repeat(parens + "; ", 40) + parens + " end.", repeat("1", 41), 0);
    expectRun("begins_in_turn", "begin " + repeat("begin end; ", 4001) + "end.", "", 0);
    // 20 loops one after the other, 3990 levels deep: each gives its level back.
    expectRun("fors_in_turn_near_limit",
              "var i: integer; " + repeat("begin ", 3990) + repeat("for i := 1 to 1 do ; ", 19) + "for i := 1 to 1 do" +
                  repeat(" end", 3990) + ".",
              "", 0);
}

TEST_F(Hostile, LongSequences) {
    expectRun("empty_statements", "begin " + repeat(";", Million) + " end.", "", 0);
    expectRun("semicolons_after_var", "var a: integer" + repeat(";", Million) + " begin writeln(a) end.", "0\n", 0);
    expectRun("comments", "begin " + repeat("{ } (* *) ", Million) + "writeln(1) end.", "1\n", 0);
    expectRun("lines", "begin" + repeat("\n", Million) + "x end.", "identifikator x: neni deklarovan\n\n", 1);
    expectRun("long_expression", "begin write(" + repeat("1 + ", Million) + "1) end.", "Prilis dlouhy program\n", 1);
    expectRun("long_write_list", "begin write(" + repeat("'', ", Million) + "1) end.", "Prilis mnoho stringu\n", 1);
    // The line counter is the platform int: 40000 lines wrap it in the 16-bit build.
    expectRun("line_number", repeat("\n", 40000) + "begin ) end.",
              Width == 16 ? "ocekavam end (radek -25535)\n" : "ocekavam end (radek 40001)\n", 1);
}

// A million variables: addresses run past the memory (and wrap in the 16-bit build, where
// the 65537th variable shares address 0 with the first); a use outside the memory is a
// diagnostic, never an access outside it.
TEST_F(Hostile, MillionDeclarations) {
    const std::string group = "var " + names(Million) + ": integer;\n";
    expectRun("in_memory", group + "begin a0 := 5; writeln(a99); a99 := 7; writeln(a99); writeln(a65536) end.",
              Width == 16 ? "0\n7\n5\n" : "0\n7\nPrilis mnoho promenych\n", Width == 16 ? 0 : 1);
    // a32768 has the address -32768 in the 16-bit build and 32768 in the 32-bit one.
    expectRun("past_memory", group + "begin read(a32768) end.", "Prilis mnoho promenych\n", 1);
}

TEST_F(Hostile, MillionDeclarationsMore) {
    expectRun("redeclared", "var " + names(Million) + ": integer;\nvar a0: real; begin end.",
              "identifikator a0: druha deklarace\n\n", 1);
    const std::string separate = "var " + names(Million, ": real; ") + ": real;\n";
    expectRun("separate", separate + "begin a3 := 1; writeln(a3) end.", "1.000000\n", 0);
}

TEST_F(Hostile, HugeTokens) {
    const std::string id = repeat("x", Million);
    expectRun("identifier", "var " + id + ": integer; begin " + id + " := 5; writeln(" + id + ") end.", "5\n", 0);
    expectRun("identifier_case", "begin " + repeat("Xy", Million / 2) + " := 1 end.",
              "identifikator " + repeat("xy", Million / 2) + ": neni deklarovan\n\n", 1);

    const std::string text = repeat("ab{c}(*d*) ", Million / 10);
    expectRun("string", "begin writeln('" + text + "') end.", text + "\n", 0);
    expectRun("open_string", "begin writeln('" + text + "\n') end.", "chyba v syntaxy (radek 1)\n", 1);
    expectRun("open_comment", "begin { " + repeat("ab (*c*) ", Million / 10) + " end.", "ocekavam end (radek 1)\n", 1);

    // Integer literals wrap in the platform int; reals beyond single precision print as inf
    // or 0; the digits of a number are read whole, however many.
    expectRun("integer", "begin writeln(" + repeat("1", Million) + ") end.", Width == 16 ? "29127\n" : "-954437177\n",
              0);
    expectRun("leading_zeros", "begin writeln(" + repeat("0", Million) + "7) end.", "7\n", 0);
    expectRun("huge_real", "begin writeln(1e999999, ' ', 1e39, ' ', -1e999999) end.", "inf inf -inf\n", 0);
    expectRun("tiny_real", "begin writeln(1e-999999, ' ', 1e-50) end.", "0.000000 0.000000\n", 0);
    expectRun("huge_exponent", "begin writeln(1e" + repeat("0", Million) + "1) end.", "10.000000\n", 0);
    expectRun("huge_real_stored", "var i: integer; begin i := 1e999999 end.", "Nekompatibita typu\n", 1);
}

// Binary junk ends with a diagnostic or, by chance, a run; never with anything else.
TEST_F(Hostile, BinaryJunk) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::string junk(Million, '\0');
        for (char& c : junk) c = static_cast<char>(random() & 0xff);
        const Outcome o = run(write("random.pas", junk));
        EXPECT_EQ(o.err, "");
        if (o.status == 1) {
            EXPECT_FALSE(o.out.empty());
            EXPECT_EQ(o.out.back(), '\n');
        }
    }
    expectRun("nuls", std::string(Million, '\0'), "ocekavam begin (radek 1)\n", 1);
    const Outcome zero = run("/dev/zero");
    EXPECT_EQ(zero.out, "ocekavam begin (radek 1)\n");
    EXPECT_EQ(zero.status, 1);
    expectRun("nul_between", bytes("begin\0end."), "ocekavam end (radek 1)\n", 1);
    expectRun("nul_in_string", bytes("begin writeln('a\0b') end."), "ab\n", 0);
    expectRun("nul_in_comment", bytes("begin { \0 } writeln(1) end."), "1\n", 0);
    expectRun("high_bytes", "begin writeln('\xff\x80') \xff end.", "ocekavam end (radek 1)\n", 1);
}

// Numbers of a million digits on standard input: read as the formatted reads do, in time.
TEST_F(Hostile, HugeInput) {
    const fs::path input = write("huge.in", "7 0." + repeat("0", Million) + "1e1000000 " + repeat("9", Million) + " x");
    const fs::path source = write("huge.pas",
                                  "var n: integer; r: real; begin read(n); writeln(n); read(r); writeln(r); "
                                  "read(n); read(n); writeln('done') end.");
    const Outcome o = run(source, "< '" + input.string() + "'");
    EXPECT_EQ(o.out.substr(0, 11), "7\n0.100000\n");
    EXPECT_EQ(o.out.substr(o.out.size() - 5), "done\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
}

// More output than the fast path's 32 KiB buffer holds, in each kind of piece it takes
// (line ends alone, texts, numbers), to a clean end and to a diagnostic after it: the bytes
// are exactly those of the plain loop.
TEST_F(Hostile, LongOutputAsThePlainLoop) {
    const std::string body =
        "var i: integer;\nbegin\n"
        "  for i := 1 to 20000 do begin writeln; writeln end;\n"
        "  for i := 1 to 5000 do write('abcdefg');\n"
        "  for i := 1 to 5000 do writeln(i, ' ', i / 3)";
    for (const std::string end : {"\nend.", ";\n  writeln(1 / 0)\nend."}) {
        SCOPED_TRACE(end);
        const fs::path source = write("long_output.pas", body + end);
        const Outcome fast = run(source);
        const Outcome plain = run(source, "< /dev/null", "", "", PELUNK_PLAIN);
        EXPECT_GT(fast.out.size(), 4u * 32768u);
        const auto [f, p] = std::mismatch(fast.out.begin(), fast.out.end(), plain.out.begin(), plain.out.end());
        EXPECT_TRUE(f == fast.out.end() && p == plain.out.end())
            << "first difference at byte " << f - fast.out.begin() << " of " << fast.out.size() << " and "
            << plain.out.size() << ": " << testing::PrintToString(std::string(f, fast.out.end()).substr(0, 40))
            << " against " << testing::PrintToString(std::string(p, plain.out.end()).substr(0, 40));
        EXPECT_EQ(fast.status, plain.status);
        EXPECT_EQ(fast.err, "");
    }
}

TEST_F(Hostile, UnusableSource) {
    const struct {
        fs::path source;
        const char* out;
    } cases[] = {
        {dir, "Chyba pri otevirani souboru\n"},                             // a directory
        {"", "Chyba pri otevirani souboru\n"},                              // an empty name
        {dir / std::string(100000, 'n'), "Chyba pri otevirani souboru\n"},  // far too long a name
        {"/dev/null", "prazdny soubor\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.string().substr(0, 40));
        const Outcome o = run(c.source);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 1);
    }
}

// Root reads a file whatever its mode: there the program runs as nobody, from a copy in the
// test's directory (the build tree may be out of nobody's reach).
TEST_F(Hostile, UnreadableFile) {
    std::string prefix;
    std::string program = PELUNK_PROGRAM;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "root, and no setpriv to drop it";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
        const fs::path copy = dir / "program";
        fs::copy_file(PELUNK_PROGRAM, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        program = copy.string();
    }
    const fs::path locked = write("locked.pas", "begin end.");
    fs::permissions(locked, fs::perms::none);
    const Outcome u = run(locked, "< /dev/null", "", prefix, program);
    EXPECT_EQ(u.out, "Chyba pri otevirani souboru\n");
    EXPECT_EQ(u.status, 1);
}

// Output that cannot be written turns any outcome into status 1 with the one line on
// standard error, whichever loop runs the program; input that cannot be read leaves the
// variable as it was.
TEST_F(Hostile, BrokenStreams) {
    const std::string failed = "Chyba pri zapisu vystupu\n";
    const struct {
        const char* name;
        std::string text;
        const char* out;
    } cases[] = {
        {"full_short", "begin writeln('x') end.", "> /dev/full"},
        {"full_long", "var i: integer; begin for i := 1 to 30000 do writeln('many lines') end.", "> /dev/full"},
        // 100 KB in one item, more than the fast path's buffer and the stream's at once.
        {"full_one_item", "begin write('" + repeat("x", 100000) + "') end.", "> /dev/full"},
        {"full_diagnostic", "begin x := 1 end.", "> /dev/full"},
        {"full_runtime", "begin writeln(1 / 0) end.", "> /dev/full"},
        {"closed", "begin writeln('x') end.", ">&-"},
    };
    for (const char* program : {PELUNK_PROGRAM, PELUNK_PLAIN}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " by " + program);
            const Outcome o = run(write(std::string(c.name) + ".pas", c.text), "< /dev/null", c.out, "", program);
            EXPECT_EQ(o.err, failed);
            EXPECT_EQ(o.status, 1);
        }
    }
    // A reader that goes away early: the writes fail, no signal ends the program.
    {
        const fs::path source =
            write("pipe.pas", "var i: integer; begin for i := 1 to 30000 do writeln('many lines') end.");
        const std::string command = "{ timeout " + std::to_string(HangSeconds) + " '" PELUNK_PROGRAM "' '" +
                                    source.string() + "' < /dev/null 2> '" + (dir / "stderr").string() +
                                    "'; echo $? > '" + (dir / "status").string() + "'; } | head -c 1 > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readFile(dir / "status"), "1\n");
        EXPECT_EQ(readFile(dir / "stderr"), failed);
    }
    const Outcome silent = run(write("silent.pas", "begin end."), "< /dev/null", "> /dev/full");
    EXPECT_EQ(silent.err, "");
    EXPECT_EQ(silent.status, 0);

    const Outcome closedIn = run(write("read.pas", "var n: integer; begin n := 7; read(n); writeln(n) end."), "<&-");
    EXPECT_EQ(closedIn.out, "7\n");
    EXPECT_EQ(closedIn.err, "");
    EXPECT_EQ(closedIn.status, 0);
}

// A program that writes without end stops by itself, with status 1, as soon as what it
// writes cannot be written: its output, its trace or its events, to a reader that has gone
// or to a full disk, whichever engine is asked for. Where standard error still works it
// holds the one line that says what failed.
TEST_F(Hostile, EndlessWriterStopsWhenItsStreamFails) {
    const fs::path source = write("endless.pas",
                                  "var i: integer;\nbegin\n  for i := 1 to 2 do\n  begin\n"
                                  "    writeln('line ', i);\n    i := 1\n  end\nend.\n");
    const std::string program = fs::path(PELUNK_PROGRAM).filename().string();
    const std::string outputLost = "Chyba pri zapisu vystupu\n";
    const std::string eventsLost = program + ": the events could not be written\n";
    const std::string err = (dir / "stderr").string();
    const std::string gone = " | head -c 1 > /dev/null";  // a reader that goes away at once
    const struct {
        const char* stream;
        std::string option;
        std::string redirections;
        std::string tail;  // after the command: a pipe to a reader that goes
        std::string err;   // what standard error holds; "?" when it is the stream that fails
    } cases[] = {
        {"stdout", "", "> /dev/full 2> '" + err + "'", "", outputLost},
        {"stdout", "", "2> '" + err + "'", gone, outputLost},
        {"trace", "--trace", "> /dev/null 2> /dev/full", "", "?"},
        {"trace", "--trace", "2>&1 > /dev/null", gone, "?"},
        // Failed while the translation was traced, so the run, which it does not watch, never starts.
        {"trace", "--trace=translate", "> /dev/null 2> /dev/full", "", "?"},
        {"events", "--events=/dev/full", "> /dev/null 2> '" + err + "'", "", eventsLost},
        {"events", "--events=/dev/fd/3", "3>&1 > /dev/null 2> '" + err + "'", gone, eventsLost},
    };
    for (const char* engine : {"interp", "fast", "native"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(engine) + ", " + c.stream + (c.tail.empty() ? ", full disk" : ", reader gone"));
            fs::remove(err);
            const std::string command = "{ timeout " + std::to_string(HangSeconds) +
                                        " '" PELUNK_PROGRAM "' --engine=" + engine + " " + c.option + " '" +
                                        source.string() + "' < /dev/null " + c.redirections + "; echo $? > '" +
                                        (dir / "status").string() + "'; }" + c.tail;
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_EQ(readFile(dir / "status"), "1\n") << "(124: it ran on) " << command;
            if (c.err != "?") {
                EXPECT_EQ(readFile(err), c.err);
            }
        }
    }
}

// Events that the file-size limit cuts short only in their last write, the one the end of
// the run makes: the run still ends with status 1 and the line that says so.
TEST_F(Hostile, EventsCutShortAtTheEnd) {
    const fs::path source = write("short.pas", "begin end.");
    const fs::path events = dir / "short.jsonl";
    const std::string err = (dir / "stderr").string();
    const std::string command = "'" PELUNK_PROGRAM "' --events='" + events.string() + "' '" + source.string() +
                                "' < /dev/null > /dev/null 2> '" + err + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Whole blocks of the stream's 4096 bytes before the last byte are written while the run
    // goes on; the limit lets exactly those through.
    const auto limit = static_cast<rlim_t>((fs::file_size(events) - 1) / 4096 * 4096);
    fs::remove(events);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the process
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1) << "limited to " << limit << " bytes: " << command;
    EXPECT_EQ(readFile(err), fs::path(PELUNK_PROGRAM).filename().string() + ": the events could not be written\n");
}

}  // namespace
