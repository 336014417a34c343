// pelunk-check end to end, its report read back as JSON: pelunk agrees with itself at both
// widths and across its engines; each translator of tests/check/ (pelunk with one behaviour
// distorted) is caught in its topic and class, with a small shrunk program that still shows
// its fault, nothing it started left running and nothing outside its directory written.
// And the shrinker on its own, on predicates that need no process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "check/cases.h"
#include "check/compare.h"
#include "check/readings.h"
#include "check/shrink.h"
#include "tests/files.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string Bin = PELUNK_BIN;
const std::string Scripts = CHECK_SCRIPTS;
// The sanitizers' shadow memory is more than any limit on a run's memory allows.
#ifdef CHECK_SANITIZED
const std::string MemoryLimit = "--memory=0 ";
#else
const std::string MemoryLimit;
#endif

// The standard output of a shell command, and its exit status.
std::string captured(const std::string& command, int* status = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

struct Checked {
    int status = -1;
    json report;
};

// Runs pelunk-check with words (already quoted for the shell) and its scratch folders under
// a folder of its own, which must be empty again afterwards.
Checked check(const std::string& words) {
    const fs::path scratch = fs::temp_directory_path() / ("check_test." + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string command = "TMPDIR=" + scratch.string() + " " + PELUNK_CHECK + " --json " + MemoryLimit + words;
    Checked c;
    c.report = json::parse(captured(command, &c.status), nullptr, false);
    EXPECT_TRUE(fs::is_empty(scratch)) << "runs left behind in " << scratch;
    fs::remove_all(scratch);
    return c;
}

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
           (!text.empty() && text.back() != '\n' ? 1 : 0);
}

TEST(Check, PelunkAgreesWithItself) {
    struct Row {
        const char* options;
        const char* command;
    };
    const Row rows[] = {
        {"", "pelunk"},
        {"--bits=16", "pelunk16"},
        {"", "pelunk --engine=interp"},
        {"--bits=16", "pelunk16 --engine=interp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const Checked c = check(std::string(row.options) + " --count=40 --seed=11 -- " + Bin + "/" + row.command);
        ASSERT_FALSE(c.report.is_discarded());
        EXPECT_EQ(c.status, 0);
        EXPECT_TRUE(c.report["failures"].empty()) << c.report["failures"].dump(2);
        EXPECT_EQ(c.report["bits"], std::string(row.options).empty() ? 32 : 16);
        unsigned passed = 0;
        for (const json& t : c.report["topics"]) {
            EXPECT_EQ(t["failed"], 0) << t.dump();
            passed += t["passed"].get<unsigned>();
        }
        EXPECT_GT(passed, 150U);
    }
}

TEST(Check, WrongTranslatorsAreCaught) {
    const fs::path outside = fs::temp_directory_path() / ("check_outside." + std::to_string(getpid()));
    fs::create_directories(outside);
    const std::string marker = "300." + std::to_string(getpid());  // child_left's sleep
    struct Row {
        const char* script;
        std::string extra;    // after pelunk's path
        const char* options;  // of pelunk-check
        const char* topic;
        const char* kind;   // the class, or "" for no difference
        const char* shown;  // a text the shrunk program still holds
    };
    const Row rows[] = {
        {"line_off_by_one.sh", "", "--only=diagnostics", "diagnostics", "wrong diagnostic", ""},
        {"five_decimals.sh", "", "--only=expressions", "expressions", "wrong output", "write"},
        {"crash_on_downto.sh", "", "--only=for", "for", "crash", "downto"},
        {"endless_for.sh", "", "--only=for --timeout=0.3 --shrink-time=2", "for", "time-out", "for"},
        {"flood.sh", "", "--only=write", "write", "output flood", "writeln"},
        {"reads_more.sh", "", "--only=read", "read", "wrong output", "read"},
        {"child_left.sh", marker, "--only=write --sandbox=none", "write", "", ""},
        {"litters.sh", "", "--only=write --sandbox=none --jobs=1", "write", "", ""},
        {"write_outside.sh", outside.string(), "--only=write --sandbox=bwrap", "write", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        if (std::string(row.script) == "write_outside.sh" &&
            std::system("/usr/bin/bwrap --ro-bind / / true 2>/dev/null") != 0) {
            std::printf("bubblewrap does not run here: %s not checked\n", row.script);
            continue;
        }
        // The default budget of candidates, with time enough for it on a loaded machine.
        const Checked c = check("--shrink-time=60 " + std::string(row.options) + " --count=0 -- " + Scripts + "/" +
                                row.script + " " + Bin + "/pelunk " + row.extra);
        ASSERT_FALSE(c.report.is_discarded());
        if (std::string(row.kind).empty()) {
            EXPECT_EQ(c.status, 0);
            EXPECT_TRUE(c.report["failures"].empty()) << c.report["failures"].dump(2);
            continue;
        }
        EXPECT_EQ(c.status, 1);
        bool found = false;
        for (const json& f : c.report["failures"]) {
            if (f["topic"] != row.topic || f["class"] != row.kind) continue;
            found = true;
            const std::string source = f["source"];
            EXPECT_NE(source.find(row.shown), std::string::npos) << source;
            EXPECT_LE(lines(source), 3U) << source;
            EXPECT_NE(f["pelunk"], f["other"]);
        }
        EXPECT_TRUE(found) << c.report.dump(2);
    }
    // The process the child_left translator started in a session of its own was killed.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string line = readFile(entry.path() / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        EXPECT_EQ(line.find("sleep " + marker), std::string::npos) << "process " << entry.path() << " still runs";
    }
    EXPECT_FALSE(fs::exists(outside / "escaped"));
    fs::remove_all(outside);
}

// Busy loops on every core while it lives, for a check on a loaded machine.
struct Load {
    std::vector<pid_t> loops;
    Load() {
        for (unsigned n = 0; n < std::max(1U, std::thread::hardware_concurrency()); ++n) {
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid > 0) loops.push_back(pid);
        }
    }
    ~Load() {
        for (const pid_t pid : loops) kill(pid, SIGKILL);
        for (const pid_t pid : loops) waitpid(pid, nullptr, 0);
    }
};

// A run's time limit follows from the case, not from a clock: a slow but right translator
// passes alike with one run at a time and with eight, on a loaded machine; one that never
// ends is still ended, a time-out with its limit said.
TEST(Check, TimeLimitsFollowTheCase) {
    {
        const Load load;
        const std::string words =
            " --only=generated,faulty --count=2 --seed=4 -- " + Scripts + "/slow_but_right.sh " + Bin + "/pelunk";
        const Checked one = check("--jobs=1" + words);
        const Checked eight = check("--jobs=8" + words);
        ASSERT_FALSE(one.report.is_discarded());
        EXPECT_EQ(one.status, 0) << one.report["failures"].dump(2);
        EXPECT_EQ(eight.status, 0) << eight.report["failures"].dump(2);
        EXPECT_EQ(one.report["topics"], eight.report["topics"]);
    }
    const Checked endless = check("--case=corpus/for/for/directions.pas --only=for --count=0 --shrink-time=0 -- " +
                                  Scripts + "/endless_for.sh " + Bin + "/pelunk");
    EXPECT_EQ(endless.status, 1);
    ASSERT_EQ(endless.report["failures"].size(), 1U) << endless.report.dump(2);
    EXPECT_EQ(endless.report["failures"][0]["class"], "time-out");
    EXPECT_EQ(endless.report["failures"][0]["detail"], "still running after its time limit of 10 s");
    // Ended by its limit on processor time (several threads reach it first): a time-out too.
    RunResult ref;
    ref.status = 0;
    RunResult other;
    other.signal = SIGXCPU;
    Limits limits;
    limits.seconds = 10;
    const Verdict v = compare(ref, other, limits);
    EXPECT_EQ(v.kind, Class::TimeOut);
    EXPECT_EQ(v.detail, "ended by its limit of 12 s of processor time");
}

TEST(Check, UsageErrorsAndRefusedFiles) {
    const fs::path dir = fs::temp_directory_path() / ("check_files." + std::to_string(getpid()));
    fs::create_directories(dir);
    writeFile(dir / "notes.html", "my notes\n");
    const std::string self = Bin + "/pelunk";
    for (const std::string& words :
         {std::string(""), std::string("--bogus -- ") + self, std::string("--only=nothing -- ") + self,
          std::string("--count=x -- ") + self, "--report=" + (dir / "notes.html").string() + " --count=1 -- " + self}) {
        SCOPED_TRACE(words);
        EXPECT_EQ(check(words).status, 2);
    }
    EXPECT_EQ(readFile(dir / "notes.html"), "my notes\n");
    // Help and version that cannot be written end as the report that cannot be: status 2
    // and the line that says so, never status 0; the help names "--", which ends the options.
    int status = -1;
    EXPECT_NE(captured(std::string(PELUNK_CHECK) + " --help", &status).find("\n      --   "), std::string::npos);
    EXPECT_EQ(status, 0);
    for (const char* word : {"--help", "--version"}) {
        for (const char* into : {"> /dev/full", ">&-"}) {
            SCOPED_TRACE(std::string(word) + " " + into);
            EXPECT_EQ(captured(std::string(PELUNK_CHECK) + " " + word + " 2>&1 " + into, &status),
                      "pelunk-check: cannot write the standard output\n");
            EXPECT_EQ(status, 2);
        }
    }
    // Its own report it replaces; a folder it cannot write into is an error.
    const std::string page = (dir / "report.html").string();
    EXPECT_EQ(check("--report=" + page + " --only=if --count=0 -- " + self).status, 0);
    EXPECT_EQ(check("--report=" + page + " --only=if --count=0 -- " + self).status, 0);
    EXPECT_NE(readFile(page).find("<!DOCTYPE html>"), std::string::npos);
    EXPECT_EQ(check("--junit=/proc/nowhere.xml --only=if --count=0 -- " + self).status, 2);
    // A report into a folder that does not exist is refused before any case runs.
    const fs::path nowhere = dir / "no-such-folder" / "report.html";
    EXPECT_EQ(check("--report=" + nowhere.string() + " --only=if --count=0 -- " + self).status, 2);
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    // A class's table beside its page is refused alike, before the page is written.
    writeFile(dir / "class.txt", "ada " + self + "\n");
    writeFile(dir / "grades.csv", "my grades\n");
    EXPECT_EQ(check("--class=" + (dir / "class.txt").string() + " --report=" + (dir / "grades.html").string() +
                    " --only=if --count=0")
                  .status,
              2);
    EXPECT_EQ(readFile(dir / "grades.csv"), "my grades\n");
    EXPECT_FALSE(fs::exists(dir / "grades.html"));
    fs::remove_all(dir);
}

// A class: one report per submission, and the table of names by topics beside the page.
TEST(Check, AClassAtAGlance) {
    const fs::path dir = fs::temp_directory_path() / ("check_class." + std::to_string(getpid()));
    fs::create_directories(dir);
    writeFile(dir / "class.txt",
              "# name command\nada " + Bin + "/pelunk\n\nbob " + Scripts + "/five_decimals.sh " + Bin + "/pelunk\n");
    const Checked c = check("--class=" + (dir / "class.txt").string() + " --report=" + (dir / "class.html").string() +
                            " --only=expressions --count=0 --jobs=4");
    EXPECT_EQ(c.status, 1);
    ASSERT_EQ(c.report["submissions"].size(), 2U);
    EXPECT_EQ(c.report["submissions"][0]["name"], "ada");
    EXPECT_TRUE(c.report["submissions"][0]["failures"].empty());
    EXPECT_EQ(c.report["submissions"][1]["name"], "bob");
    EXPECT_FALSE(c.report["submissions"][1]["failures"].empty());
    const std::string page = readFile(dir / "class.html");
    EXPECT_NE(page.find("<a href=\"#s1\">bob</a>"), std::string::npos);
    EXPECT_NE(page.find("id=\"s1\""), std::string::npos);
    const std::string csv = readFile(dir / "class.csv");
    EXPECT_NE(csv.find("expressions decided"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n\"ada\","), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n\"bob\","), std::string::npos) << csv;
    fs::remove_all(dir);
}

