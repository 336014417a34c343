// pelunk-check: runs another translator of the language against pelunk on the corpus and on
// generated programs, valid and faulty, and reports every difference, shrunk. main reads as
// the phases of a check, in order (the functions above it, one each): the command line, the
// reference, the cases, their runs, the tally, the shrinking, the merging, the report.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "check/options.h"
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

// The program of that name in the folders of path, or "".
std::string lookUp(const std::string& name, const std::string& path) {
    std::error_code ec;
    std::stringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path p = fs::path(dir.empty() ? "." : dir) / name;
        if (access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p, ec))
            return fs::absolute(p, ec).lexically_normal().string();
    }
    return "";
}

// A word of the command as it is run from the working directory of a case: a path to an
// existing file, given relative to here, made absolute; a program name looked up in PATH
// (left as it is when it is not there: cannotStart says so). Under bubblewrap a script
// found outside the system's folders (a shim of a home directory, say) may need files the
// run cannot see: where the run's own PATH has a program of that name, that one is taken.
std::string absolute(const std::string& word, bool program, bool sandboxed) {
    std::error_code ec;
    if (program && word.find('/') == std::string::npos) {
        const char* path = std::getenv("PATH");
        const std::string found = lookUp(word, path ? path : "/usr/bin:/bin");
        std::string system = lookUp(word, RunPath);
        std::ifstream file(found, std::ios::binary);
        std::string start(2, '\0');
        const bool script = !found.empty() && file.read(start.data(), 2) && start == "#!";
        if (sandboxed && script && !system.empty() && found.rfind("/usr/", 0) != 0 && found.rfind("/bin/", 0) != 0)
            return system;
        return found.empty() ? word : found;
    }
    if (!word.empty() && word[0] != '/' && word[0] != '-' && fs::exists(word, ec))
        return fs::absolute(word, ec).lexically_normal().string();
    return word;
}

// Whether a format of binfmt_misc is registered, so that a file of another kind may run too.
bool otherFormats() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/sys/fs/binfmt_misc", ec))
        if (entry.path().filename() != "register" && entry.path().filename() != "status") return true;
    return false;
}

// Why the file cannot be executed, or "" when it can: missing, a folder, not executable, or
// neither a binary nor a script whose #! interpreter can be executed (the kernel refuses it,
// and every run would print nothing).
std::string cannotExecute(const std::string& program, int depth = 0) {
    struct stat st {};
    if (stat(program.c_str(), &st) != 0) return program + ": no such file";
    if (S_ISDIR(st.st_mode)) return program + " is a folder";
    if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0) return program + " is not executable";
    std::ifstream in(program, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.rfind("\177ELF", 0) == 0 || depth > 4) return "";
    if (head.rfind("#!", 0) != 0)
        return otherFormats() ? "" : program + " is neither a binary nor a script starting with #!";
    std::istringstream line(head.substr(2, head.find('\n') - 2));
    std::string interpreter;
    line >> interpreter;
    if (interpreter.empty()) return program + " names no interpreter after #!";
    const std::string why = cannotExecute(interpreter, depth + 1);
    return why.empty() ? "" : program + ": its interpreter " + why;
}

// Why the command (its words resolved) cannot be started, or "" when it can.
std::string cannotStart(const std::vector<std::string>& command) {
    if (command.empty()) return "no command after the name";
    const std::string& program = command.front();
    if (program.find('/') == std::string::npos) return "no program '" + program + "' in PATH";
    return cannotExecute(program);
}

std::vector<std::string> resolved(std::vector<std::string> command, bool sandboxed) {
    for (std::size_t i = 0; i < command.size(); ++i) command[i] = absolute(command[i], i == 0, sandboxed);
    return command;
}

