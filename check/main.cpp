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
#include "check/report.h"
#include "check/sandbox.h"
#include "check/shrink.h"

namespace fs = std::filesystem;

namespace {

constexpr double TimeoutFloor = 2.0;     // seconds: the least a run is given by default
constexpr double TimeoutFactor = 20.0;   // times pelunk's own time on the case
constexpr double ReferenceSeconds = 60;  // pelunk itself never takes this long on a case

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
    double timeout = 0;  // 0: from pelunk's time
    std::size_t maxOutput = 1 << 20;
    std::size_t memory = defaultMemoryMiB();
    std::string sandbox = "auto";
    unsigned jobs = 0;
    bool json = false;
    bool strict = false;
    bool skipDecided = false;
    double shrinkSeconds = 5;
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
        "      --timeout=SECONDS  wall time of one run (default: 20 times pelunk's, at least 2)\n"
        "      --max-output=BYTES output kept of one run; more is a flood (default 1048576)\n"
        "      --memory=MIB       memory of one run (default: half the machine's memory shared\n"
        "                         among its cores, at most 2048; 0: no limit)\n"
        "      --sandbox=HOW      'bwrap': under bubblewrap, no capabilities, no network, only the\n"
        "                         system's files and its own seen; 'none'; 'auto' (default): bwrap\n"
        "                         where it works\n"
        "      --jobs=N           runs at once (default: the machine's cores)\n"
        "      --shrink-time=S    seconds spent shrinking one difference (default 5; 0: none)\n"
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
// existing file, given relative to here, made absolute; a program name looked up in PATH.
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
        fail("no program '" + word + "' in PATH");
    }
    if (!word.empty() && word[0] != '/' && word[0] != '-' && fs::exists(word, ec))
        return fs::absolute(word, ec).lexically_normal().string();
    return word;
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
    static const char* const valued[] = {"only",    "count",      "seed",       "bits",    "pelunk", "corpus",
                                         "timeout", "max-output", "memory",     "sandbox", "jobs",   "shrink-time",
                                         "report",  "junit",      "save-cases", "case",    "class"};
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
    explicit Progress(std::size_t all) : total(all), shown(isatty(2) != 0) {}
    void step() {
        const std::size_t now = ++done;
        if (!shown) return;
        const std::lock_guard<std::mutex> hold(lock);
        std::fprintf(stderr, "\rpelunk-check: %zu/%zu runs", now, total);
    }
    ~Progress() {
        if (shown) std::fprintf(stderr, "\r\033[K");
    }

private:
    std::size_t total;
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

struct Checker {
    const Settings& settings;
    std::vector<std::string> reference;
    Limits referenceLimits;
    Limits limits;  // of the submissions, but their time

    Limits limitsFor(const RunResult& ref) const {
        Limits l = limits;
        l.seconds = settings.timeout > 0 ? settings.timeout : std::max(TimeoutFloor, TimeoutFactor * ref.seconds);
        return l;
    }
    RunResult runReference(const Case& c) const { return runCase(reference, c.source, c.input, referenceLimits); }
    // pelunk's run of the case with its events on standard error, and the decisions that
    // run relied on (only for the cases that need them, since the events cost time).
    RunResult runWatched(const Case& c) const {
        std::vector<std::string> watched = reference;
        watched.insert(watched.begin() + 1, {"--events=-", "--max-events=0"});
        Limits l = referenceLimits;
        l.errorKept = std::size_t{1} << 26;
        return runCase(watched, c.source, c.input, l);
    }
    std::string decisionsFor(const Case& c) const { return decisionsOf(runWatched(c)); }