// A translator that differs only where pelunk decided (CR LF line ends) is reported apart, and
// fails only with --strict.
TEST(Check, WherePelunkDecidedIsApart) {
    const fs::path corpus = fs::temp_directory_path() / ("check_corpus." + std::to_string(getpid()));
    fs::create_directories(corpus / "scanner");
    fs::create_directories(corpus / "write");
    writeFile(corpus / "scanner" / "crlf.pas", "var a: integer;\r\nbegin\r\n  writeln(a)\r\nend.\r\n");
    writeFile(corpus / "write" / "plain.pas", "begin\n  writeln(1)\nend.\n");
    const std::string words =
        "--corpus=" + corpus.string() + " --count=0 -- " + Scripts + "/crlf_unexpected.sh " + Bin + "/pelunk";
    const Checked lenient = check(words);
    EXPECT_EQ(lenient.status, 0);
    ASSERT_EQ(lenient.report["failures"].size(), 1U);
    EXPECT_EQ(lenient.report["failures"][0]["decision"].get<std::string>().rfind("CR LF line ends, read as", 0), 0U);
    EXPECT_EQ(lenient.report["failures"][0]["counted"], false);
    EXPECT_EQ(lenient.report["topics"][0]["decided"], 1);
    EXPECT_EQ(lenient.report["topics"][0]["failed"], 0);
    const Checked strict = check("--strict --junit=" + (corpus / "strict.xml").string() + " " + words);
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.report["topics"][0]["failed"], 1);
    EXPECT_NE(readFile(corpus / "strict.xml").find("<failure"), std::string::npos);
    // JUnit: a decided difference is skipped, not failed.
    EXPECT_EQ(check("--junit=" + (corpus / "lenient.xml").string() + " " + words).status, 0);
    const std::string junit = readFile(corpus / "lenient.xml");
    EXPECT_NE(junit.find("<skipped"), std::string::npos) << junit;
    EXPECT_EQ(junit.find("<failure"), std::string::npos) << junit;
    fs::remove_all(corpus);
}