// Runs work(0) ... work(n - 1) on jobs threads.
template <typename Work>
void parallel(std::size_t n, unsigned jobs, Work work) {
    // next hands out each index once, so work may write to slot i without a lock, provided that it
    // touches nothing another index writes. The order of the calls is not fixed. An exception that
    // leaves work would end the process, as nothing catches it in the thread.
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
    // /proc/self/exe is the Linux link to the running program, so the defaults are found whatever
    // the current folder is; if it cannot be read, the current folder is used.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

std::string defaultCorpus() {
    const fs::path dir = selfDir();
    for (const fs::path& p : {dir / "share/pelunk-check/corpus", dir / "../share/pelunk-check/corpus"})
        if (fs::is_directory(p)) return fs::weakly_canonical(p).string();
    // Neither folder exists: the installed one is returned all the same, so that loadCorpus can
    // name it in its message.
    return (dir / "../share/pelunk-check/corpus").string();
}

// A run of pelunk's timed out (its runs are in several threads).
std::atomic<bool> slowReference{false};

// A run of pelunk's that its step limit stopped.
bool stoppedBySteps(const RunResult& ref) {
    return ref.status == StepLimitStatus && ref.err.find("(--max-steps)") != std::string::npos;
}

struct Checker {
    const Settings& settings;
    std::vector<std::string> reference;
    Limits referenceLimits;
    Limits limits;          // of the submissions, but their time
    std::string isolation;  // what holds the runs, as the report says it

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
void saveCases(const std::vector<Case>& cases, const std::string& dir) {
    std::error_code ec;
    if (!fs::create_directory(dir, ec))
        fail("cannot make the new folder " + dir + (ec ? ": " + ec.message() : ": it exists"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "/%06zu", i);
        for (const auto& [ext, text] : {std::pair{".pas", &cases[i].source}, std::pair{".in", &cases[i].input}}) {
            const std::string path = dir + stem + ext;
            std::FILE* f = std::fopen(path.c_str(), "wbx");
            const bool ok = f != nullptr && std::fwrite(text->data(), 1, text->size(), f) == text->size();
            if (f == nullptr || std::fclose(f) != 0 || !ok) fail("cannot write " + path);
        }
    }
}

// A run of pelunk that ended by itself, within its time and its steps.
bool usable(const RunResult& ref) {
    return !ref.failed && !ref.timedOut && !ref.flooded && ref.signal == 0 && !stoppedBySteps(ref);
}

// The commands: their words resolved, and why each cannot be started ("" when it can). A
// command that cannot start is said before any case runs; in a class, its row says so.
std::vector<std::string> commands(Settings& settings) {
    const bool sandboxed =
        settings.sandbox == "bwrap" || (settings.sandbox == "auto" && access("/usr/bin/bwrap", X_OK) == 0);
    for (Submission& s : settings.submissions) s.command = resolved(s.command, sandboxed);
    std::vector<std::string> unstartable;
    for (const Submission& s : settings.submissions) unstartable.push_back(cannotStart(s.command));
    if (settings.classFile.empty() && !unstartable.empty() && !unstartable.front().empty())
        usageError("cannot start the command: " + unstartable.front());
    return unstartable;
}

// The CSV table of a class, beside its page; "" without either.
std::string csvOf(const Settings& settings) {
    if (settings.classFile.empty() || settings.report.empty()) return "";
    fs::path csv = settings.report;
    return csv.replace_extension(".csv").string();
}

// The files of the report, refused before any case runs: one that would be written into no
// folder, or over a file that is not an earlier report of this kind.
void checkReportFiles(const Settings& settings) {
    for (const auto& [path, marker] : {std::pair{settings.report, HtmlMarker}, std::pair{settings.junit, JunitMarker},
                                       std::pair{csvOf(settings), CsvMarker}}) {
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
}

std::string corpusOf(const Settings& settings) { return settings.corpus.empty() ? defaultCorpus() : settings.corpus; }

// The reference and the limits of every run, the runs prepared and isolated as asked, and
// the files no run may reach hidden from them.
Checker reference(const Settings& settings) {
    Checker checker{settings, {}, {}, {}, {}};
    const std::string program = settings.pelunk.empty()
                                    ? (selfDir() / (settings.bits == 16 ? "pelunk16" : "pelunk")).string()
                                    : absolute(settings.pelunk, true, false);
    if (access(program.c_str(), X_OK) != 0) fail("no reference program " + program + " (see --pelunk)");
    checker.reference = {program};
    checker.referenceLimits.seconds = ReferenceSeconds;
    checker.referenceLimits.trusted = true;
    checker.referenceLimits.output = settings.maxOutput;
    checker.limits.output = settings.maxOutput;
    checker.limits.memoryMiB = settings.memory;

    std::string error;
    if (!prepareRuns(error)) fail(error);
    std::atexit(finishRuns);
    if (settings.sandbox == "bwrap" && !bwrapWorks()) fail("bubblewrap (/usr/bin/bwrap) does not run here");
    checker.limits.sandbox =
        settings.sandbox == "bwrap" || (settings.sandbox == "auto" && bwrapWorks()) ? Sandbox::Bwrap : Sandbox::None;
    checker.isolation = isolationSummary(checker.limits.sandbox);
    std::vector<std::string> words;
    for (const Submission& s : settings.submissions) words.insert(words.end(), s.command.begin(), s.command.end());
    hideFromRuns({program, corpusOf(settings), settings.classFile}, words);
    return checker;
}

bool wanted(const Settings& settings, const std::string& topic) {
    return settings.only.empty() || std::find(settings.only.begin(), settings.only.end(), topic) != settings.only.end();
}

// The cases of the topics asked for: the corpus, then the generated and the faulty programs
// of the seed (a new one unless it was given); or the one case --case names.
std::vector<Case> chosenCases(Settings& settings) {
    if (!settings.seedGiven) settings.seed = std::random_device{}();
    std::vector<Case> cases;
    std::string error;
    if (!loadCorpus(corpusOf(settings), cases, error)) fail(error);
    cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const Case& c) { return !wanted(settings, c.topic); }),
                cases.end());
    for (unsigned n = 0; n < settings.count && wanted(settings, "generated"); ++n)
        cases.push_back(generatedCase(settings.seed, n, settings.bits));
    for (unsigned n = 0; n < settings.count && wanted(settings, "faulty"); ++n)
        cases.push_back(faultyCase(settings.seed, n, settings.bits));
    if (!settings.onlyCase.empty()) {
        cases.erase(
            std::remove_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name != settings.onlyCase; }),
            cases.end());
        if (cases.empty()) usageError("no case '" + settings.onlyCase + "' among the cases chosen");
    }
    return cases;
}

