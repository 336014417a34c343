// One run of a translator on one case, as the untrusted program it may be: `COMMAND [ARG]...
// prog.pas` in a working directory holding only prog.pas (one for each thread, emptied after
// every run), its input on standard
// input (then end of file), a small fixed environment, limits on wall time, CPU time,
// memory, file size and output, its own process group, and nothing it started left running
// afterwards (a PID namespace and a control group of its own where the system allows them).
// With Sandbox::Bwrap it also runs under bubblewrap: no capabilities, no network, and of the
// host's files only the system's, its own and its working directory seen.
#pragma once
#include <string>
#include <vector>

enum class Sandbox { None, Bwrap };

struct Limits {
    double seconds = 10;           // wall time
    std::size_t output = 1 << 20;  // bytes of standard output kept; more is a flood
    std::size_t memoryMiB = 2048;  // data memory of each process (RLIMIT_DATA), and of all together
                                   // where a memory cgroup is available; 0: no limit
    std::size_t fileMiB = 16;      // the size of any file it writes
    std::size_t errorKept = 8192;  // bytes of standard error kept
    Sandbox sandbox = Sandbox::None;
    bool trusted = false;  // pelunk itself: started directly, no keeper, no limits but time and output
};

// The processor time of each of a run's processes (RLIMIT_CPU, then SIGXCPU): its wall time
// and 2 s more.
inline long cpuSeconds(const Limits& limits) { return static_cast<long>(limits.seconds) + 2; }

struct RunResult {
    std::string out;
    std::string err;  // standard error, cut at Limits::errorKept; never compared
    int status = -1;  // the exit status, or -1 when ended by a signal
    int signal = 0;   // the signal that ended it, or 0
    bool timedOut = false;
    bool flooded = false;
    bool failed = false;         // the run could not be started at all (fork, a directory); see err
    bool memoryReached = false;  // its control group reached the memory limit
    double seconds = 0;
    long long stepLimit = 0;  // a run of pelunk's: the --max-steps it ran under
};

// Runs command + "prog.pas" on source and input. The command's words are passed as they
// are; the caller makes its paths absolute, since the run happens elsewhere.
RunResult runCase(const std::vector<std::string>& command, const std::string& source, const std::string& input,
                  const Limits& limits);

// Sets up what every run needs, once, before any thread starts: the scratch folder of this
// pelunk-check and its control groups (removed by finishRuns), the limit on processes, and
// the thread that ends every run and removes them on SIGINT, SIGTERM or SIGHUP, then exits
// with 128 + the signal.
bool prepareRuns(std::string& error);
void finishRuns();

// Files and folders no run under bubblewrap may reach unless its own command names them:
// paths (the reference, the corpus, the class file), with pelunk, pelunk16 and pelunk-check
// beside this program and where they are installed, and the words of every submission's
// command that name files outside the system's folders. After prepareRuns, before the runs.
void hideFromRuns(const std::vector<std::string>& paths, const std::vector<std::string>& submissionWords);

// The default limit on a run's memory, in MiB: half the machine's memory shared among its
// cores (the default number of runs at once), between 256 and 2048.
std::size_t defaultMemoryMiB();

// What the isolation holds, in a line of the report.
std::string isolationSummary(Sandbox sandbox);

// pelunk-check started as the keeper of one thread's runs (by runCase): its arguments are
// KeeperFlag and the limit on processes; fd 3 is its socket.
inline constexpr const char* KeeperFlag = "--keeper-of-runs";
int keeperMain(int argc, char** argv);

// Whether bubblewrap runs here (it needs user namespaces, which a container may deny).
bool bwrapWorks();

// The PATH of every run.
inline constexpr const char* RunPath = "/usr/local/bin:/usr/bin:/bin";