// A case that differs when its source holds every one of the words.
StillDiffers holding(std::vector<std::string> words, std::set<std::string>* said = nullptr) {
    return [words, said](const Case& c) {
        for (const std::string& w : words)
            if (c.source.find(w) == std::string::npos) return false;
        if (said) said->insert(c.source);
        return true;
    };
}

TEST(Shrinker, PlantedDifferenceShrinksToAFewLines) {
    unsigned planted = 0;
    for (unsigned n = 0; n < 40; ++n) {
        const Case c = generatedCase(5, n);
        if (c.source.find("downto") == std::string::npos || c.source.find("writeln") == std::string::npos) continue;
        SCOPED_TRACE(c.source);
        ++planted;
        Budget budget;  // the default: counted in candidates
        std::set<std::string> said;
        const Case small = shrinkCase(c, holding({"downto", "writeln"}, &said), budget);
        EXPECT_TRUE(small.source == c.source || said.count(small.source)) << small.source;
        EXPECT_LE(lines(small.source), 2U) << small.source;
        EXPECT_LE(small.source.size(), 20U) << small.source;
    }
    EXPECT_GT(planted, 3U);
}

TEST(Shrinker, ReportsOnlyCandidatesThatDiffer) {
    // A difference that comes and goes: what is kept is always one that was seen to differ.
    for (unsigned n = 0; n < 20; ++n) {
        const Case c = generatedCase(9, n);
        std::mt19937 random(n);
        std::set<std::string> said;
        const StillDiffers flaky = [&](const Case& candidate) {
            if (random() % 3 != 0) return false;
            said.insert(candidate.source + '\0' + candidate.input);
            return true;
        };
        Budget budget{std::chrono::steady_clock::now() + std::chrono::seconds(5), 100000};
        const Case small = shrinkCase(c, flaky, budget);
        const bool same = small.source == c.source && small.input == c.input;
        EXPECT_TRUE(same || said.count(small.source + '\0' + small.input));
    }
}

}  // namespace