// What the runs found, by case ([i]) and by submission ([p][i]).
struct Runs {
    explicit Runs(std::size_t people, std::size_t cases)
        : refs(cases),
          others(people, std::vector<RunResult>(cases)),
          verdicts(people, std::vector<Verdict>(cases)),
          watched(cases),
          isWatched(cases),
          decided(people, std::vector<std::string>(cases)),
          skipped(cases) {}

    std::vector<RunResult> refs;  // pelunk's run
    std::vector<std::vector<RunResult>> others;
    std::vector<std::vector<Verdict>> verdicts;
    // pelunk's run with its events, for the cases that need it: one that differs, or any
    // generated one under --skip-decided.
    std::vector<RunResult> watched;
    std::vector<char> isWatched;
    std::vector<std::vector<std::string>> decided;  // the reading that explains the difference, or ""
    std::vector<char> skipped;                      // not judged: pelunk's run is not usable, or it decided

    bool relies(std::size_t i) const { return isWatched[i] && !decisionKinds(watched[i]).empty(); }
};

// Every case run by pelunk, then by each submission that can start, and judged.
Runs run(const Checker& checker, const std::vector<Case>& cases, const std::vector<std::string>& unstartable) {
    const Settings& settings = checker.settings;
    const std::size_t people = settings.submissions.size();
    Runs runs(people, cases.size());
    Progress progress(cases.size() * (people + 1));
    parallel(cases.size(), settings.jobs, [&](std::size_t i) {
        if (settings.skipDecided && cases[i].origin != Origin::Corpus) {
            runs.watched[i] = checker.runWatched(cases[i]);
            runs.isWatched[i] = 1;
            runs.refs[i] = runs.watched[i];
        } else {
            runs.refs[i] = checker.runReference(cases[i]);
        }
        progress.step();
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (runs.refs[i].failed) fail("pelunk could not be run on " + cases[i].name + ": " + runs.refs[i].err);
        runs.skipped[i] =
            !usable(runs.refs[i]) || (settings.skipDecided && cases[i].origin != Origin::Corpus && runs.relies(i));
    }
    parallel(cases.size() * people, settings.jobs, [&](std::size_t k) {
        const std::size_t p = k / cases.size();
        const std::size_t i = k % cases.size();
        if (!runs.skipped[i] && unstartable[p].empty())
            runs.verdicts[p][i] = checker.judge(settings.submissions[p], cases[i], runs.refs[i], runs.others[p][i]);
        progress.step();
    });
    return runs;
}

// Where a case differs: the decisions its reference relied on, and whether one of them,
// read the other way, gives the other's result. Nothing here depends on time.
void explain(const Checker& checker, const std::vector<Case>& cases, Runs& runs) {
    const std::size_t people = checker.settings.submissions.size();
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t p = 0; p < people; ++p)
            if (runs.verdicts[p][i].kind != Class::Agree) {
                differing.push_back(i);
                break;
            }
    parallel(differing.size(), checker.settings.jobs, [&](std::size_t k) {
        const std::size_t i = differing[k];
        if (!runs.isWatched[i]) runs.watched[i] = checker.runWatched(cases[i]);
        runs.isWatched[i] = 1;
        if (!runs.relies(i)) return;
        for (std::size_t p = 0; p < people; ++p)
            if (runs.verdicts[p][i].kind != Class::Agree)
                runs.decided[p][i] = checker.explaining(cases[i], runs.watched[i], runs.others[p][i]);
    });
    if (slowReference)
        fail("pelunk took more than " + std::to_string(static_cast<int>(ReferenceSeconds)) +
             " s on a case: the machine is too loaded to check on");
}

