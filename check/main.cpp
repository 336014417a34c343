// pelunk-check: runs another translator of the language against pelunk on the corpus and on
// generated programs, valid and faulty, and reports every difference, shrunk.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "check/cases.h"
#include "check/compare.h"
#include "check/readings.h"
#include "check/report.h"
#include "check/sandbox.h"
#include "check/shrink.h"

namespace fs = std::filesystem;

namespace {

constexpr int StepLimitStatus = 3;  // pelunk's status when --max-steps stopped it

// pelunk itself never takes this long on a case, within its steps: a run of its that does,
// outside shrinking, stops the check rather than change a verdict.
constexpr double ReferenceSeconds = 60;
// Output events kept of a traced run of pelunk (--max-events), for the readings of run-time
// decisions.
constexpr const char* TracedEvents = "--max-events=2000000";

struct Submission {
    std::string name;
    std::vector<std::string> command;
};

struct Settings {
    std::vector<Submission> submissions;
    int bits = 32;
    std::string pelunk;
    std::string corpus;
    std::vector<std::string> only;
    unsigned count = 100;
    std::uint32_t seed = 0;
    bool seedGiven = false;
    double timeout = 0;  // 0: by the case's steps (TimeTable)
    std::size_t maxOutput = 1 << 20;
    std::size_t memory = defaultMemoryMiB();
    std::string sandbox = "auto";
    unsigned jobs = 0;
    bool json = false;
    bool strict = false;
    bool skipDecided = false;
    double shrinkSeconds = 5;
    unsigned shrinkRuns = 1000;
    std::string report;
    std::string junit;
    std::string classFile;
    std::string saveCases;
    std::string onlyCase;
};

void usage() {
    std::printf(
        "Usage: pelunk-check [OPTION]... -- COMMAND [ARG]...\n"
        "Run another translator of pelunk's language as 'COMMAND [ARG]... prog.pas' on the corpus\n"
        "and on generated programs, valid and faulty, compare its output and exit status with\n"
        "pelunk's, and show each difference shrunk to a small program.\n"
        "\n"
        "      --only=TOPIC       run one topic only (may be given again; 'generated' and\n"
        "                         'faulty' are the generated programs)\n"
        "      --count=N          generate N valid and N faulty programs (default 100)\n"
        "      --seed=S           the seed of the generated programs (default: a new one, printed)\n"
        "      --bits=16          compare with pelunk16 instead of pelunk\n"
        "      --pelunk=PROGRAM   the reference (default: pelunk or pelunk16 beside pelunk-check)\n"
        "      --corpus=DIR       the corpus (default: the one installed with pelunk-check)\n"
        "      --timeout=SECONDS  wall time of one run (default: by pelunk's instructions on the\n"
        "                         case: 10 up to a million, 30 up to ten million, else 120)\n"
        "      --max-output=BYTES output kept of one run; more is a flood (default 1048576)\n"
        "      --memory=MIB       memory of one run (default: half the machine's memory shared\n"
        "                         among its cores, at most 2048; 0: no limit)\n"
        "      --sandbox=HOW      'bwrap': under bubblewrap, no capabilities, no network, only the\n"
        "                         system's files and its own seen; 'none'; 'auto' (default): bwrap\n"
        "                         where it works\n"
        "      --jobs=N           runs at once (default: the machine's cores)\n"
        "      --shrink-time=S    at most these seconds spent shrinking one difference (default 5;\n"
        "                         0: none); only what is shown depends on it\n"
        "      --shrink-runs=N    at most N candidates tried for one difference (default 1000)\n"
        "      --strict           count differences where pelunk decided as failures\n"
        "      --skip-decided     leave out generated programs where pelunk decided\n"
        "      --json             print the whole report as JSON instead of text\n"
        "      --report=FILE      also write the report as one HTML page\n"
        "      --junit=FILE       also write the report as JUnit XML\n"
        "      --class=FILE       check every submission of FILE (lines 'NAME COMMAND...')\n"
        "      --case=NAME        run the one case of that name (as the report names it)\n"
        "      --save-cases=DIR   write the cases into the new folder DIR and exit\n"
        "  -h, --help             show this help and exit\n"
        "  -V, --version          show the version and exit\n"
        "\n"
        "Exit status: 0 all agree, 1 a difference, 2 a usage error or a check that cannot run.\n");
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "pelunk-check: %s\n", message.c_str());
    std::exit(2);
}