    // The verdict on a case, pelunk's run given.
    Verdict judge(const Submission& s, const Case& c, const RunResult& ref, RunResult& other) const {
        const Limits l = limitsFor(ref);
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

bool usable(const RunResult& ref) { return !ref.failed && !ref.timedOut && !ref.flooded && ref.signal == 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], KeeperFlag) == 0) return keeperMain(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    Settings settings = parse(argc, argv);
    for (Submission& s : settings.submissions) s.command = resolved(s.command);

    std::string error;
    for (const auto& [path, marker] :
         {std::pair{settings.report, HtmlMarker}, std::pair{settings.junit, JunitMarker}}) {
        if (path.empty()) continue;
        std::error_code ec;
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
        cases.push_back(generatedCase(settings.seed, n));
    for (unsigned n = 0; n < settings.count && wanted("faulty"); ++n) cases.push_back(faultyCase(settings.seed, n));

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
    std::vector<std::string> decided(cases.size());
    std::vector<char> skipped(cases.size());
    {
        Progress progress(cases.size() * (people + 1));
        parallel(cases.size(), settings.jobs, [&](std::size_t i) {
            refs[i] = checker.runReference(cases[i]);
            if (settings.skipDecided && cases[i].origin != Origin::Corpus) decided[i] = checker.decisionsFor(cases[i]);
            progress.step();
        });
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (refs[i].failed) fail("pelunk could not be run on " + cases[i].name + ": " + refs[i].err);
            skipped[i] =
                !usable(refs[i]) || (settings.skipDecided && cases[i].origin != Origin::Corpus && !decided[i].empty());
        }
        parallel(cases.size() * people, settings.jobs, [&](std::size_t k) {
            const std::size_t p = k / cases.size();
            const std::size_t i = k % cases.size();
            if (!skipped[i]) verdicts[p][i] = checker.judge(settings.submissions[p], cases[i], refs[i], others[p][i]);
            progress.step();
        });
    }
    // Where a case differs, the decisions its reference relied on.
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t p = 0; p < people; ++p)
            if (verdicts[p][i].kind != Class::Agree && !(settings.skipDecided && cases[i].origin != Origin::Corpus)) {
                differing.push_back(i);
                break;
            }
    parallel(differing.size(), settings.jobs,
             [&](std::size_t k) { decided[differing[k]] = checker.decisionsFor(cases[differing[k]]); });

    // The first case of each topic and class is shrunk; the others of the pair are listed with it.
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
        r.reference = program;
        r.bits = settings.bits;
        r.seed = settings.seed;
        r.isolation = isolation;
        r.strict = settings.strict;
        std::map<std::tuple<std::string, Class, std::string>, std::size_t> first;
        for (const std::string& t : topics())
            if (wanted(t) && std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.topic == t; }))
                r.topics.push_back({t});
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (skipped[i]) continue;
            const Verdict& v = verdicts[p][i];
            r.cases.push_back({cases[i].name, cases[i].topic, v, decided[i], others[p][i].seconds});
            TopicCount& count = *std::find_if(r.topics.begin(), r.topics.end(),
                                              [&](const TopicCount& t) { return t.topic == cases[i].topic; });
            if (v.kind == Class::Agree) {
                ++count.passed;
                continue;
            }
            if (decided[i].empty() || settings.strict) ++count.failed;
            else ++count.decided;
            const auto key = std::make_tuple(cases[i].topic, v.kind, decided[i]);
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
            f.decision = decided[i];
            f.reference = refs[i];
            f.other = others[p][i];
            shrinkJobs.push_back({p, i, r.failures.size()});
            r.failures.push_back(f);
        }
    }
    parallel(shrinkJobs.size(), settings.jobs, [&](std::size_t k) {
        const Job& job = shrinkJobs[k];
        Failure& f = reports[job.person].failures[job.failure];
        const Submission& s = settings.submissions[job.person];
        f.linesBefore = static_cast<std::size_t>(std::count(f.shrunk.source.begin(), f.shrunk.source.end(), '\n'));
        if (settings.shrinkSeconds > 0) {
            const auto start = std::chrono::steady_clock::now();
            Budget budget;
            budget.deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long>(settings.shrinkSeconds * 1000));
            std::string relied = f.decision;
            // One run of pelunk for each candidate: its events go to standard error, which is
            // never compared, and leave its output and status as they are.
            const StillDiffers still = [&](const Case& c) {
                const RunResult ref = checker.runWatched(c);
                if (!usable(ref) || decisionsOf(ref) != relied) return false;
                RunResult other;
                return checker.judge(s, c, ref, other).kind == f.verdict.kind;
            };
            Case from = cases[job.at];
            const std::string firstDecision = f.decision;
            if (!firstDecision.empty()) {
                // A difference where pelunk decided may show as well where it did not: that
                // is looked for first, in half the time, and is then a failure like any other.
                relied.clear();
                Budget half{start + (budget.deadline - start) / 2};
                const Case without = shrinkCase(from, still, half);
                budget.tries = half.tries;
                if (without.source != from.source || without.input != from.input) {
                    from = without;
                    f.decision.clear();
                    f.promoted = true;
                } else {
                    relied = firstDecision;
                }
            }
            f.shrunk = shrinkCase(from, still, budget);
            f.shrinkRuns = budget.tries;
            f.shrinkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The shrunk case run once more, for the report: its runs are those shown.
            const RunResult ref = checker.runReference(f.shrunk);
            RunResult other;
            const Verdict v = checker.judge(s, f.shrunk, ref, other);
            if (v.kind == f.verdict.kind && checker.decisionsFor(f.shrunk) == f.decision) {
                f.reference = ref;
                f.other = other;
                f.verdict = v;
            } else {
                f.shrunk = cases[job.at];  // it did not hold again: the case as it was
                f.decision = firstDecision;
                f.promoted = false;
            }
        }
        Case plain = f.shrunk;
        plain.input.clear();
        f.listing = runCase({program, "--list=source"}, plain.source, "", checker.referenceLimits).out;
    });
    for (Report& r : reports) {
        for (const Failure& f : r.failures) {
            if (!f.promoted) continue;
            for (TopicCount& t : r.topics)
                if (t.topic == f.topics.front() && t.decided > 0) {
                    --t.decided;
                    ++t.failed;
                }
            for (CaseResult& c : r.cases)
                if (c.name == f.from) c.decision.clear();
        }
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
