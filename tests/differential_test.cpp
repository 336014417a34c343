// The engines against each other: programs are translated and run by the plain loop, the
// pre-decoded interpreter and, where it is built, native code, each in a child process that
// does what main does, and must print the same bytes, consume the same input and end with
// the same status. The fast child insists that the decoder accepts the translated code and
// the native child that its code was compiled and run, so a silent fallback fails the case.
//
// The programs: those of check/program_generator.h (from a seeded source, every loop
// bounded), and those of tests/engine_programs.h: one that aims at where machine code could go wrong:
// integers at the edges of 2^15, 2^24 and 2^31, NaN and infinities, integer and real
// operands mixed, reals stored into integer variables, loop counters changed in the body,
// expressions that fill the value stack, and code that fills the store to its last slot,
// so that its final loop jumps at the very end; and a third that aims at what native code
// proves of its values: NaN, infinity, 2^24 and a zero divisor reached only late in a loop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "check/program_generator.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "tests/engine_programs.h"
#include "tests/files.h"
#include "vm/vm.h"
#if PELUNK_NATIVE
#include "vm/native/native.h"
#endif

namespace fs = std::filesystem;

namespace {

using namespace engine_programs;

constexpr int NotDecoded = 91;  // the child's status when the decoder refused the code
constexpr int NotNative = 92;   // ... when the native compiler refused it

// Native code with AVX where the processor has it, with SSE alone, and checking before every
// operation that each value it reads lies within what the analysis proved of it.
enum class Way { Plain, Fast, Native, NativeSse, NativeVerify };

struct Outcome {
    std::string output;
    std::string consumed;  // how far standard input was read
    int status;            // the exit status, or 128 + the signal that ended the child
};

// Writes where standard input stands when the process ends, whichever way it ends.
fs::path positionFile;
void notePosition() {
    std::FILE* f = std::fopen(positionFile.c_str(), "w");
    if (f == nullptr) return;
    std::fprintf(f, "%ld", std::ftell(stdin));
    std::fclose(f);
}

[[noreturn]] void child(const fs::path& source, const fs::path& input, const fs::path& output, Way way) {
    alarm(10);  // a run that never ends fails the case instead of the whole test
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) _exit(90);
    positionFile = output.string() + ".pos";
    std::atexit(notePosition);
    char program[] = "pelunk";
    std::string name = source.string();
    char* argv[] = {program, name.data(), nullptr};
    translate(2, argv);
    if (way == Way::Plain) {
        RunPlain();
    } else {
        if (!FastDecodes()) _exit(NotDecoded);
#if PELUNK_NATIVE
        if (way == Way::Native || way == Way::NativeSse || way == Way::NativeVerify) {
            if (way == Way::NativeSse) ::setenv("PELUNK_NATIVE_SSE", "1", 1);
            if (way == Way::NativeVerify) ::setenv("PELUNK_NATIVE_VERIFY", "1", 1);
            ic = 0;
            v = -1;
            if (!RunNative()) _exit(NotNative);
            DoneLexAn();
            std::exit(outputStatus(0));
        }
#endif
        RunEngine = Engine::Fast;
        Run();
    }
    DoneLexAn();
    std::exit(outputStatus(0));
}

Outcome run(const fs::path& source, const fs::path& input, const fs::path& output, Way way) {
    std::fflush(stdout);
    std::fflush(stderr);
    fs::remove(output.string() + ".pos");
    const pid_t pid = ::fork();
    if (pid == 0) child(source, input, output, way);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return Outcome{readFile(output), readFile(output.string() + ".pos"), code};
}

// The number of store slots the source's translation uses (its STOP included), or -1 when
// the translation fails.
int slotsUsed(const fs::path& source) {
    std::fflush(stdout);
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, 1) < 0) _exit(90);
        char program[] = "pelunk";
        std::string name = source.string();
        char* argv[] = {program, name.data(), nullptr};
        translate(2, argv);
        const int used = ic;
        if (::write(fds[1], &used, sizeof used) != static_cast<ssize_t>(sizeof used)) _exit(90);
        _exit(0);
    }
    ::close(fds[1]);
    int used = -1;
    if (::read(fds[0], &used, sizeof used) != static_cast<ssize_t>(sizeof used)) used = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? used : -1;
}