[[noreturn]] void usageError(const std::string& message) { fail(message + " (see 'pelunk-check --help')"); }

unsigned long number(const std::string& option, const std::string& text, unsigned long most) {
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || n > most || text[0] == '-')
        usageError("invalid argument '" + text + "' for '--" + option + "'");
    return n;
}

double seconds(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(s >= 0) || s > 86400)
        usageError("invalid argument '" + text + "' for '--" + option + "'");
    return s;
}

// A word of the command as it is run from the working directory of a case: a path to an
// existing file, given relative to here, made absolute; a program name looked up in PATH
// (left as it is when it is not there: cannotStart says so).
std::string absolute(const std::string& word, bool program) {
    std::error_code ec;
    if (program && word.find('/') == std::string::npos) {
        const char* path = std::getenv("PATH");
        std::stringstream dirs(path ? path : "/usr/bin:/bin");
        for (std::string dir; std::getline(dirs, dir, ':');) {
            const fs::path p = fs::path(dir.empty() ? "." : dir) / word;
            if (access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p, ec))
                return fs::absolute(p, ec).lexically_normal().string();
        }
        return word;
    }
    if (!word.empty() && word[0] != '/' && word[0] != '-' && fs::exists(word, ec))
        return fs::absolute(word, ec).lexically_normal().string();
    return word;
}

// Why the command (its words resolved) cannot be started, or "" when it can.
std::string cannotStart(const std::vector<std::string>& command) {
    const std::string& program = command.front();
    struct stat st {};
    if (program.find('/') == std::string::npos) return "no program '" + program + "' in PATH";
    if (stat(program.c_str(), &st) != 0) return program + ": no such file";
    if (S_ISDIR(st.st_mode)) return program + " is a folder";
    if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0) return program + " is not executable";
    return "";
}

std::vector<std::string> resolved(std::vector<std::string> command) {
    for (std::size_t i = 0; i < command.size(); ++i) command[i] = absolute(command[i], i == 0);
    return command;
}

std::string joinedWords(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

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
        if (s.command.empty()) fail(file + ":" + std::to_string(n) + ": no command after the name " + s.name);
        all.push_back(s);
    }
    if (all.empty()) fail("the class file " + file + " names no submission");
    return all;
}

Settings parse(int argc, char** argv) {
    Settings s;
    static const char* const valued[] = {"only",        "count",      "seed",   "bits",       "pelunk", "corpus",
                                         "timeout",     "max-output", "memory", "sandbox",    "jobs",   "shrink-time",
                                         "shrink-runs", "report",     "junit",  "save-cases", "case",   "class"};
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            usage();
            std::exit(0);
        }
        if (arg == "-V" || arg == "--version") {
            std::printf("pelunk-check %s\n", PELUNK_VERSION);
            std::exit(0);
        }
        if (arg.rfind("--", 0) != 0) break;  // the command starts
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        if (const std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        const bool takes = std::find(std::begin(valued), std::end(valued), name) != std::end(valued);
        if (takes && !hasValue) {
            if (i + 1 >= argc) usageError("option '--" + name + "' needs an argument");
            value = argv[++i];
        } else if (!takes && hasValue) {
            usageError("option '--" + name + "' takes no argument");
        }
        if (name == "json") s.json = true;
        else if (name == "strict") s.strict = true;
        else if (name == "skip-decided") s.skipDecided = true;
        else if (name == "only") {
            std::stringstream list(value);
            for (std::string t; std::getline(list, t, ',');) {
                if (topicRank(t) == topics().size()) usageError("unknown topic '" + t + "'");
                s.only.push_back(t);
            }
        } else if (name == "count") s.count = static_cast<unsigned>(number(name, value, 1000000));
        else if (name == "seed") {
            s.seed = static_cast<std::uint32_t>(number(name, value, UINT32_MAX));
            s.seedGiven = true;
        } else if (name == "bits") {
            if (value != "16" && value != "32") usageError("invalid argument '" + value + "' for '--bits' (16 or 32)");
            s.bits = std::stoi(value);
        } else if (name == "pelunk") s.pelunk = value;
        else if (name == "corpus") s.corpus = value;
        else if (name == "timeout") s.timeout = seconds(name, value);
        else if (name == "max-output") s.maxOutput = number(name, value, 1UL << 32);
        else if (name == "memory") s.memory = number(name, value, 1UL << 20);
        else if (name == "sandbox") {
            if (value != "none" && value != "bwrap" && value != "auto")
                usageError("invalid argument '" + value + "' for '--sandbox' (none, bwrap or auto)");
            s.sandbox = value;
        } else if (name == "jobs") s.jobs = static_cast<unsigned>(number(name, value, 1024));
        else if (name == "shrink-time") s.shrinkSeconds = seconds(name, value);
        else if (name == "shrink-runs") s.shrinkRuns = static_cast<unsigned>(number(name, value, 1000000));
        else if (name == "report") s.report = value;
        else if (name == "junit") s.junit = value;
        else if (name == "class") s.classFile = value;
        else if (name == "save-cases") s.saveCases = value;
        else if (name == "case") s.onlyCase = value;
        else usageError("unknown option '" + arg + "'");
    }
    std::vector<std::string> command(argv + i, argv + argc);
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

