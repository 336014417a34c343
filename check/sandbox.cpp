// Each run goes through a keeper: a child of pelunk-check that becomes the subreaper of
// everything the run starts, starts the command in a process group of its own, waits for it,
// then kills the group and every process that was handed to it as an orphan, until it has no
// child left. Only then does it end, so standard output and error reach end of file once
// nothing of the run is left. pelunk-check reads both as they come (the output up to its
// cap) and kills the group when the wall time is up or the output overflows.
#include "check/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string scratch;  // this pelunk-check's folder for working directories and inputs
std::string self;     // this program, which is also the keeper of every run
rlim_t processLimit = RLIM_INFINITY;
std::atomic<unsigned> nextCase{0};

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, text);
    return close(fd) == 0 && ok;
}

// The processes of this user now: the limit on processes leaves room for this many more.
rlim_t processesOfUser() {
    rlim_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        struct stat st {};
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] < '0' || name[0] > '9') continue;
        if (stat(entry.path().c_str(), &st) == 0 && st.st_uid == getuid()) ++count;
    }
    return count;
}

// Removes a working directory, even one whose permissions the run took away.
void removeTree(const std::string& dir) {
    std::error_code ec;
    if (fs::remove_all(dir, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
}

// In the keeper: kills every child it has, reaps them, and does so again for the orphans
// they leave to it, until none is left. Only system calls: the keeper is a fork of a
// process with threads.
void killEveryChild() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", getpid(), getpid());
    for (;;) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char list[4096];
            const ssize_t n = read(fd, list, sizeof list - 1);
            close(fd);
            pid_t pid = 0;
            for (ssize_t i = 0; i < n; ++i) {
                if (list[i] >= '0' && list[i] <= '9') {
                    pid = pid * 10 + (list[i] - '0');
                } else if (pid > 0) {
                    kill(-pid, SIGKILL);
                    kill(pid, SIGKILL);
                    pid = 0;
                }
            }
        }
        int status = 0;
        if (waitpid(-1, &status, 0) < 0 && errno == ECHILD) return;
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
};

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The words of the command line and of the environment, ready for execve.
struct Exec {
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;
    void seal() {
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

Exec commandLine(const std::vector<std::string>& command, const std::string& dir, Sandbox sandbox) {
    Exec e;
    if (sandbox == Sandbox::Bwrap) {
        e.words = {"/usr/bin/bwrap",
                   "--ro-bind",
                   "/",
                   "/",
                   "--dev",
                   "/dev",
                   "--proc",
                   "/proc",
                   "--bind",
                   dir,
                   dir,
                   "--chdir",
                   dir,
                   "--unshare-net",
                   "--unshare-pid",
                   "--unshare-ipc",
                   "--unshare-uts",
                   "--die-with-parent",
                   "--new-session",
                   "--"};
    }
    e.words.insert(e.words.end(), command.begin(), command.end());
    e.words.emplace_back("prog.pas");
    e.environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir, "TMPDIR=" + dir, "LC_ALL=C", "LANG=C"};
    e.seal();
    return e;
}

void setLimit(int resource, rlim_t value) {
    struct rlimit limit {};
    limit.rlim_cur = value;
    limit.rlim_max = value;
    struct rlimit now {};
    if (getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY && now.rlim_max < value) {
        limit.rlim_cur = now.rlim_max;
        limit.rlim_max = now.rlim_max;
    }
    setrlimit(resource, &limit);
}

[[noreturn]] void runCommand(const Exec& e, const std::string& dir, const Limits& limits) {
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    const auto cpu = static_cast<rlim_t>(limits.seconds) + 2;
    setLimit(RLIMIT_CPU, cpu);
    setLimit(RLIMIT_AS, static_cast<rlim_t>(limits.memoryMiB) << 20);
    setLimit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.fileMiB) << 20);
    setLimit(RLIMIT_CORE, 0);
    if (processLimit != RLIM_INFINITY) setLimit(RLIMIT_NPROC, processLimit);
    close(3);
    if (chdir(dir.c_str()) == 0) execve(e.argv[0], e.argv.data(), e.envp.data());
    const char* why = std::strerror(errno);
    (void)!write(2, "pelunk-check: cannot run the command: ", 38);
    (void)!write(2, why, std::strlen(why));
    (void)!write(2, "\n", 1);
    _exit(127);
}