class Differential : public testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("pelunk-diff-" + std::to_string(::getpid()));
    fs::path source = dir / "case.pas";
    fs::path input = dir / "case.in";

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the case every way; true when the program ran to its end.
    // Cases programs of FactGen (reading inside its loops or not), seeded from mix; more
    // than one in part of them must end well.
    void factPrograms(int cases, bool reads, std::uint32_t mix, const char* what, int part) {
        int completed = 0;
        for (std::uint32_t seed = 1; seed <= static_cast<std::uint32_t>(cases) && !HasFailure(); ++seed) {
            FactGen gen(seed * mix + PELUNK_INT_BITS, PELUNK_INT_BITS);
            gen.reads = reads;
            const std::string src = gen.source();
            if (expectAlike(src, gen.input(), std::string(what) + " seed " + std::to_string(seed))) ++completed;
        }
        EXPECT_GT(completed, cases / part);
    }

    // Each body between head and "end.", run on each of its inputs.
    struct Bodies {
        const char* body;
        std::vector<const char*> inputs;
    };
    void bodiesAlike(const std::string& head, const std::vector<Bodies>& cases) {
        for (const Bodies& c : cases) {
            const std::string src = head + c.body + "\nend.\n";
            for (const char* in : c.inputs) expectAlike(src, std::string(in) + "\n", c.body);
        }
    }

    bool expectAlike(const std::string& src, const std::string& in, const std::string& what) {
        writeFile(source, src);
        writeFile(input, in);
        const Outcome plain = run(source, input, dir / "plain.out", Way::Plain);
        SCOPED_TRACE(what + "\n" + src + "\ninput: " + in);
        std::vector<Way> ways{Way::Fast};
#if PELUNK_NATIVE
        ways.push_back(Way::Native);
        ways.push_back(Way::NativeSse);
        ways.push_back(Way::NativeVerify);
#endif
        for (const Way way : ways) {
            const Outcome other = run(source, input, dir / "other.out", way);
            SCOPED_TRACE(way == Way::Fast        ? "fast path"
                         : way == Way::Native    ? "native code"
                         : way == Way::NativeSse ? "native code, SSE alone"
                                                 : "native code checking its facts (status 70: one was wrong)");
            EXPECT_NE(other.status, NotDecoded) << "the decoder refused translated code";
            EXPECT_NE(other.status, NotNative) << "the native compiler refused decoded code";
            EXPECT_EQ(other.status, plain.status);
            EXPECT_EQ(other.output, plain.output);
            EXPECT_EQ(other.consumed, plain.consumed);
        }
        return plain.status == 0;
    }

    // Generated programs from seeds first to last.
    void generated(std::uint32_t first, std::uint32_t last) {
        int completed = 0;
        for (std::uint32_t seed = first; seed <= last && !HasFailure(); ++seed) {
            SeededChoices choices(seed * 2654435761u + PELUNK_INT_BITS);
            const GeneratedCase c = generateCase(choices, Loops::Bounded);
            if (expectAlike(c.source, c.input, "seed " + std::to_string(seed))) ++completed;
        }
        // Most programs must run to their end, or the comparison says little.
        EXPECT_GT(completed, static_cast<int>(last - first + 1) / 3);
    }
};

// 3000 generated programs, in two halves so that each test stays well inside its time
// under the sanitizers.
TEST_F(Differential, GeneratedProgramsRunAlike) { generated(1, 1500); }
TEST_F(Differential, MoreGeneratedProgramsRunAlike) { generated(1501, 3000); }