// Runs work(0) ... work(n - 1) on jobs threads.
template <typename Work>
void parallel(std::size_t n, unsigned jobs, Work work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(jobs, n); ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < n;) work(i);
        });
    for (std::thread& t : threads) t.join();
}

class Progress {
public:
    explicit Progress(std::size_t all, const char* what = "runs") : total(all), unit(what), shown(isatty(2) != 0) {}
    void step() {
        const std::size_t now = ++done;
        if (!shown) return;
        const std::lock_guard<std::mutex> hold(lock);
        std::fprintf(stderr, "\rpelunk-check: %zu/%zu %s", now, total, unit);
    }
    ~Progress() {
        if (shown) std::fprintf(stderr, "\r\033[K");
    }

private:
    std::size_t total;
    const char* unit;
    bool shown;
    std::atomic<std::size_t> done{0};
    std::mutex lock;
};

// Where the defaults live: beside this program (in the build), or under ../share (installed).
fs::path selfDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

std::string defaultCorpus() {
    const fs::path dir = selfDir();
    for (const fs::path& p : {dir / "share/pelunk-check/corpus", dir / "../share/pelunk-check/corpus"})
        if (fs::is_directory(p)) return fs::weakly_canonical(p).string();
    return (dir / "../share/pelunk-check/corpus").string();
}

// A run of pelunk's that its step limit stopped.
bool stoppedBySteps(const RunResult& ref) {
    return ref.status == StepLimitStatus && ref.err.find("(--max-steps)") != std::string::npos;
}

struct Checker {
    const Settings& settings;
    std::vector<std::string> reference;
    Limits referenceLimits;
    Limits limits;                                   // of the submissions, but their time
    mutable std::atomic<bool> slowReference{false};  // a run of pelunk's timed out

    // The other's time on a case: --timeout, or the time of the step limit pelunk's run of
    // the case ended within; never the time pelunk took.
    Limits limitsFor(const RunResult& ref) const {
        Limits l = limits;
        l.seconds = settings.timeout > 0 ? settings.timeout : secondsFor(ref.stepLimit);
        return l;
    }
    // pelunk's run under the least step limit of the time table it ends within: the last
    // run, with the limit it ran under.
    RunResult underSteps(const Case& c, const Limits& l, std::vector<std::string> command) const {
        command.insert(command.begin() + 1, "");
        RunResult r;
        for (const TimeRow& row : TimeTable) {
            command[1] = "--max-steps=" + std::to_string(row.steps);
            r = runCase(command, c.source, c.input, l);
            r.stepLimit = row.steps;
            if (!stoppedBySteps(r)) break;
        }
        if (r.timedOut) slowReference = true;
        return r;
    }
    RunResult runReference(const Case& c, double seconds = ReferenceSeconds, const std::string& option = "") const {
        Limits l = referenceLimits;
        l.seconds = seconds;
        std::vector<std::string> command = reference;
        if (!option.empty()) command.push_back(option);
        return underSteps(c, l, command);
    }
    // pelunk's run of the case with its events on standard error, for the decisions it
    // relied on; traced, with its output events too.
    RunResult runWatched(const Case& c, bool traced = false, double seconds = ReferenceSeconds) const {
        Limits l = referenceLimits;
        l.seconds = seconds;
        l.errorKept = std::size_t{1} << (traced ? 28 : 26);
        std::vector<std::string> command = reference;
        command.insert(command.end(), {"--events=-", traced ? TracedEvents : "--max-events=0"});
        return underSteps(c, l, command);
    }