// The report of submission p before its cases are counted: what ran, how, and its topics.
Report reportHead(const Checker& checker, const std::vector<Case>& cases, std::size_t p,
                  const std::string& notStarted) {
    const Settings& settings = checker.settings;
    Report r;
    r.name = settings.submissions[p].name;
    r.command = joinedWords(settings.submissions[p].command);
    r.notStarted = notStarted;
    r.reference = checker.reference.front();
    r.bits = settings.bits;
    r.seed = settings.seed;
    r.isolation = checker.isolation;
    r.strict = settings.strict;
    r.settings = {{"count", settings.count},
                  {"timeout", settings.timeout},
                  {"max-output", static_cast<double>(settings.maxOutput)},
                  {"memory", static_cast<double>(settings.memory)},
                  {"jobs", settings.jobs},
                  {"shrink-time", settings.shrinkSeconds},
                  {"shrink-runs", settings.shrinkRuns}};
    for (const std::string& t : topics())
        if (wanted(settings, t) && std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.topic == t; }))
            r.topics.push_back({t});
    return r;
}

// A failure to shrink: the first case of its kind, in the report of that submission.
struct Shrinking {
    std::size_t person;
    std::size_t at;  // the case
    std::size_t failure;
};

// Each case of submission p counted in its topic. Each distinct failure (its topic, its
// fault: the class and the differing words, and the reading that explains it) is to be
// shrunk from its first case; the other cases of the same are listed with it.
void tallyCases(const Settings& settings, const std::vector<Case>& cases, const Runs& runs, std::size_t p, Report& r,
                std::vector<Shrinking>& shrinking) {
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> first;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (runs.skipped[i]) continue;
        const Verdict& v = runs.verdicts[p][i];
        const std::string& why = runs.decided[p][i];
        r.cases.push_back({cases[i].name, cases[i].topic, v, why, runs.others[p][i].seconds});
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
        shrinking.push_back({p, i, r.failures.size()});
        Failure f;
        f.shrunk = cases[i];
        f.from = cases[i].name;
        f.topics = {cases[i].topic};
        f.verdict = v;
        f.decision = why;
        f.reference = runs.refs[i];
        f.other = runs.others[p][i];
        r.failures.push_back(f);
    }
}

// The report of each submission, its failures not yet shrunk, and which to shrink.
std::vector<Report> tally(const Checker& checker, const std::vector<Case>& cases, const Runs& runs,
                          const std::vector<std::string>& unstartable, std::vector<Shrinking>& shrinking) {
    std::vector<Report> reports;
    for (std::size_t p = 0; p < checker.settings.submissions.size(); ++p) {
        reports.push_back(reportHead(checker, cases, p, unstartable[p]));
        if (unstartable[p].empty()) tallyCases(checker.settings, cases, runs, p, reports.back(), shrinking);
    }
    return reports;
}

// A candidate of the shrinker still shows the failure: the same symptom, explained by the
// same reading. Every run of a candidate, pelunk's and the other's, gets the case's own
// time-out.
struct SameFailure {
    const Checker& checker;
    const Submission& submission;
    Limits limits;
    std::string want;  // the symptom
    std::string decision;

    // The candidate's runs and verdict are left in ref, other and v.
    bool operator()(const Case& c, RunResult& ref, RunResult& other, Verdict& v) const {
        ref = checker.runWatched(c, false, limits.seconds);
        if (!usable(ref)) return false;
        v = checker.judge(submission, c, ref, other, &limits);
        if (v.kind == Class::Agree || symptom(v) != want) return false;
        const std::string why = decisionKinds(ref).empty() ? "" : checker.explaining(c, ref, other, limits.seconds);
        return why == decision;
    }
};