// The keeper: fds 0, 1, 2 are the run's input, output and error, fd 3 tells pelunk-check
// the process group, then (after the cleanup) the status.
[[noreturn]] void keep(const Exec& e, const std::string& dir, const Limits& limits) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = fork();
    if (child == 0) runCommand(e, dir, limits);
    int status = 0;
    if (child > 0) {
        setpgid(child, child);
        (void)!write(3, &child, sizeof child);
        close(0);
        close(1);
        close(2);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        kill(-child, SIGKILL);
    } else {
        status = -1;
    }
    killEveryChild();
    (void)!write(3, &status, sizeof status);
    _exit(0);
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool prepareRuns(std::string& error) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    std::string name = base + "/pelunk-check.XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        error = "cannot make a scratch folder in " + base + ": " + std::strerror(errno);
        return false;
    }
    scratch = name;
    std::error_code ec;
    self = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        error = "cannot find this program (/proc/self/exe): " + ec.message();
        return false;
    }
    if (getuid() != 0) processLimit = processesOfUser() + 256;
    return true;
}

void finishRuns() {
    if (!scratch.empty()) removeTree(scratch);
}

int keeperMain(int argc, char** argv) {
    if (argc < 9) return 2;
    const std::string dir = argv[2];
    Limits limits;
    limits.seconds = std::strtod(argv[3], nullptr);
    limits.memoryMiB = std::strtoul(argv[4], nullptr, 10);
    limits.fileMiB = std::strtoul(argv[5], nullptr, 10);
    processLimit = std::strtoull(argv[6], nullptr, 10);
    Exec e;
    e.words.assign(argv + 7, argv + argc);
    for (char** env = environ; *env != nullptr; ++env) e.environment.emplace_back(*env);
    e.seal();
    keep(e, dir, limits);
}

bool bwrapWorks() {
    if (access("/usr/bin/bwrap", X_OK) != 0) return false;
    Limits limits;
    limits.seconds = 10;
    limits.sandbox = Sandbox::Bwrap;
    const RunResult r = runCase({"/bin/sh", "-c", "test -f \"$1\" && echo ok", "sh"}, "", "", limits);
    return r.status == 0 && r.out == "ok\n";
}