namespace {

// Translators with one planted fault each, on a small corpus of their own: the class each
// gets, and whether it fails with the default options. The verdict is the same with one job
// and no shrinking as with the defaults.
TEST(Check, PlantedFaultsGetTheirClass) {
    const fs::path corpus = fs::temp_directory_path() / ("check_planted." + std::to_string(getpid()));
    fs::remove_all(corpus);
    for (const char* topic : {"scanner", "declarations", "expressions", "runtime", "limits"})
        fs::create_directories(corpus / topic);
    writeFile(corpus / "scanner" / "empty.pas", "");
    writeFile(corpus / "scanner" / "crlf.pas", "var a: integer;\r\nbegin\r\n  writeln(a)\r\nend.\r\n");
    writeFile(corpus / "declarations" / "twice.pas", "var a, a: integer;\nbegin\nend.\n");
    // 70000 relies on a decision at 16 bits; the sum after it does not.
    writeFile(corpus / "expressions" / "wrap.pas",
              "var a: integer;\nbegin\nwriteln(70000);\na := 32767 + 1;\nwriteln(a)\nend.\n");
    writeFile(corpus / "runtime" / "after_output.pas", "var a: integer;\nbegin\nwrite(1);\na := 1 / 0\nend.\n");
    writeFile(corpus / "runtime" / "infinity.pas",
              "var x: real;\nbegin\nwriteln(1);\nx := 1.0e38 * 1.0e38;\nwriteln(x)\nend.\n");
    writeFile(corpus / "limits" / "deep.pas",
              "begin\nwriteln(" + std::string(4001, '(') + "1" + std::string(4001, ')') + ")\nend.\n");
    struct Row {
        const char* script;
        const char* options;
        const char* topic;
        const char* kind;  // the class of its difference
        int status;        // with the default options
    };
    const Row rows[] = {
        {"saturates16.sh", "--bits=16", "expressions", "wrong output", 1},
        {"name_message.sh", "", "declarations", "wrong diagnostic", 1},
        {"empty_message.sh", "", "scanner", "wrong diagnostic", 1},
        {"no_empty_line.sh", "", "declarations", "wrong diagnostic", 1},
        {"output_before_diagnostic.sh", "", "runtime", "wrong output", 1},
        {"crlf_unexpected.sh", "", "scanner", "wrong output", 0},
        {"stops_at_infinity.sh", "", "runtime", "wrong output", 0},
        {"deep_nesting_crashes.sh", "", "limits", "crash", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        const std::string pelunk = Bin + (std::string(row.options).empty() ? "/pelunk" : "/pelunk16");
        const std::string words = std::string(row.options) + " --corpus=" + corpus.string() + " --count=0 -- " +
                                  Scripts + "/" + row.script + " " + pelunk;
        const Checked c = check(words);
        ASSERT_FALSE(c.report.is_discarded());
        EXPECT_EQ(c.status, row.status);
        bool found = false;
        for (const json& f : c.report["failures"]) {
            found = found || (f["topic"] == row.topic && f["class"] == row.kind);
            EXPECT_EQ(f["counted"], row.status == 1) << f.dump(2);
        }
        EXPECT_TRUE(found) << c.report.dump(2);
        const Checked quick = check("--jobs=1 --shrink-time=0 " + words);
        EXPECT_EQ(quick.status, c.status);
        EXPECT_EQ(quick.report["topics"], c.report["topics"]);
        if (row.status == 0) {
            EXPECT_EQ(check("--strict " + words).status, 1);
        }
    }
    // Generated programs too: the same counts whatever the jobs and the shrinking.
    const std::string generated =
        "--only=generated,faulty --count=40 --seed=5 -- " + Scripts + "/five_decimals.sh " + Bin + "/pelunk";
    const Checked byDefault = check(generated);
    const Checked quick = check("--jobs=1 --shrink-time=0 " + generated);
    EXPECT_EQ(byDefault.status, 1);
    EXPECT_EQ(quick.status, 1);
    EXPECT_EQ(quick.report["topics"], byDefault.report["topics"]);
    fs::remove_all(corpus);
}

// A command that cannot start is a usage error before any case runs; in a class, its row
// says so and the others are graded.
TEST(Check, CommandThatCannotStart) {
    const fs::path dir = fs::temp_directory_path() / ("check_start." + std::to_string(getpid()));
    fs::create_directories(dir / "folder");
    writeFile(dir / "plain.txt", "not a program\n");
    // Executable, but the kernel runs neither: no #! line, or one whose interpreter is missing.
    writeFile(dir / "text", "not a program\n");
    writeFile(dir / "script", "#!" + (dir / "no-shell").string() + "\necho 1\n");
    for (const char* name : {"text", "script"}) fs::permissions(dir / name, fs::perms::owner_all);
    for (const std::string& command :
         {(dir / "missing").string(), (dir / "folder").string(), (dir / "plain.txt").string(), std::string("nowhere-x"),
          (dir / "text").string(), (dir / "script").string()}) {
        SCOPED_TRACE(command);
        int status = 0;
        const std::string out =
            captured(std::string(PELUNK_CHECK) + " --only=if --count=0 -- " + command + " 2>&1", &status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find(command), std::string::npos) << out;
    }
    writeFile(dir / "class.txt", "ada " + Bin + "/pelunk\nbob " + (dir / "missing").string() + "\ncyd\n");
    const Checked c = check("--class=" + (dir / "class.txt").string() +
                            " --only=if --count=0 --junit=" + (dir / "class.xml").string());
    EXPECT_NE(readFile(dir / "class.xml").find("could not be started"), std::string::npos);
    EXPECT_EQ(c.status, 1);
    ASSERT_EQ(c.report["submissions"].size(), 3U);
    EXPECT_TRUE(c.report["submissions"][0]["not_started"].is_null());
    EXPECT_EQ(c.report["submissions"][2]["not_started"], "no command after the name");
    EXPECT_TRUE(c.report["submissions"][0]["failures"].empty());
    EXPECT_GT(c.report["submissions"][0]["topics"][0]["passed"], 0);
    EXPECT_NE(c.report["submissions"][1]["not_started"].get<std::string>().find("missing"), std::string::npos);

    // A program name found in PATH outside the system's folders (a shim that needs a home
    // directory, say): under bubblewrap the run's own program of that name is taken, without
    // it the one of PATH.
    const fs::path shim = dir / "shims" / "bash";
    fs::create_directories(shim.parent_path());
    writeFile(shim, "#!/bin/sh\nexit 9\n");
    fs::permissions(shim, fs::perms::owner_all);
    const std::string shimmed = "PATH=" + shim.parent_path().string() + ":$PATH " + PELUNK_CHECK + " --json " +
                                MemoryLimit + "--only=if --count=0 --shrink-time=0 ";
    const std::string translator = " -- bash " + Scripts + "/crlf_unexpected.sh " + Bin + "/pelunk";
    const json none = json::parse(captured(shimmed + "--sandbox=none" + translator), nullptr, false);
    ASSERT_FALSE(none.is_discarded());
    EXPECT_EQ(none["command"].get<std::string>().rfind(shim.string(), 0), 0U) << none["command"];
    if (std::system("/usr/bin/bwrap --ro-bind / / true 2>/dev/null") == 0) {
        const json bwrap = json::parse(captured(shimmed + "--sandbox=bwrap" + translator), nullptr, false);
        ASSERT_FALSE(bwrap.is_discarded());
        EXPECT_NE(bwrap["command"].get<std::string>().rfind(shim.string(), 0), 0U) << bwrap["command"];
        EXPECT_TRUE(bwrap["failures"].empty()) << bwrap["failures"].dump(2);
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

std::string runOutput(const std::string& pelunk, const fs::path& source, const fs::path& input) {
    return captured(pelunk + " '" + source.string() + "' < " +
                    (fs::exists(input) ? "'" + input.string() + "'" : "/dev/null"));
}

// Whether a line of the text ends with the message, alone or with its line number.
bool printsMessage(const std::string& text, const std::string& message) {
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.rfind(message);
        if (at == std::string::npos) continue;
        const std::string rest = line.substr(at + message.size());
        if (rest.empty() || (rest.rfind(" (radek ", 0) == 0 && rest.back() == ')')) return true;
    }
    return false;
}

// The table of messages pelunk-check recognises diagnostics by is every message of the
// sources, and each is printed by a case of the corpus at either width, but the three no
// case run as "COMMAND prog.pas" can reach. Every form a value is printed in is printed too.
TEST(Corpus, ReachesEveryMessageAndValueForm) {
    const fs::path root = fs::path(Scripts) / "../..";
    std::set<std::string> inSources;
    // chyba("..."), Chyba(id, "...") and the translator's expect(condition, "...").
    const std::regex call(R"re((?:chyba\(|Chyba\([^,"()]*,\s*|expect\([^"]*,\s*)"([^"]*)")re");
    for (const char* dir : {"lexer", "translator", "vm", "driver", "report", "symbols", "code", "base", "recorders"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            const std::string text = readFile(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
                if (!(*it)[1].str().empty()) inSources.insert((*it)[1].str());
        }
    }
    const std::set<std::string> table(pelunkMessages().begin(), pelunkMessages().end());
    EXPECT_EQ(table, inSources);

    std::map<int, std::string> outputs;  // of every case, by width
    const fs::path corpus = Bin + "/share/pelunk-check/corpus";
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".pas") continue;
        fs::path input = entry.path();
        input.replace_extension(".in");
        outputs[32] += runOutput(Bin + "/pelunk", entry.path(), input);
        outputs[16] += runOutput(Bin + "/pelunk16", entry.path(), input);
    }
    const std::set<std::string> unreachable = {"Chyba pri otevirani souboru", "Chybny kod",
                                               "Zadej jako parametr nazev souboru. (implicitne test.pas)"};
    for (const std::string& m : pelunkMessages()) {
        if (!unreachable.count(m)) {
            EXPECT_TRUE(printsMessage(outputs[32], m) || printsMessage(outputs[16], m)) << m;
        }
    }
    const std::map<int, std::vector<std::string>> forms = {
        {32,
         {"2147483647", "-2147483648", "32767", "-32768", "0", "-0.000000", "0.000000", "inf", "-inf", "nan", "-nan",
          "99999996802856924650656260769173209088.000000", "-2.500000", "0.100000"}},
        {16, {"32767", "-32768", "-0.000000", "inf", "nan"}}};
    for (const auto& [bits, all] : forms)
        for (const std::string& form : all) {
            const std::regex whole("(^|[ \\n])" + std::regex_replace(form, std::regex("[.]"), "\\.") + "(\\n|$| )");
            EXPECT_TRUE(std::regex_search(outputs[bits], whole)) << bits << "-bit: " << form;
        }
}

}  // namespace

namespace {

// A report of one fault in a long output shows the lines around it, the spot marked, and a
// difference that cannot be seen in words; it stays small.
TEST(Check, ReportsShowTheDifference) {
    const fs::path corpus = fs::temp_directory_path() / ("check_report." + std::to_string(getpid()));
    fs::remove_all(corpus);
    fs::create_directories(corpus / "write");
    writeFile(corpus / "write" / "long.pas", "var i: integer;\nbegin\nfor i := 1 to 30000 do writeln(i)\nend.\n");
    const std::string page = (corpus / "one.html").string();
    int status = 0;
    const std::string text = captured(std::string(PELUNK_CHECK) + " " + MemoryLimit + "--corpus=" + corpus.string() +
                                          " --count=0 --shrink-time=0 --report=" + page + " -- " + Scripts +
                                          "/cr_on_line_40.sh " + Bin + "/pelunk",
                                      &status);
    EXPECT_EQ(status, 1);
    EXPECT_LT(text.size(), 100000U);
    // Unshrunk (what shrinking reaches within its time depends on the machine's load).
    EXPECT_NE(text.find("line 40: the same text '40', but the other has a carriage return (\u240d)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("| 40\u240d\n"), std::string::npos) << text;
    EXPECT_NE(text.find("more lines"), std::string::npos) << text;
    const std::string html = readFile(page);
    EXPECT_LT(html.size(), 100000U);
    EXPECT_NE(html.find("<mark>\u240d</mark>"), std::string::npos) << html;
    EXPECT_NE(html.find("writeln(i)"), std::string::npos) << html;
    EXPECT_EQ(html.find("The class"), std::string::npos);

    const Checked end = check("--corpus=" + corpus.string() + " --count=0 --shrink-time=0 -- " + Scripts +
                              "/no_last_line_end.sh " + Bin + "/pelunk");
    ASSERT_EQ(end.report["failures"].size(), 1U);
    EXPECT_EQ(end.report["failures"][0]["detail"],
              "line 30000: the same text '30000', but pelunk ends it with a line end (\u23ce) and the other does not");

    // One line of 139 kB, differing at its end: shown around the difference, cut before it.
    fs::remove_all(corpus);
    fs::create_directories(corpus / "write");
    const std::string comment = "{" + std::string(300, 'c') + "}";  // the program is shown whole
    writeFile(corpus / "write" / "line.pas",
              "var i: integer;\nbegin\nfor i := 1 to 30000 do write(i);\nwriteln(2.5, 1)\nend.\n" + comment + "\n");
    const std::string line = captured(std::string(PELUNK_CHECK) + " " + MemoryLimit + "--corpus=" + corpus.string() +
                                          " --count=0 --shrink-time=0 --report=" + page + " -- " + Scripts +
                                          "/five_decimals.sh " + Bin + "/pelunk",
                                      &status);
    EXPECT_EQ(status, 1);
    EXPECT_LT(line.size(), 10000U) << line.substr(0, 2000);
    EXPECT_LT(readFile(page).size(), 10000U);
    EXPECT_NE(line.find("line 1: expected '\u2026"), std::string::npos) << line.substr(0, 2000);
    EXPECT_NE(line.find("29999300002.5000001\n"), std::string::npos) << line.substr(0, 2000);
    EXPECT_NE(line.find("| " + comment + "\n"), std::string::npos) << line.substr(0, 2000);
    EXPECT_NE(readFile(page).find("29999300002.50000<mark>0</mark>1"), std::string::npos) << readFile(page);
    fs::remove_all(corpus);
}

}  // namespace

namespace {

unsigned casesOf(const json& report, const std::string& topic) {
    for (const json& t : report["topics"])
        if (t["topic"] == topic)
            return t["passed"].get<unsigned>() + t["failed"].get<unsigned>() + t["decided"].get<unsigned>();
    return 0;
}

// Each option's documented default, and its effect.
TEST(Check, OptionsDoWhatTheySay) {
    const std::string self = " -- " + Bin + "/pelunk";
    const Checked plain = check("--only=if" + self);
    ASSERT_FALSE(plain.report.is_discarded());
    const json& settings = plain.report["settings"];
    EXPECT_EQ(settings["count"], 100);
    EXPECT_EQ(settings["timeout"], 0);  // by the case's steps
    EXPECT_EQ(settings["max-output"], 1048576);
    EXPECT_EQ(settings["shrink-time"], 5);
    EXPECT_EQ(settings["shrink-runs"], 1000);
    EXPECT_EQ(settings["jobs"], std::max(1U, std::thread::hardware_concurrency()));
    ASSERT_EQ(plain.report["topics"].size(), 1U);
    EXPECT_EQ(plain.report["topics"][0]["topic"], "if");

    const Checked counted = check("--only=generated,faulty --count=7 --seed=3" + self);
    EXPECT_EQ(casesOf(counted.report, "generated"), 7U);
    EXPECT_EQ(casesOf(counted.report, "faulty"), 7U);
    // With --skip-decided only those relying on a decision are left out: at 16 bits, where
    // no arithmetic of a generated program relies on one, none is.
    const Checked skipping =
        check("--bits=16 --skip-decided --only=generated --count=20 --seed=3 -- " + Bin + "/pelunk16");
    EXPECT_GT(casesOf(skipping.report, "generated"), 10U);
    const Checked one = check("--case=generated/4 --count=5 --seed=3" + self);
    EXPECT_EQ(casesOf(one.report, "generated"), 1U);

    // The shrinking budget: at most --shrink-runs candidates; none with --shrink-time=0.
    const std::string faulty =
        " --only=generated --count=3 --seed=8 -- " + Scripts + "/five_decimals.sh " + Bin + "/pelunk";
    for (const auto& [options, most] :
         {std::pair{std::string("--shrink-runs=7"), 7U}, std::pair{std::string("--shrink-time=0"), 0U}}) {
        SCOPED_TRACE(options);
        const Checked c = check(options + faulty);
        ASSERT_FALSE(c.report["failures"].empty());
        for (const json& f : c.report["failures"]) {
            EXPECT_LE(f["shrink_runs"].get<unsigned>(), most);
            if (most == 0) {
                EXPECT_EQ(f["lines"], f["lines_before"]);
            }
        }
    }

    const fs::path saved = fs::temp_directory_path() / ("check_saved." + std::to_string(getpid()));
    fs::remove_all(saved);
    EXPECT_EQ(check("--only=generated --count=4 --seed=2 --save-cases=" + saved.string()).status, 0);
    EXPECT_EQ(readFile(saved / "000003.pas"), generatedCase(2, 3).source);
    EXPECT_EQ(readFile(saved / "000003.in"), generatedCase(2, 3).input);
    EXPECT_FALSE(fs::exists(saved / "000004.pas"));
    EXPECT_EQ(check("--only=generated --count=4 --seed=2 --save-cases=" + saved.string()).status, 2);  // it exists
    fs::remove_all(saved);
}

}  // namespace

namespace {

std::vector<std::string> solidTokens(const std::string& source) {
    std::vector<std::string> solid;
    for (const std::string& t : splitTokens(source))
        if (!t.empty() && !std::isspace(static_cast<unsigned char>(t[0]))) solid.push_back(t);
    return solid;
}

// The generated programs are programs of the grammar, mostly valid, relying on no decision
// in reading their literals, and varied; the symbols of two characters stay whole.
TEST(Generator, ValidVariedAndWithinTheWidth) {
    EXPECT_EQ(splitTokens("a<=b:=c<>d>=e"),
              (std::vector<std::string>{"a", "<=", "b", ":=", "c", "<>", "d", ">=", "e"}));
    const fs::path dir = fs::temp_directory_path() / ("check_generated." + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        const std::string pelunk = Bin + (bits == 16 ? "/pelunk16" : "/pelunk");
        std::set<std::string> sources;
        std::map<std::string, unsigned> seen;
        unsigned valid = 0;
        const unsigned count = 150;
        for (unsigned n = 0; n < count; ++n) {
            const Case c = generatedCase(7, n, bits);
            sources.insert(c.source);
            unsigned begins = 0;
            unsigned ends = 0;
            for (std::string t : solidTokens(c.source)) {
                for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                begins += t == "begin";
                ends += t == "end";
                for (const char* word :
                     {"for", "downto", "if", "else", "read", "readln", "write", "writeln", "real", "/", "*", "-"})
                    if (t == word) ++seen[word];
            }
            EXPECT_EQ(begins, ends) << c.source;
            writeFile(dir / "prog.pas", c.source);
            writeFile(dir / "prog.in", c.input);
            int status = 0;
            const std::string events = captured(pelunk + " --events=- --max-events=0 " + (dir / "prog.pas").string() +
                                                    " < " + (dir / "prog.in").string() + " 2>&1 >/dev/null",
                                                &status);
            EXPECT_EQ(events.find("\"literal-wrap\""), std::string::npos) << c.source;
            valid += status == 0;
        }
        EXPECT_EQ(sources.size(), count);
        EXPECT_GT(valid, count / 2);
        for (const char* word :
             {"for", "downto", "if", "else", "read", "readln", "write", "writeln", "real", "/", "*", "-"})
            EXPECT_GT(seen[word], 5U) << word;
    }
    fs::remove_all(dir);
}

// A faulty program is a generated one with one token removed, doubled, swapped with the
// next or replaced, any token but the last one.
TEST(Generator, FaultyProgramsChangeOneToken) {
    std::map<std::string, unsigned> kinds;
    unsigned secondToLast = 0;
    for (unsigned n = 0; n < 3000; ++n) {
        // A faulty program of a seed is made from the generated one of the seed ^ 0x5bd1e995.
        const std::vector<std::string> was = solidTokens(generatedCase(7 ^ 0x5bd1e995U, n).source);
        const std::vector<std::string> now = solidTokens(faultyCase(7, n).source);
        std::size_t at = 0;
        while (at < was.size() && at < now.size() && was[at] == now[at]) ++at;
        auto tail = [](const std::vector<std::string>& v, std::size_t from) {
            return std::vector<std::string>(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())), v.end());
        };
        std::string kind = "other";
        std::size_t changed = at;  // the token changed
        if (was == now) {
            kind = "none";
        } else if (now.size() + 1 == was.size() && tail(was, at + 1) == tail(now, at)) {
            kind = "removed";
        } else if (now.size() == was.size() + 1 && at > 0 && now[at] == now[at - 1] &&
                   tail(was, at) == tail(now, at + 1)) {
            kind = "doubled";
            changed = at - 1;
        } else if (now.size() == was.size() && at + 1 < was.size() && now[at] == was[at + 1] &&
                   now[at + 1] == was[at] && tail(was, at + 2) == tail(now, at + 2)) {
            kind = "swapped";
        } else if (now.size() == was.size() && tail(was, at + 1) == tail(now, at + 1)) {
            kind = "replaced";
        }
        ++kinds[kind];
        if (kind == "none" || kind == "other") continue;
        EXPECT_LT(changed + 1, was.size()) << "the last token changed";
        secondToLast += changed + 2 == was.size();
    }
    for (const char* kind : {"removed", "doubled", "swapped", "replaced"}) EXPECT_GT(kinds[kind], 300U) << kind;
    EXPECT_GT(secondToLast, 0U);
}

}  // namespace

namespace {

// The budget is counted in candidates: each one run is counted once, and no more are run.
TEST(Shrinker, BudgetCountsEveryCandidate) {
    for (const unsigned most : {1U, 5U, 40U}) {
        unsigned calls = 0;
        // Every third candidate fails too, so that the budget runs out before the shrinking ends.
        const StillDiffers counting = [&](const Case& c) {
            ++calls;
            return calls % 3 != 0 && c.source.find("writeln") != std::string::npos;
        };
        Budget budget;
        budget.most = most;
        shrinkCase(generatedCase(3, 1), counting, budget);
        EXPECT_EQ(calls, budget.tries);
        EXPECT_EQ(budget.tries, most);
    }
}

}  // namespace

namespace {

// The other readings that are changes of the source, each as it reads the source.
TEST(Readings, SourceChanges) {
    const std::string longText(300, 's');
    const std::string longName(2100, 'n');
    struct Row {
        const char* kind;
        int bits;
        std::string source;
        std::vector<std::string> readings;  // the sources, in order
    };
    const Row rows[] = {
        {"crlf", 32, "begin\r\nend.\r\n", {"begin\r \nend.\r \n"}},
        {"long-string",
         32,
         "writeln('" + longText + "', 'ok')",
         {"writeln('" + longText.substr(0, 254) + "', 'ok')", "writeln('" + longText.substr(0, 254) + ", 'ok')"}},
        {"long-identifier",
         32,
         "var " + longName + ": integer;",
         {"var " + longName.substr(0, 2047) + ": integer;",
          "var " + longName.substr(0, 2047) + "!" + longName.substr(2048) + ": integer;"}},
        {"literal-wrap",
         16,
         "a := 70000 + 5; x := 99999.5e70000",
         {"a := 32767 + 5; x := 32767.5e32767", "a := 70000 + 5; x := 99999.5e70000", "a := ! + 5; x := !"}},
        {"literal-wrap", 32, "x := 99999999999.25", {"x := 2147483647.25", "x := 9.999999999925e10", "x := !"}},
        {"nesting-limit",
         32,
         "begin writeln(((1)) + (2)); begin begin a := 1 end end end.",
         {"begin writeln((1) + (2)); begin  a := 1  end end."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        std::vector<std::string> got;
        for (const Rewrite& r : rewrites(row.kind, row.source, row.bits)) got.push_back(r.source);
        // A reading that changes nothing is left out.
        std::vector<std::string> want;
        for (const std::string& w : row.readings)
            if (w != row.source) want.push_back(w);
        EXPECT_EQ(got, want);
    }
}

}  // namespace

namespace {

// Which reading explains a result: each decision alone, then several together; a result no
// reading gives is explained by none. pelunk is played here by a run that prints its source.
TEST(Readings, ExplainOnlyWhatAReadingGives) {
    const std::string longText(300, 's');
    Case c;
    c.source = "writeln('" + longText + "'); writeln(70000)";
    RunResult watched;
    watched.err =
        "{\"ev\":\"decision\",\"kind\":\"long-string\",\"phase\":\"translate\"}\n"
        "{\"ev\":\"decision\",\"kind\":\"literal-wrap\",\"phase\":\"translate\"}\n";
    const RunPelunk echo = [](const Case& run, bool, const std::string&) {
        RunResult r;
        r.out = run.source;
        r.status = 0;
        return r;
    };
    auto explained = [&](const std::string& out) {
        RunResult other;
        other.out = out;
        other.status = 0;
        return explainingReading(c, watched, other, 16, echo);
    };
    const std::string cut = "writeln('" + longText.substr(0, 254) + "')";
    EXPECT_EQ(explained(cut + "; writeln(70000)"),
              "a string longer than 254 characters, read as cut to 254 characters");
    EXPECT_EQ(explained("writeln('" + longText + "'); writeln(32767)"),
              "an integer literal beyond the width, read as held at the largest value of the width");
    EXPECT_EQ(explained(cut + "; writeln(32767)"),
              "a string longer than 254 characters, read as cut to 254 characters; an integer literal beyond the "
              "width, read as held at the largest value of the width");
    EXPECT_EQ(explained(cut + "; writeln(70001)"), "");
    watched.err.clear();  // no decision: nothing is explained
    EXPECT_EQ(explained(cut + "; writeln(70000)"), "");
}

}  // namespace

namespace {

// pelunk's hidden option for the readings of integer-wrap: with 32 bits a result beyond the
// width is held at its ends or is the lowest integer; with 16 bits nothing changes.
TEST(Readings, PelunkReadsBeyondTheWidthAsAsked) {
    const fs::path dir = fs::temp_directory_path() / ("check_beyond." + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path source = dir / "prog.pas";
    writeFile(
        source,
        "var a: integer;\nbegin\na := 32767;\nwriteln(a * a * 3);\nwriteln((0 - a) * a * 3);\nwriteln(a * 3)\nend.\n");
    struct Row {
        const char* program;
        const char* option;
        const char* output;
    };
    const Row rows[] = {
        {"pelunk", "", "-1073938432\n1073938432\n98301\n"},
        {"pelunk", "--beyond-width=low-bits", "-1073938432\n1073938432\n98301\n"},
        {"pelunk", "--beyond-width=saturate", "2147483647\n-2147483648\n98301\n"},
        {"pelunk", "--beyond-width=lowest", "-2147483648\n-2147483648\n98301\n"},
        {"pelunk16", "", "0\n0\n32765\n"},
        {"pelunk16", "--beyond-width=saturate", "0\n0\n32765\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " " + row.option);
        int status = -1;
        EXPECT_EQ(captured(Bin + "/" + row.program + " " + row.option + " " + source.string(), &status), row.output);
        EXPECT_EQ(status, 0);
    }
    int status = 0;
    captured(Bin + "/pelunk --beyond-width=round " + source.string() + " 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// The class of a difference and its first differing line as said in the report: the
// diagnostic recognised by its message wherever it stands, a line end or a carriage
// return that differs said in words.
TEST(Compare, ClassAndDetail) {
    struct Row {
        const char* want;  // pelunk's output, ended with status 1 where it holds a diagnostic
        const char* got;
        Class kind;
        const char* detail;  // "" for any
    };
    const Row rows[] = {
        {"identifikator a: druha deklarace\n\n", "identifikator a: druha deklarase\n\n", Class::WrongDiagnostic, ""},
        {"identifikator a: druha deklarace\n\n", "identifikator a: druha deklarace\n", Class::WrongDiagnostic, ""},
        {"1\n2deleni nulou\n", "1\n3deleni nulou\n", Class::WrongOutput, ""},
        {"1\n2deleni nulou\n", "1\n2deleni nulu\n", Class::WrongDiagnostic, ""},
        {"7\nocekavam ; (radek 3)\n", "7\nocekavam ; (radek 4)\n", Class::WrongDiagnostic, ""},
        {"1\n2\n", "1\n2", Class::WrongOutput,
         "line 2: the same text '2', but pelunk ends it with a line end (\u23ce) and the other does not"},
        {"1\n2\n", "1\r\n2\n", Class::WrongOutput,
         "line 1: the same text '1', but the other has a carriage return (\u240d) before its line end"},
        {"1\nab\n", "1ab\n", Class::WrongOutput,
         "line 1: after '1', pelunk ends the line (\u23ce) and the other goes on with 'ab' (column 2)"},
        {"1ab\n", "1\nab\n", Class::WrongOutput,
         "line 1: after '1', the other ends the line (\u23ce) and pelunk goes on with 'ab' (column 2)"},
        {"a\tb\n", "a b\n", Class::WrongOutput, "line 1: expected 'a\u2409b', got 'a b' (from column 2)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.got);
        RunResult ref;
        ref.out = row.want;
        const bool diagnostic = ref.out.find("dekla") != std::string::npos ||
                                ref.out.find("radek") != std::string::npos ||
                                ref.out.find("nulou") != std::string::npos;
        ref.status = diagnostic ? 1 : 0;
        RunResult other = ref;
        other.out = row.got;
        const Verdict v = compare(ref, other, Limits{});
        EXPECT_STREQ(className(v.kind), className(row.kind));
        if (*row.detail) {
            EXPECT_EQ(v.detail, row.detail);
        }
    }
}

}  // namespace
