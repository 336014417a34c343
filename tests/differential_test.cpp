// The pre-decoded interpreter against the plain loop: generated programs (tests/
// program_generator.h, from a seeded source, every loop bounded) are translated and run both
// ways, each in a child process that does what main does, and must print the same bytes and
// end with the same status. The fast child also insists that the decoder accepts the
// translated code, so every case really runs through the pre-decoded form.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "tests/files.h"
#include "tests/program_generator.h"
#include "vm/vm.h"

namespace fs = std::filesystem;

namespace {

constexpr int Cases = 3000;
constexpr int NotDecoded = 91;  // the fast child's status when the decoder refused the code

struct Outcome {
    std::string output;
    int status;  // the exit status, or 128 + the signal that ended the child
};

[[noreturn]] void child(const fs::path& source, const fs::path& input, const fs::path& output, bool fast) {
    alarm(10);  // a run that never ends fails the case instead of the whole test
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) _exit(90);
    char program[] = "pelunk";
    std::string name = source.string();
    char* argv[] = {program, name.data(), nullptr};
    translate(2, argv);
    if (fast) {
        if (!FastDecodes()) _exit(NotDecoded);
        RunEngine = Engine::Fast;
        Run();
    } else {
        RunPlain();
    }
    DoneLexAn();
    std::exit(outputStatus(0));
}

Outcome run(const fs::path& source, const fs::path& input, const fs::path& output, bool fast) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) child(source, input, output, fast);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return Outcome{readFile(output), code};
}

TEST(Differential, GeneratedProgramsRunAlike) {
    const fs::path dir = fs::temp_directory_path() / ("pelunk-diff-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path source = dir / "case.pas";
    const fs::path input = dir / "case.in";
    int completed = 0;
    for (std::uint32_t seed = 1; seed <= Cases; ++seed) {
        SeededChoices choices(seed * 2654435761u + PELUNK_INT_BITS);
        const GeneratedCase c = generateCase(choices, Loops::Bounded);
        writeFile(source, c.source);
        writeFile(input, c.input);
        const Outcome plain = run(source, input, dir / "plain.out", false);
        const Outcome fast = run(source, input, dir / "fast.out", true);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + c.source + "\ninput: " + c.input);
        ASSERT_NE(fast.status, NotDecoded) << "the decoder refused translated code";
        ASSERT_EQ(fast.status, plain.status);
        ASSERT_EQ(fast.output, plain.output);
        if (plain.status == 0) ++completed;
    }
    fs::remove_all(dir);
    // Most programs must run to their end, or the comparison says little.
    EXPECT_GT(completed, Cases / 3);
}

}  // namespace