RunResult runCase(const std::vector<std::string>& command, const std::string& source, const std::string& input,
                  const Limits& limits) {
    RunResult r;
    const unsigned number = nextCase++;
    const std::string dir = scratch + "/case" + std::to_string(number);
    const std::string inputFile = scratch + "/input" + std::to_string(number);
    if (mkdir(dir.c_str(), 0700) != 0 || !writeFile(dir + "/prog.pas", source) || !writeFile(inputFile, input)) {
        r.failed = true;
        r.err = "pelunk-check: cannot prepare " + dir + ": " + std::strerror(errno);
        removeTree(dir);
        unlink(inputFile.c_str());
        return r;
    }
    int in = open(inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    unlink(inputFile.c_str());
    const Exec e = commandLine(command, dir, limits.sandbox);
    Pipe out;
    Pipe err;
    Pipe control;
    if (in < 0 || !out.open() || !err.open() || !control.open()) {
        r.failed = true;
        r.err = std::string("pelunk-check: cannot make the pipes: ") + std::strerror(errno);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t keeper = -1;
    if (!r.failed && limits.trusted) {
        // pelunk itself: started directly in its own process group, with no keeper.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out.write, 1);
        posix_spawn_file_actions_adddup2(&actions, err.write, 2);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        if (posix_spawn(&keeper, e.argv[0], &actions, &attributes, e.argv.data(), e.envp.data()) != 0) keeper = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    } else if (!r.failed) {
        // The keeper is this program started afresh (posix_spawn, without copying this
        // process): a fork of pelunk-check, with all its cases in memory, would cost more
        // than the run itself.
        std::vector<std::string> words = {self,
                                          KeeperFlag,
                                          dir,
                                          std::to_string(limits.seconds),
                                          std::to_string(limits.memoryMiB),
                                          std::to_string(limits.fileMiB),
                                          std::to_string(processLimit)};
        words.insert(words.end(), e.words.begin(), e.words.end());
        Exec k;
        k.words = std::move(words);
        k.environment = e.environment;
        k.seal();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out.write, 1);
        posix_spawn_file_actions_adddup2(&actions, err.write, 2);
        posix_spawn_file_actions_adddup2(&actions, control.write, 3);
        if (posix_spawn(&keeper, self.c_str(), &actions, nullptr, k.argv.data(), k.envp.data()) != 0) keeper = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    closeFd(in);
    closeFd(out.write);
    closeFd(err.write);
    closeFd(control.write);
    if (keeper < 0 && !r.failed) {
        r.failed = true;
        r.err = std::string("pelunk-check: cannot start a run: ") + std::strerror(errno);
    }

    pid_t group = limits.trusted ? keeper : 0;
    std::string control_bytes;
    bool killed = false;
    double killedAt = 0;
    char buffer[65536];
    while (keeper > 0 && (out.read >= 0 || err.read >= 0 || control.read >= 0)) {
        struct pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {control.read, POLLIN, 0}};
        const double elapsed = since(start);
        if (!killed && elapsed > limits.seconds) {
            r.timedOut = true;
            killed = true;
            killedAt = elapsed;
        }
        if (killed && group > 0) {
            kill(-group, SIGKILL);
            kill(group, SIGKILL);
        }
        if (killed && elapsed > killedAt + 10) {
            kill(keeper, SIGKILL);  // a keeper that cannot clean up in time: stop waiting for it
            break;
        }
        const double left = killed ? 0.05 : limits.seconds - elapsed + 0.001;
        const int ms = static_cast<int>(std::min(left, 1.0) * 1000) + 1;
        if (poll(fds, 3, ms) < 0 && errno != EINTR) break;
        int* reading[3] = {&out.read, &err.read, &control.read};
        for (int k = 0; k < 3; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            int& fd = *reading[k];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closeFd(fd);
                continue;
            }
            const auto count = static_cast<std::size_t>(n);
            if (k == 0) {
                const std::size_t room = limits.output - std::min(limits.output, r.out.size());
                r.out.append(buffer, std::min(room, count));
                if (count > room && !r.flooded) {
                    r.flooded = true;
                    killed = true;
                    killedAt = since(start);
                }
            } else if (k == 1) {
                r.err.append(buffer, std::min(limits.errorKept - std::min(limits.errorKept, r.err.size()), count));
            } else {
                control_bytes.append(buffer, count);
                if (group == 0 && control_bytes.size() >= sizeof(pid_t))
                    std::memcpy(&group, control_bytes.data(), sizeof(pid_t));
            }
        }
    }
    closeFd(out.read);
    closeFd(err.read);
    closeFd(control.read);
    if (keeper > 0) {
        int ks = 0;
        while (waitpid(keeper, &ks, 0) < 0 && errno == EINTR) {
        }
        if (limits.trusted) {
            kill(-keeper, SIGKILL);  // anything it left in its group
            control_bytes.assign(reinterpret_cast<const char*>(&keeper), sizeof keeper);
            control_bytes.append(reinterpret_cast<const char*>(&ks), sizeof ks);
        }
    }
    r.seconds = since(start);
    if (control_bytes.size() >= sizeof(pid_t) + sizeof(int)) {
        int status = 0;
        std::memcpy(&status, control_bytes.data() + sizeof(pid_t), sizeof status);
        if (status == -1) {
            r.failed = true;
        } else if (WIFEXITED(status)) {
            r.status = WEXITSTATUS(status);
            // bubblewrap ends with 128 + the signal that ended the command.
            if (limits.sandbox == Sandbox::Bwrap && r.status > 128 && r.status < 128 + NSIG) {
                r.signal = r.status - 128;
                r.status = -1;
            }
        } else if (WIFSIGNALED(status)) {
            r.signal = WTERMSIG(status);
        }
    } else if (!r.failed) {
        r.failed = true;
        r.err += "pelunk-check: the run ended without a status\n";
    }
    removeTree(dir);
    return r;
}