// Every pair of edge integers through every operator, in every form an operand can take in
// machine code (variable, constant, stored result, loop counter), in one run per way.
TEST_F(Differential, IntegerEdgesRunAlike) {
    const char* const edges[] = {"0",        "1",         "-1",         "2",          "3",          "4097",
                                 "-4097",    "32767",     "-32768",     "46341",      "65536",      "8388609",
                                 "16777215", "16777216",  "16777217",   "-16777216",  "-16777217",  "16777219",
                                 "33554431", "-33554433", "1073741824", "2147483647", "-2147483648"};
    std::string in;
    for (const char* l : edges)
        for (const char* r : edges) in += std::string(l) + " " + r + "\n";
    const std::string src =
        "var a, b, c, i, k: integer; x: real;\n"
        "begin\n"
        "  for i := 1 to " +
        std::to_string(std::size(edges) * std::size(edges)) +
        " do begin\n"
        "    read(a, b);\n"
        "    writeln(a + b); writeln(a - b); writeln(b - a); writeln(a * b); writeln(-a); writeln(a / (b + 0.5));\n"
        "    writeln(a + 16777215); writeln(16777215 - a); writeln(a - 16777216); writeln(a * 3);\n"
        "    writeln(4097 * a); writeln(a * 0); writeln(a + (-16777215)); writeln((-1) - a);\n"
        "    writeln(a * (-2)); writeln(a + 32767); writeln(a * 46341);\n"
        "    c := a + b; writeln(c); c := a * b; writeln(c); c := a; writeln(c); x := a; writeln(x);\n"
        "    if a < b then write(1); if a = b then write(2); if a > b then write(3);\n"
        "    if a <= 16777216 then write(4); if 16777216 < a then write(5); if a = 16777217 then write(6);\n"
        "    if a >= -16777215 then write(7); if a + 0 <> b then write(8);\n"
        "    k := 0; for c := 1 to 2 do k := k + c * a; writeln(k);\n"
        "    k := 0; for c := 2 downto 1 do k := k - c * b; writeln(k); writeln(c)\n"
        "  end\n"
        "end.\n";
    EXPECT_TRUE(expectAlike(src, in, "edge integers"));
}

TEST_F(Differential, EdgeProgramsRunAlike) {
    constexpr int Cases = 1200;
    int completed = 0;
    int full = 0;  // programs that fill the store to its last slot
    for (std::uint32_t seed = 1; seed <= Cases && !HasFailure(); ++seed) {
        EdgeGen gen(seed * 3266489917u + PELUNK_INT_BITS);
        const std::string starts = gen.start();
        const std::string body = gen.body();
        const std::string in = gen.input();
        writeFile(source, edgeSource(starts, body, 0));
        const int used = slotsUsed(source);
        const int pad = used > 0 && used < CodeSize ? CodeSize - 1 - used : 0;
        const std::string src = edgeSource(starts, body, pad);
        if (pad > 0) {
            writeFile(source, src);
            if (slotsUsed(source) == CodeSize - 1) ++full;
        }
        if (expectAlike(src, in, "edge seed " + std::to_string(seed))) ++completed;
    }
    EXPECT_GT(completed, Cases / 4);
    EXPECT_GT(full, Cases / 2);
}

// The programs aimed at the analysis of native code, both widths.
TEST_F(Differential, FactProgramsRunAlike) { factPrograms(400, false, 2246822519u, "fact", 4); }

// Infinities that meet 0 at a join, then an operation of the two and comparisons, then a
// check that depends on them (ChainGen).
TEST_F(Differential, InfinityChainsRunAlike) {
    // 600 chains: the checks of the facts find a wrong one in the first few; more would only
    // slow the sanitized build.
    for (std::uint32_t seed = 1; seed <= 600 && !HasFailure(); ++seed) {
        ChainGen gen(seed * 2654435761u + PELUNK_INT_BITS);
        const std::string src = gen.source();
        expectAlike(src, gen.input(), "chain seed " + std::to_string(seed));
    }
}

// The same with integers read inside the loops and near the bounds native code compiles a
// second version for: every read beyond the bound must go on in the guarded version.
TEST_F(Differential, ReadBoundProgramsRunAlike) { factPrograms(300, true, 3266489917u, "read", 8); }