// The failure shrunk from its case within the budget, and its shrunk case run once more for
// the report: its runs are those shown. When it does not hold again, the case as it was.
void shrinkFailure(const Checker& checker, const Submission& s, const Case& from, const RunResult& fromRef,
                   Failure& f) {
    const SameFailure same{checker, s, checker.limitsFor(fromRef), symptom(f.verdict), f.decision};
    const auto start = std::chrono::steady_clock::now();
    Budget budget;
    budget.most = checker.settings.shrinkRuns;
    budget.deadline = start + std::chrono::milliseconds(static_cast<long>(checker.settings.shrinkSeconds * 1000));
    const StillDiffers still = [&](const Case& c) {
        RunResult ref;
        RunResult other;
        Verdict v;
        return same(c, ref, other, v);
    };
    f.shrunk = shrinkCase(from, still, budget);
    f.shrinkRuns = budget.tries;
    f.shrinkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RunResult ref;
    RunResult other;
    Verdict v;
    if (same(f.shrunk, ref, other, v)) {
        f.reference = ref;
        f.reference.err.clear();
        f.other = other;
        f.verdict = v;
    } else {
        f.shrunk = from;
    }
}

// Each failure to shrink shrunk (unless --shrink-time or --shrink-runs is 0), with pelunk's
// listing of what it became.
void shrink(const Checker& checker, const std::vector<Case>& cases, const Runs& runs,
            const std::vector<Shrinking>& shrinking, std::vector<Report>& reports) {
    const Settings& settings = checker.settings;
    Progress progress(shrinking.size(), "differences shrunk");
    parallel(shrinking.size(), settings.jobs, [&](std::size_t k) {
        const Shrinking& job = shrinking[k];
        Failure& f = reports[job.person].failures[job.failure];
        f.linesBefore = static_cast<std::size_t>(std::count(f.shrunk.source.begin(), f.shrunk.source.end(), '\n'));
        if (settings.shrinkSeconds > 0 && settings.shrinkRuns > 0)
            shrinkFailure(checker, settings.submissions[job.person], cases[job.at], runs.refs[job.at], f);
        Case plain = f.shrunk;
        plain.input.clear();
        f.listing =
            runCase({checker.reference.front(), "--list=source"}, plain.source, "", checker.referenceLimits).out;
        progress.step();
    });
}

// One failure per class and shrunk program, under the first topic it showed in; the
// failures in the order of fixing, where pelunk decided apart after them.
void merge(Report& r) {
    std::vector<Failure> distinct;
    for (Failure& f : r.failures) {
        auto same = std::find_if(distinct.begin(), distinct.end(), [&](const Failure& d) {
            return d.verdict.kind == f.verdict.kind && d.decision == f.decision && d.shrunk.source == f.shrunk.source &&
                   d.shrunk.input == f.shrunk.input;
        });
        if (same == distinct.end()) {
            distinct.push_back(f);
            continue;
        }
        same->topics.push_back(f.topics.front());
        same->alike.push_back(f.from);
        same->alike.insert(same->alike.end(), f.alike.begin(), f.alike.end());
    }
    std::stable_sort(distinct.begin(), distinct.end(), [](const Failure& a, const Failure& b) {
        return std::make_pair(!a.decision.empty(), topicRank(a.topics.front())) <
               std::make_pair(!b.decision.empty(), topicRank(b.topics.front()));
    });
    r.failures = std::move(distinct);
}

// The report on standard output (text, a class's table, or JSON) and in the files asked
// for; the exit status: 0 all agree, 1 a difference, 2 a file not written.
int write(const Settings& settings, const std::vector<Report>& reports) {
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
    auto file = [&](const std::string& path, const std::string& content, const char* marker) {
        if (path.empty()) return;
        std::string error;
        if (!writeOwnFile(path, content, marker, error)) {
            std::fprintf(stderr, "pelunk-check: %s\n", error.c_str());
            ok = false;
        }
    };
    file(settings.report, toHtml(reports), HtmlMarker);
    file(settings.junit, toJunit(reports), JunitMarker);
    if (classRun) file(csvOf(settings), classCsv(reports), CsvMarker);
    if (!ok) return 2;
    return std::any_of(reports.begin(), reports.end(), [](const Report& r) { return r.failed(); }) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], KeeperFlag) == 0) return keeperMain(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    Settings settings = parse(argc, argv);
    const std::vector<std::string> unstartable = commands(settings);
    checkReportFiles(settings);
    const Checker checker = reference(settings);
    const std::vector<Case> cases = chosenCases(settings);
    if (!settings.saveCases.empty()) {
        saveCases(cases, settings.saveCases);
        return 0;
    }
    Runs runs = run(checker, cases, unstartable);
    explain(checker, cases, runs);
    std::vector<Shrinking> shrinking;
    std::vector<Report> reports = tally(checker, cases, runs, unstartable, shrinking);
    shrink(checker, cases, runs, shrinking, reports);
    for (Report& r : reports) merge(r);
    return write(settings, reports);
}
