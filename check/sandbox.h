// One run of a translator on one case, as the untrusted program it may be: `COMMAND [ARG]...
// prog.pas` in a working directory holding only prog.pas (one for each thread, emptied after
// every run), its input on standard
// input (then end of file), a small fixed environment, limits on wall time, CPU time,
// memory, file size and output, its own process group, and nothing it started left running
// afterwards. With Sandbox::Bwrap it also runs under bubblewrap: no network, and every file
// but its working directory read-only.
#pragma once
#include <string>
#include <vector>

enum class Sandbox { None, Bwrap };

struct Limits {
    double seconds = 10;           // wall time
    std::size_t output = 1 << 20;  // bytes of standard output kept; more is a flood
    std::size_t memoryMiB = 2048;  // data memory (RLIMIT_DATA); 0: no limit
    std::size_t fileMiB = 16;      // the size of any file it writes
    std::size_t errorKept = 8192;  // bytes of standard error kept
    Sandbox sandbox = Sandbox::None;
    bool trusted = false;  // pelunk itself: started directly, no keeper, no limits but time and output
};

struct RunResult {
    std::string out;
    std::string err;  // standard error, cut at Limits::errorKept; never compared
    int status = -1;  // the exit status, or -1 when ended by a signal
    int signal = 0;   // the signal that ended it, or 0
    bool timedOut = false;
    bool flooded = false;
    bool failed = false;  // the run could not be started at all (fork, a directory); see err
    double seconds = 0;
};

// Runs command + "prog.pas" on source and input. The command's words are passed as they
// are; the caller makes its paths absolute, since the run happens elsewhere.
RunResult runCase(const std::vector<std::string>& command, const std::string& source, const std::string& input,
                  const Limits& limits);

// Sets up what every run needs, once, before any thread starts: the scratch folder of this
// pelunk-check (removed by finishRuns) and the limit on processes.
bool prepareRuns(std::string& error);
void finishRuns();

// pelunk-check started as the keeper of one thread's runs (by runCase): its arguments are
// KeeperFlag and the limit on processes; fd 3 is its socket.
inline constexpr const char* KeeperFlag = "--keeper-of-runs";
int keeperMain(int argc, char** argv);

// Whether bubblewrap runs here (it needs user namespaces, which a container may deny).
bool bwrapWorks();