// Read integers just inside and just beyond the bounds native code assumes of them, where
// going on without the guards would round otherwise: one bound for the whole run, bounds
// read anew before each entry of a loop, a nested loop whose inner bound is read.
TEST_F(Differential, ReadBoundEdgesRunAlike) {
    bodiesAlike("var n, m, i, j, a, b: integer;\nbegin\na := 0; b := 0;\n",
                {
                    {"read(n); for i := 1 to 3 do a := n * 100 + i; writeln(a)",
                     {"131072", "131073", "200000", "-200000", "16777215", "2147483647", "abc"}},
                    {"read(n, m); for i := 1 to 3 do a := n * m + i; writeln(a)",
                     {"2048 2048", "4097 4099", "2049 8191", "-4097 4099", "255 257", "16385 3"}},
                    {"for i := 1 to 4 do begin read(n); for j := 1 to 3 do a := n * 50 + j; writeln(a) end",
                     {"1 2 400000 5", "400000 3 3 3", "335544 335545 3 2", "7 abc"}},
                    {"read(n, m); for i := 1 to n do begin for j := m - 2 to m do a := i * m + j; read(m) end; "
                     "writeln(a, ' ', m)",
                     {"3 5 7 9", "3 2049 4099 4097", "2 16777215 1", "4 100000 200000 300000 1"}},
                    {"read(n); a := n - 3; for i := a to n do b := i + 16777000; writeln(b)",
                     {"16777214", "16777215", "300", "-16777215"}},
                });
}

// Integers made just inside and just beyond 2^24 - 2, which the first version of native
// code keeps every integer it makes within: a sum, a product, a move, a loop's step and an
// inner bound that grows in the outer loop, each crossing it in a late pass, where the run
// must go on in the other version with what it holds in its registers.
TEST_F(Differential, MadeBoundEdgesRunAlike) {
    bodiesAlike(
        std::string("var n, m, i, j, a, b, c: integer;\nbegin\na := 0; b := 0; read(n);\n"),
        {
            {"a := 16777200; for i := 1 to n do a := a + 1; writeln(a)", {"13", "14", "15", "16", "17", "40"}},
            {"a := 4090; for i := 1 to n do begin b := a * (4090 + i); writeln(b) end", {"3", "6", "8"}},
            {"a := 16777000; for i := 1 to 3 do for j := 1 to n do begin b := a + i * j * 2; writeln(b, ' ', i, ' ', "
             "j) "
             "end",
             {"35", "36", "50"}},
            {"c := 2147483000; for i := 1 to 3 do begin b := c; c := c - n * i end; writeln(b, ' ', c)", {"1", "0"}},
            {"for i := 16777210 - n to 16777215 do a := a + i; writeln(a, ' ', i)", {"0", "3", "-5"}},
            {"m := 16777205 + n; for i := m downto m - 30 do b := i; writeln(b)", {"0", "5", "-40"}},
            {"m := 16777210; for i := 1 to n do begin m := m + 1; for j := m - 2 to m do a := a + 1; b := j end; "
             "writeln(a, ' ', b, ' ', m)",
             {"3", "4", "5"}},
        });
}

// Integer operations native code makes once before a loop, their operands unchanged in it,
// and integer variables it converts to single precision once: with the first version
// leaving for the second just after such an operation, in the middle of a pass; loops of no
// pass; operands changed between a loop's entries; conversions that round.
TEST_F(Differential, HoistedRunAlike) {
    bodiesAlike(
        std::string("var n, m, a, b, i, c: integer;\n    x: real;\nbegin\na := 0; c := 0;\n"),
        {
            {"read(n, m); for b := 0 to 9 do for i := 1 to 3 do begin a := a + m; c := b * n + a; writeln(c) end",
             {"131072 550000", "1000 560000", "5 7", "131072 -550000", "1048577 1"}},
            {"read(n, m); for b := 0 to 3 do begin for i := 1 to m do c := b * n + i; writeln(c) end",
             {"5 0", "5 2", "16777215 1", "-3 -1"}},
            {"read(n); for b := 1 to 3 do begin n := n + 16777000; for i := 1 to 3 do begin x := n / i; if n < x * i "
             "then writeln(x) else writeln(n - i) end end",
             {"3", "-16777000", "500", "2147483000"}},
            {"read(n); for b := 1 to 4 do begin n := n * 2; for i := 1 to 3 do begin c := n * b + i; writeln(c) end "
             "end",
             {"3", "1048576", "4194304", "-2097151"}},
        });
}

}  // namespace