    // The reading of a decision of pelunk's that explains the other's result, or "".
    std::string explaining(const Case& c, const RunResult& watched, const RunResult& other,
                           double seconds = ReferenceSeconds) const {
        return explainingReading(
            c, watched, other, settings.bits, [&](const Case& changed, bool traced, const std::string& option) {
                return traced ? runWatched(changed, true, seconds) : runReference(changed, seconds, option);
            });
    }

    // The verdict on a case, pelunk's run given.
    Verdict judge(const Submission& s, const Case& c, const RunResult& ref, RunResult& other,
                  const Limits* given = nullptr) const {
        const Limits l = given ? *given : limitsFor(ref);
        other = runCase(s.command, c.source, c.input, l);
        return compare(ref, other, l);
    }
};

// Each case as <n>.pas and <n>.in in a new folder, numbered in the order they run.
bool saveCases(const std::vector<Case>& cases, const std::string& dir, std::string& error) {
    std::error_code ec;
    if (!fs::create_directory(dir, ec)) {
        error = "cannot make the new folder " + dir + (ec ? ": " + ec.message() : ": it exists");
        return false;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "/%06zu", i);
        for (const auto& [ext, text] : {std::pair{".pas", &cases[i].source}, std::pair{".in", &cases[i].input}}) {
            const std::string path = dir + stem + ext;
            std::FILE* f = std::fopen(path.c_str(), "wbx");
            const bool ok = f != nullptr && std::fwrite(text->data(), 1, text->size(), f) == text->size();
            if (f == nullptr || std::fclose(f) != 0 || !ok) {
                error = "cannot write " + path;
                return false;
            }
        }
    }
    return true;
}

// A run of pelunk that ended by itself, within its time and its steps.
bool usable(const RunResult& ref) {
    return !ref.failed && !ref.timedOut && !ref.flooded && ref.signal == 0 && !stoppedBySteps(ref);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], KeeperFlag) == 0) return keeperMain(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    Settings settings = parse(argc, argv);
    for (Submission& s : settings.submissions) s.command = resolved(s.command);
    // A command that cannot start is said before any case runs; in a class, its row says so.
    std::vector<std::string> unstartable;
    for (const Submission& s : settings.submissions) unstartable.push_back(cannotStart(s.command));
    if (settings.classFile.empty() && !unstartable.empty() && !unstartable.front().empty())
        usageError("cannot start the command: " + unstartable.front());

    std::string error;
    for (const auto& [path, marker] :
         {std::pair{settings.report, HtmlMarker}, std::pair{settings.junit, JunitMarker}}) {
        if (path.empty()) continue;
        std::error_code ec;
        const fs::path folder = fs::absolute(path, ec).parent_path();
        if (!fs::is_directory(folder, ec)) fail("no folder " + folder.string() + " for " + path);
        if (fs::exists(path, ec) && fs::file_size(path, ec) > 0) {
            std::ifstream in(path, std::ios::binary);
            std::string head(512, '\0');
            in.read(head.data(), 512);
            if (head.find(marker) == std::string::npos)
                fail(path + " exists and is not a report of pelunk-check: not overwritten");
        }
    }

    Checker checker{settings, {}, {}, {}};
    const std::string program = settings.pelunk.empty()
                                    ? (selfDir() / (settings.bits == 16 ? "pelunk16" : "pelunk")).string()
                                    : absolute(settings.pelunk, true);
    if (access(program.c_str(), X_OK) != 0) fail("no reference program " + program + " (see --pelunk)");
    checker.reference = {program};
    checker.referenceLimits.seconds = ReferenceSeconds;
    checker.referenceLimits.trusted = true;
    checker.referenceLimits.output = settings.maxOutput;
    checker.limits.output = settings.maxOutput;
    checker.limits.memoryMiB = settings.memory;

    if (!prepareRuns(error)) fail(error);
    std::atexit(finishRuns);
    if (settings.sandbox == "bwrap" && !bwrapWorks()) fail("bubblewrap (/usr/bin/bwrap) does not run here");
    checker.limits.sandbox =
        settings.sandbox == "bwrap" || (settings.sandbox == "auto" && bwrapWorks()) ? Sandbox::Bwrap : Sandbox::None;
    const std::string isolation = isolationSummary(checker.limits.sandbox);
    {
        std::vector<std::string> words;
        for (const Submission& s : settings.submissions) words.insert(words.end(), s.command.begin(), s.command.end());
        hideFromRuns({program, settings.corpus.empty() ? defaultCorpus() : settings.corpus, settings.classFile}, words);
    }

    if (!settings.seedGiven) settings.seed = std::random_device{}();
    auto wanted = [&](const std::string& topic) {
        return settings.only.empty() ||
               std::find(settings.only.begin(), settings.only.end(), topic) != settings.only.end();
    };
    std::vector<Case> cases;
    const std::string corpus = settings.corpus.empty() ? defaultCorpus() : settings.corpus;
    if (!loadCorpus(corpus, cases, error)) fail(error);
    cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const Case& c) { return !wanted(c.topic); }),
                cases.end());
    for (unsigned n = 0; n < settings.count && wanted("generated"); ++n)
        cases.push_back(generatedCase(settings.seed, n, settings.bits));
    for (unsigned n = 0; n < settings.count && wanted("faulty"); ++n)
        cases.push_back(faultyCase(settings.seed, n, settings.bits));

    if (!settings.onlyCase.empty()) {
        cases.erase(
            std::remove_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name != settings.onlyCase; }),
            cases.end());
        if (cases.empty()) usageError("no case '" + settings.onlyCase + "' among the cases chosen");
    }
    if (!settings.saveCases.empty()) {
        if (!saveCases(cases, settings.saveCases, error)) fail(error);
        return 0;
    }

    const std::size_t people = settings.submissions.size();
    std::vector<RunResult> refs(cases.size());
    std::vector<std::vector<RunResult>> others(people, std::vector<RunResult>(cases.size()));
    std::vector<std::vector<Verdict>> verdicts(people, std::vector<Verdict>(cases.size()));
    // pelunk's run with its events, for the cases that need it: one that differs, or any
    // generated one under --skip-decided.
    std::vector<RunResult> watched(cases.size());
    std::vector<char> isWatched(cases.size());
    std::vector<std::vector<std::string>> decided(people, std::vector<std::string>(cases.size()));
    std::vector<char> skipped(cases.size());
    auto relies = [&](std::size_t i) { return isWatched[i] && !decisionKinds(watched[i]).empty(); };
    {
        Progress progress(cases.size() * (people + 1));
        parallel(cases.size(), settings.jobs, [&](std::size_t i) {
            if (settings.skipDecided && cases[i].origin != Origin::Corpus) {
                watched[i] = checker.runWatched(cases[i]);
                isWatched[i] = 1;
                refs[i] = watched[i];
            } else {
                refs[i] = checker.runReference(cases[i]);
            }
            progress.step();
        });
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (refs[i].failed) fail("pelunk could not be run on " + cases[i].name + ": " + refs[i].err);
            skipped[i] = !usable(refs[i]) || (settings.skipDecided && cases[i].origin != Origin::Corpus && relies(i));
        }
        parallel(cases.size() * people, settings.jobs, [&](std::size_t k) {
            const std::size_t p = k / cases.size();
            const std::size_t i = k % cases.size();
            if (!skipped[i] && unstartable[p].empty())
                verdicts[p][i] = checker.judge(settings.submissions[p], cases[i], refs[i], others[p][i]);
            progress.step();
        });
    }
    // Where a case differs: the decisions its reference relied on, and whether one of them,
    // read the other way, gives the other's result. Nothing here depends on time.
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t p = 0; p < people; ++p)
            if (verdicts[p][i].kind != Class::Agree) {
                differing.push_back(i);
                break;
            }
    parallel(differing.size(), settings.jobs, [&](std::size_t k) {
        const std::size_t i = differing[k];
        if (!isWatched[i]) watched[i] = checker.runWatched(cases[i]);
        isWatched[i] = 1;
        if (!relies(i)) return;
        for (std::size_t p = 0; p < people; ++p)
            if (verdicts[p][i].kind != Class::Agree)
                decided[p][i] = checker.explaining(cases[i], watched[i], others[p][i]);
    });
    if (checker.slowReference)
        fail("pelunk took more than " + std::to_string(static_cast<int>(ReferenceSeconds)) +
             " s on a case: the machine is too loaded to check on");

    // Each distinct failure (its topic, its fault: the class and the differing words, and the
    // reading that explains it) is shrunk from its first case, keeping that case's symptom;
    // the other cases of the same are listed with it.
    std::vector<Report> reports(people);
    struct Job {
        std::size_t person;
        std::size_t at;  // the case
        std::size_t failure;
    };
    std::vector<Job> shrinkJobs;
    for (std::size_t p = 0; p < people; ++p) {
        Report& r = reports[p];
        r.name = settings.submissions[p].name;
        r.command = joinedWords(settings.submissions[p].command);
        r.notStarted = unstartable[p];
        r.reference = program;
        r.bits = settings.bits;
        r.seed = settings.seed;
        r.isolation = isolation;
        r.strict = settings.strict;
        r.settings = {{"count", settings.count},
                      {"timeout", settings.timeout},
                      {"max-output", static_cast<double>(settings.maxOutput)},
                      {"memory", static_cast<double>(settings.memory)},
                      {"jobs", settings.jobs},
                      {"shrink-time", settings.shrinkSeconds},
                      {"shrink-runs", settings.shrinkRuns}};
        std::map<std::tuple<std::string, std::string, std::string>, std::size_t> first;
        for (const std::string& t : topics())
            if (wanted(t) && std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.topic == t; }))
                r.topics.push_back({t});
        if (!r.notStarted.empty()) continue;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (skipped[i]) continue;
            const Verdict& v = verdicts[p][i];
            const std::string& why = decided[p][i];
            r.cases.push_back({cases[i].name, cases[i].topic, v, why, others[p][i].seconds});
            TopicCount& count = *std::find_if(r.topics.begin(), r.topics.end(),
                                              [&](const TopicCount& t) { return t.topic == cases[i].topic; });
            if (v.kind == Class::Agree) {
                ++count.passed;
                continue;
            }
            if (why.empty() || settings.strict) ++count.failed;
            else ++count.decided;
            const auto key = std::make_tuple(cases[i].topic, fault(v), why);
            if (const auto found = first.find(key); found != first.end()) {
                r.failures[found->second].alike.push_back(cases[i].name);
                continue;
            }
            first[key] = r.failures.size();
            Failure f;
            f.shrunk = cases[i];
            f.from = cases[i].name;
            f.topics = {cases[i].topic};
            f.verdict = v;
            f.decision = why;
            f.reference = refs[i];
            f.other = others[p][i];
            shrinkJobs.push_back({p, i, r.failures.size()});
            r.failures.push_back(f);
        }
    }
    {
        Progress shrinking(shrinkJobs.size(), "differences shrunk");
        parallel(shrinkJobs.size(), settings.jobs, [&](std::size_t k) {
            const Job& job = shrinkJobs[k];
            Failure& f = reports[job.person].failures[job.failure];
            const Submission& s = settings.submissions[job.person];
            f.linesBefore = static_cast<std::size_t>(std::count(f.shrunk.source.begin(), f.shrunk.source.end(), '\n'));
            // Every run of a candidate, pelunk's and the other's, gets the case's own time-out.
            const Limits caseLimits = checker.limitsFor(refs[job.at]);
            const std::string want = symptom(f.verdict);
            // The candidate shows the same: the same symptom, explained by the same reading.
            auto same = [&](const Case& c, RunResult& ref, RunResult& other, Verdict& v) {
                ref = checker.runWatched(c, false, caseLimits.seconds);
                if (!usable(ref)) return false;
                v = checker.judge(s, c, ref, other, &caseLimits);
                if (v.kind == Class::Agree || symptom(v) != want) return false;
                const std::string why =
                    decisionKinds(ref).empty() ? "" : checker.explaining(c, ref, other, caseLimits.seconds);
                return why == f.decision;
            };
            if (settings.shrinkSeconds > 0 && settings.shrinkRuns > 0) {
                const auto start = std::chrono::steady_clock::now();
                Budget budget;
                budget.most = settings.shrinkRuns;
                budget.deadline = start + std::chrono::milliseconds(static_cast<long>(settings.shrinkSeconds * 1000));
                const StillDiffers still = [&](const Case& c) {
                    RunResult ref;
                    RunResult other;
                    Verdict v;
                    return same(c, ref, other, v);
                };
                f.shrunk = shrinkCase(cases[job.at], still, budget);
                f.shrinkRuns = budget.tries;
                f.shrinkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The shrunk case run once more, for the report: its runs are those shown.
                RunResult ref;
                RunResult other;
                Verdict v;
                if (same(f.shrunk, ref, other, v)) {
                    f.reference = ref;
                    f.reference.err.clear();
                    f.other = other;
                    f.verdict = v;
                } else {
                    f.shrunk = cases[job.at];  // it did not hold again: the case as it was
                }
            }
            Case plain = f.shrunk;
            plain.input.clear();
            f.listing = runCase({program, "--list=source"}, plain.source, "", checker.referenceLimits).out;
            shrinking.step();
        });
    }
    for (Report& r : reports) {
        // One failure per class and shrunk program, under the first topic it showed in.
        std::vector<Failure> distinct;
        for (Failure& f : r.failures) {
            auto same = std::find_if(distinct.begin(), distinct.end(), [&](const Failure& d) {
                return d.verdict.kind == f.verdict.kind && d.decision == f.decision &&
                       d.shrunk.source == f.shrunk.source && d.shrunk.input == f.shrunk.input;
            });
            if (same == distinct.end()) {
                distinct.push_back(f);
                continue;
            }
            same->topics.push_back(f.topics.front());
            same->alike.push_back(f.from);
            same->alike.insert(same->alike.end(), f.alike.begin(), f.alike.end());
        }
        // The failures in the order of fixing; where pelunk decided, apart after them.
        std::stable_sort(distinct.begin(), distinct.end(), [](const Failure& a, const Failure& b) {
            return std::make_pair(!a.decision.empty(), topicRank(a.topics.front())) <
                   std::make_pair(!b.decision.empty(), topicRank(b.topics.front()));
        });
        r.failures = std::move(distinct);
    }

    const bool classRun = !settings.classFile.empty();
    if (settings.json) {
        const std::string json = toJson(reports, classRun);
        std::fwrite(json.data(), 1, json.size(), stdout);
    } else if (classRun) {
        writeClassTable(reports, stdout);
    } else {
        writeText(reports.front(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail("cannot write the standard output");
    bool ok = true;
    auto write = [&](const std::string& path, const std::string& content, const char* marker) {
        if (path.empty()) return;
        if (!writeOwnFile(path, content, marker, error)) {
            std::fprintf(stderr, "pelunk-check: %s\n", error.c_str());
            ok = false;
        }
    };
    write(settings.report, toHtml(reports), HtmlMarker);
    write(settings.junit, toJunit(reports), JunitMarker);
    if (classRun && !settings.report.empty()) {
        fs::path csv = settings.report;
        csv.replace_extension(".csv");
        write(csv.string(), classCsv(reports), CsvMarker);
    }
    if (!ok) return 2;
    return std::any_of(reports.begin(), reports.end(), [](const Report& r) { return r.failed(); }) ? 1 : 0;
}
