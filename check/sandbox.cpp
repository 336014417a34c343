// Each run of a submission goes through a keeper: a child of pelunk-check, one for each thread
// that runs cases, started once and kept for all the runs of that thread. It is the subreaper
// of everything a run starts. For each run it gets the command, the limits and the run's
// input, output and error over a socket, forks the command into a process group of its own,
// tells pelunk-check the group, waits for the command, then kills the group and every process
// handed to it as an orphan, until it has no child left; only then does it send the status,
// so nothing of a run outlives it. Where it may, it starts the command as the second process
// of a PID namespace of its own, under a small first process that reaps what the command
// leaves and reports its status: when that first process ends, the kernel kills everything
// left in the namespace, and nothing in it can reach the keeper to kill it. Where the system
// lets it, each run is also in a control group of its own (check/run_group.h), killed whole
// after the run, its memory limited as one; as root, each keeper has an empty network
// namespace of its own, shared by its runs one after the other. pelunk-check reads output
// and error as they come (the output up to its cap) and kills the group when the wall time
// is up or the output overflows. SIGINT, SIGTERM and SIGHUP are taken by a thread of pelunk-check's own, which
// ends every run and removes the scratch folder before it exits.
#include "check/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "check/run_group.h"

namespace fs = std::filesystem;

namespace {

std::string scratch;  // this pelunk-check's folder for working directories and inputs
std::string etc;      // the copy of what a run sees of /etc, in scratch; "": bound one by one
std::string self;     // this program, which is also the keeper of every run
rlim_t processLimit = RLIM_INFINITY;
GroupPlaces places;                    // where the runs' control groups go
std::vector<std::string> hiddenPaths;  // what no run under bubblewrap may see, unless it names it

// Whether a PID namespace of its own can still be tried for a run (root may; others need
// a user namespace, which is not tried).
bool pidNamespaces = true;

// Whether each keeper, and so every run it keeps, has a network namespace of its own with
// nothing in it (root may): cheaper than one for each run, which bubblewrap makes otherwise.
// The runs of a keeper come one after the other, each killed whole before the next.
bool ownNetwork = false;

// The processes pelunk-check started and has not reaped yet: keepers by their id, pelunk's own
// runs by their process group (negative). Once stopping, none is started any more.
std::mutex liveLock;
std::set<pid_t> live;
std::atomic<bool> stopping{false};

// A thread that finds its run ended by the stop waits here for pelunk-check's end, so that
// nothing it does next (a report, an exit) comes first.
void parkWhenStopping() {
    while (stopping) pause();
}

// Adds a process just started; false, and the process killed, when pelunk-check is stopping.
bool enlist(pid_t pid) {
    const std::lock_guard<std::mutex> hold(liveLock);
    if (stopping) {
        kill(pid, SIGKILL);
        return false;
    }
    live.insert(pid);
    return true;
}

void delist(pid_t pid) {
    const std::lock_guard<std::mutex> hold(liveLock);
    live.erase(pid);
}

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
        int status = 0;
        const pid_t gone = waitpid(-1, &status, WNOHANG);
        if (gone < 0 && errno == ECHILD) return;  // no child, and so no orphan: the common end
        if (gone > 0) continue;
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

// What of /etc a program may need to start: the loader's cache, the names of users and
// groups, the time zone, the links of the alternatives, and the settings of the usual
// language systems (Java's, Python's, Perl's, Free Pascal's). Nothing else: no keys, no
// secrets of the host.
constexpr const char* EtcKept[] = {"ld.so.cache", "ld.so.conf",     "ld.so.conf.d", "alternatives", "passwd",
                                   "group",       "nsswitch.conf",  "localtime",    "timezone",     "hosts",
                                   "host.conf",   "gai.conf",       "protocols",    "services",     "mime.types",
                                   "os-release",  "debian_version", "terminfo",     "perl",         "fpc.cfg"};
constexpr const char* EtcKeptPrefixes[] = {"java", "python", "fpc-"};

bool keptOfEtc(const std::string& name) {
    return std::any_of(std::begin(EtcKept), std::end(EtcKept), [&](const char* k) { return name == k; }) ||
           std::any_of(std::begin(EtcKeptPrefixes), std::end(EtcKeptPrefixes),
                       [&](const char* k) { return name.rfind(k, 0) == 0; });
}

// What a run sees of /etc copied once into the scratch folder, so that each run binds one
// folder, not twenty files (each a mount, and mounts are made one at a time on the whole
// machine); "" where it cannot be copied.
std::string copyOfEtc() {
    std::string copy = scratch + "/etc";
    std::error_code ec;
    if (!fs::create_directory(copy, ec)) return "";
    for (const auto& entry : fs::directory_iterator("/etc", ec)) {
        const std::string name = entry.path().filename().string();
        if (!keptOfEtc(name)) continue;
        fs::copy(entry.path(), fs::path(copy) / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 ec);
        if (ec) break;
    }
    if (!ec) return copy;
    fs::remove_all(copy, ec);
    return "";
}

bool isUnder(const std::string& path, const std::string& root) {
    return root == "/" ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') ||
           path == root;
}

bool bwrapSizes = false;  // whether bubblewrap takes --size (found by bwrapWorks)

// Whether path is among the system's files every run sees.
bool isSystem(const std::string& path) {
    for (const char* root : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc", "/dev", "/proc"})
        if (isUnder(path, root)) return true;
    return false;
}

// A folder a run may not get whole: the root, a folder right under it, a home directory.
bool tooWide(const fs::path& folder) {
    const std::string f = folder.lexically_normal().string();
    const char* home = std::getenv("HOME");
    return f == "/" || folder.parent_path() == "/" || folder.parent_path() == "/home" ||
           (home != nullptr && fs::path(home).lexically_normal() == folder.lexically_normal());
}

// The folders and files the command's words name, as they are and with their links
// followed: each file's folder (or the file alone where its folder is too wide), each folder.
std::vector<std::string> ownPaths(const std::vector<std::string>& command) {
    std::vector<std::string> paths;
    auto add = [&](const fs::path& p) {
        std::error_code ec;
        if (p.empty() || p.is_relative() || !fs::exists(p, ec) || isSystem(p.lexically_normal().string())) return;
        const bool folder = fs::is_directory(p, ec);
        const fs::path keep = folder || tooWide(p.parent_path()) ? p : p.parent_path();
        if (folder && tooWide(p)) return;
        const std::string k = keep.lexically_normal().string();
        if (std::find(paths.begin(), paths.end(), k) == paths.end()) paths.push_back(k);
    };
    for (const std::string& word : command) {
        std::error_code ec;
        add(fs::path(word));
        add(fs::weakly_canonical(fs::path(word), ec));
    }
    return paths;
}

Exec commandLine(const std::vector<std::string>& command, const std::string& dir, const Limits& limits) {
    Exec e;
    if (limits.sandbox == Sandbox::Bwrap) {
        auto& w = e.words;
        // No capabilities, as root too, and a user namespace where there may be one: nothing
        // of the host can be mounted again, or written but the working directory.
        w = {"/usr/bin/bwrap",
             "--unshare-user-try",
             "--cap-drop",
             "ALL",
             "--unshare-pid",
             "--unshare-ipc",
             "--unshare-uts",
             "--unshare-cgroup-try",
             "--die-with-parent",
             "--new-session",
             "--ro-bind",
             "/usr",
             "/usr"};
        for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
            std::error_code ec;
            const auto status = fs::symlink_status(top, ec);
            if (fs::is_symlink(status)) {
                w.insert(w.end(), {"--symlink", fs::read_symlink(top, ec).string(), top});
            } else if (fs::is_directory(status)) {
                w.insert(w.end(), {"--ro-bind", top, top});
            }
        }
        std::error_code ec;
        if (!etc.empty()) w.insert(w.end(), {"--ro-bind", etc, "/etc"});
        for (const auto& entry : fs::directory_iterator("/etc", ec))
            if (etc.empty() && keptOfEtc(entry.path().filename().string()))
                w.insert(w.end(), {"--ro-bind", entry.path().string(), entry.path().string()});
        if (!ownNetwork) w.emplace_back("--unshare-net");
        // The private /tmp and /dev/shm hold at most the run's memory (in memory they are),
        // where bubblewrap can say so (since 0.10).
        w.insert(w.end(), {"--proc", "/proc", "--dev", "/dev"});
        for (const char* inMemory : {"/dev/shm", "/tmp"}) {
            if (limits.memoryMiB > 0 && bwrapSizes)
                w.insert(w.end(), {"--size", std::to_string(limits.memoryMiB << 20)});
            w.insert(w.end(), {"--tmpfs", inMemory});
        }
        const std::vector<std::string> own = ownPaths(command);
        for (const std::string& p : own) w.insert(w.end(), {"--ro-bind", p, p});
        // What it must not reach, where it lies in what it sees: the reference, the corpus,
        // the other submissions, the other runs; unless its command names it.
        std::vector<std::string> hidden = hiddenPaths;
        std::vector<std::string> readOnly;  // the empty folders put over hidden ones
        hidden.push_back(scratch);
        for (const std::string& h : hidden) {
            if (std::find(command.begin(), command.end(), h) != command.end()) continue;
            const bool seen = isUnder(h, "/usr") || std::any_of(own.begin(), own.end(), [&](const std::string& p) {
                                  return isUnder(h, p) && h != p;
                              });
            const bool inside = std::any_of(hidden.begin(), hidden.end(), [&](const std::string& outer) {
                return outer != h && isUnder(h, outer) && fs::is_directory(outer, ec);
            });
            if (!seen || inside || !fs::exists(h, ec)) continue;
            if (fs::is_directory(h, ec)) {
                w.insert(w.end(), {"--tmpfs", h});
                readOnly.push_back(h);
            } else {
                w.insert(w.end(), {"--ro-bind", scratch + "/hidden", h});
            }
        }
        w.insert(w.end(), {"--bind", dir, dir});
        for (const std::string& h : readOnly) w.insert(w.end(), {"--remount-ro", h});
        w.insert(w.end(), {"--chdir", dir, "--"});
    }
    e.words.insert(e.words.end(), command.begin(), command.end());
    e.words.emplace_back("prog.pas");
    e.environment = {std::string("PATH=") + RunPath, "HOME=" + dir, "TMPDIR=" + dir, "LC_ALL=C", "LANG=C"};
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

// In the child that becomes the command: its limits, and then the command. Only system
// calls: the child of a vfork shares the keeper's memory.
[[noreturn]] void runCommand(const Exec& e, const std::string& dir, const Limits& limits, bool ownGroup) {
    if (ownGroup) setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    setLimit(RLIMIT_CPU, static_cast<rlim_t>(cpuSeconds(limits)));
    // The data memory, not the address space: a Java virtual machine or a sanitized build
    // reserves far more address space than it uses.
    if (limits.memoryMiB > 0) setLimit(RLIMIT_DATA, static_cast<rlim_t>(limits.memoryMiB) << 20);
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

volatile sig_atomic_t askedToEnd = 0;  // in the keeper: pelunk-check asked it to end

// The first process of a run's PID namespace: it starts the command, reaps whatever is handed
// to it, and when the command ends writes its status to report and ends, and with it
// everything left in the namespace.
[[noreturn]] void firstOfNamespace(const Exec& e, const std::string& dir, const Limits& limits, const int (&fds)[3],
                                   int report) {
    signal(SIGTERM, SIG_DFL);  // the keeper's way to end; nothing in the namespace can send it
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const pid_t command = fork();
    if (command == 0) {
        close(report);
        dup2(fds[0], 0);
        dup2(fds[1], 1);
        dup2(fds[2], 2);
        runCommand(e, dir, limits, false);
    }
    for (const int fd : fds) close(fd);
    int status = -1;
    for (;;) {
        int any = 0;
        const pid_t gone = wait(&any);
        if (gone == command) {
            status = any;
            break;
        }
        if (gone < 0 && errno != EINTR) break;
    }
    (void)!write(report, &status, sizeof status);
    _exit(0);
}

// What pelunk-check sends the keeper for a run, before the words: the working directory,
// the command's words and its environment, each ending in a NUL; the run's input, output
// and error go along as file descriptors.
struct Request {
    double seconds;
    std::uint64_t memoryMiB;
    std::uint64_t fileMiB;
    std::uint32_t words;
    std::uint32_t environment;
};
constexpr std::size_t RequestRoom = 1 << 17;  // bytes of one request at most

// Sends text with the file descriptors fds (none when count is 0) as one message.
bool sendMessage(int socket, const void* data, std::size_t size, const int* fds, std::size_t count) {
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char room[CMSG_SPACE(3 * sizeof(int))] = {};
    if (count > 0) {
        message.msg_control = room;
        message.msg_controllen = CMSG_SPACE(count * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(count * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds, count * sizeof(int));
    }
    for (;;) {
        const ssize_t n = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n) == size;
        if (errno != EINTR) return false;
    }
}

// What the keeper sends at the end of a run.
struct Ending {
    int status;         // as waitpid gives it, or -1
    int memoryReached;  // the run's group reached its memory limit
};

// The keeper's side of one run: a request taken apart, the command started and waited for,
// everything it left killed and reaped.
void keepOne(int socket, const char* data, std::size_t size, const int (&fds)[3]) {
    Request q{};
    int status = -1;
    pid_t child = -1;
    int report[2] = {-1, -1};  // the first process of a namespace writes the status here
    RunGroup group;
    if (size >= sizeof q) {
        std::memcpy(&q, data, sizeof q);
        std::vector<std::string> strings;
        for (std::size_t at = sizeof q; at < size;) {
            const std::size_t end = std::string_view(data + at, size - at).find('\0');
            if (end == std::string_view::npos) break;
            strings.emplace_back(data + at, end);
            at += end + 1;
        }
        if (strings.size() == 1 + std::size_t{q.words} + q.environment && q.words > 0) {
            Exec e;
            const std::string dir = strings[0];
            e.words.assign(strings.begin() + 1, strings.begin() + 1 + q.words);
            e.environment.assign(strings.begin() + 1 + q.words, strings.end());
            e.seal();
            Limits limits;
            limits.seconds = q.seconds;
            limits.memoryMiB = q.memoryMiB;
            limits.fileMiB = q.fileMiB;
            static unsigned runs = 0;  // of this keeper, for the names of their groups
            group.make(places, "run" + std::to_string(getpid()) + "." + std::to_string(++runs), q.memoryMiB);
            if (pidNamespaces && pipe2(report, O_CLOEXEC) == 0) {
                // A fork into a namespace of its own (the keeper has no threads).
                child =
                    static_cast<pid_t>(syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
                if (child == 0) {
                    close(report[0]);
                    if (!group.join()) _exit(127);
                    firstOfNamespace(e, dir, limits, fds, report[1]);
                }
                close(report[1]);
                if (child < 0) {
                    pidNamespaces = false;
                    closeFd(report[0]);
                }
            }
            if (child < 0) {
                // vfork: the keeper waits, sharing its memory, until the command is exec'd;
                // the child only makes system calls, writes nothing of the keeper's and never
                // returns from here. A fork would copy the keeper's page tables for every run.
                // NOLINTBEGIN(clang-analyzer-security.insecureAPI.vfork,clang-analyzer-unix.Vfork)
                child = vfork();
                if (child == 0) {
                    dup2(fds[0], 0);
                    dup2(fds[1], 1);
                    dup2(fds[2], 2);
                    if (!group.join()) _exit(127);
                    runCommand(e, dir, limits, true);
                }
                // NOLINTEND(clang-analyzer-security.insecureAPI.vfork,clang-analyzer-unix.Vfork)
            }
        }
    }
    for (const int fd : fds) close(fd);
    if (child > 0) {
        setpgid(child, child);
        sendMessage(socket, &child, sizeof child, nullptr, 0);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR && askedToEnd == 0) {
        }
        kill(-child, SIGKILL);
    } else {
        sendMessage(socket, &child, sizeof child, nullptr, 0);
    }
    group.kill();
    killEveryChild();
    if (report[0] >= 0) {
        // The command's own status; where the first process was killed before it could
        // say (a time-out), the status of that.
        int said = -1;
        if (read(report[0], &said, sizeof said) == sizeof said && said != -1) status = said;
        closeFd(report[0]);
    }
    const Ending ending{status, group.memoryReached() ? 1 : 0};
    group.remove();
    sendMessage(socket, &ending, sizeof ending, nullptr, 0);
}

// The keeper: fd 3 is its socket to pelunk-check; it ends when pelunk-check closes it.
[[noreturn]] void keep(int socket) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (getppid() == 1) _exit(0);  // pelunk-check ended before the line above
    // SIGTERM from pelunk-check: the run going is ended as at its end, and so is the keeper.
    struct sigaction take {};
    take.sa_handler = [](int) { askedToEnd = 1; };
    sigaction(SIGTERM, &take, nullptr);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
    std::vector<char> data(RequestRoom);
    for (;;) {
        if (askedToEnd != 0) _exit(0);
        iovec part{data.data(), data.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char room[CMSG_SPACE(3 * sizeof(int))] = {};
        message.msg_control = room;
        message.msg_controllen = sizeof room;
        const ssize_t n = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(0);
        int fds[3] = {-1, -1, -1};
        std::size_t count = 0;
        for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h)) {
            if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
            count = std::min<std::size_t>(3, (h->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            std::memcpy(fds, CMSG_DATA(h), count * sizeof(int));
        }
        keepOne(socket, data.data(),
                count == 3 && (message.msg_flags & MSG_TRUNC) == 0 ? static_cast<std::size_t>(n) : 0, fds);
    }
}

// The keeper of this thread's runs, started at its first run.
struct Keeper {
    pid_t pid = -1;
    int socket = -1;
    Keeper() = default;
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    ~Keeper() { stop(); }
    void stop() {
        closeFd(socket);
        if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            delist(pid);
        }
        pid = -1;
    }
    bool start() {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
        Exec k;
        k.words = {self,
                   KeeperFlag,
                   std::to_string(processLimit),
                   places.killing,
                   places.memory,
                   places.memoryIsV2 ? "2" : "1",
                   ownNetwork ? "network" : "-"};
        k.seal();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        if (posix_spawn(&pid, self.c_str(), &actions, nullptr, k.argv.data(), k.envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pair[1]);
        socket = pair[0];
        if (pid > 0 && !enlist(pid)) stop();
        if (pid < 0) closeFd(socket);
        return pid > 0;
    }
};

thread_local Keeper keeper;

// The working directory of this thread's runs: made once, emptied after each run, so that
// every run finds it holding only its own prog.pas; made afresh when a run left it in a
// state that cannot be emptied simply.
struct Workplace {
    std::string dir;
    Workplace() = default;
    Workplace(const Workplace&) = delete;
    Workplace& operator=(const Workplace&) = delete;
    ~Workplace() {
        if (!dir.empty()) removeTree(dir);
    }
    bool ready(const std::string& source) {
        if (dir.empty()) {
            std::string name = scratch + "/run.XXXXXX";
            if (mkdtemp(name.data()) == nullptr) return false;
            dir = name;
        }
        return writeFile(dir + "/prog.pas", source);
    }
    // Empties it: only prog.pas, a plain file of one link, is taken out by name; anything
    // else there makes a new directory. After pelunk itself (trusted), prog.pas is all
    // there is.
    void empty(bool trusted) {
        if (trusted && unlink((dir + "/prog.pas").c_str()) == 0) return;
        bool plain = false;
        DIR* d = opendir(dir.c_str());
        if (d != nullptr) {
            plain = true;
            while (const dirent* entry = readdir(d)) {
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..") continue;
                struct stat st {};
                plain = plain && name == "prog.pas" &&
                        fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                        st.st_nlink == 1 && unlinkat(dirfd(d), entry->d_name, 0) == 0;
            }
            closedir(d);
        }
        if (!plain) {
            removeTree(dir);
            dir.clear();
        }
    }
};

thread_local Workplace workplace;

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

namespace {

// The thread that takes SIGINT, SIGTERM and SIGHUP (blocked in every other thread): it ends
// every run, removes what this pelunk-check made and exits with 128 + the signal.
void watchSignals(sigset_t set) {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    std::vector<pid_t> keepers;
    {
        const std::lock_guard<std::mutex> hold(liveLock);
        stopping = true;
        for (const pid_t pid : live) {
            // A keeper ends its run as at its end, orphans included; pelunk's own runs go.
            kill(pid, pid > 0 ? SIGTERM : SIGKILL);
            if (pid > 0) keepers.push_back(pid);
        }
    }
    // A keeper that does not end in a few seconds is killed (its runs die with it, as far
    // as a PID namespace or a control group reach).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (const pid_t pid : keepers) {
        pid_t gone = 0;  // the keeper, or -1 where a thread of the runs reaped it first
        while ((gone = waitpid(pid, nullptr, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (gone == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    removeGroups(places);
    // A thread may still be writing a case into its working directory.
    for (int i = 0; i < 100 && fs::exists(scratch); ++i) {
        removeTree(scratch);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _exit(128 + signal);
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
    // What covers a hidden file: empty, and readable by no one without a capability.
    if (!writeFile(scratch + "/hidden", "") || chmod((scratch + "/hidden").c_str(), 0) != 0) {
        error = "cannot make " + scratch + "/hidden: " + std::strerror(errno);
        return false;
    }
    etc = copyOfEtc();
    std::error_code ec;
    self = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        error = "cannot find this program (/proc/self/exe): " + ec.message();
        return false;
    }
    if (getuid() != 0) processLimit = processesOfUser() + 256;
    places = prepareGroups();
    const long probe = syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (probe == 0) _exit(0);
    if (probe > 0) waitpid(static_cast<pid_t>(probe), nullptr, 0);
    pidNamespaces = probe > 0;
    const long network = syscall(SYS_clone, CLONE_NEWNET | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (network == 0) _exit(0);
    if (network > 0) waitpid(static_cast<pid_t>(network), nullptr, 0);
    ownNetwork = network > 0;
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watchSignals, set).detach();
    return true;
}

void finishRuns() {
    removeGroups(places);
    if (!scratch.empty()) removeTree(scratch);
}

void hideFromRuns(const std::vector<std::string>& paths, const std::vector<std::string>& submissionWords) {
    std::vector<std::string> all = paths;
    std::error_code ec;
    for (const std::string& w : submissionWords)
        if (!w.empty() && w[0] == '/' && !isSystem(fs::weakly_canonical(w, ec).string())) all.push_back(w);
    // pelunk, pelunk16 and this program beside it, and where they may be installed.
    const fs::path here = fs::path(self).parent_path();
    for (const char* name : {"pelunk", "pelunk16", "pelunk-check"})
        for (const fs::path& dir : {here, fs::path("/usr/local/bin"), fs::path("/usr/bin"), fs::path("/bin")})
            all.push_back((dir / name).string());
    for (const fs::path& share : {here / "share/pelunk-check", here / "../share/pelunk-check",
                                  fs::path("/usr/share/pelunk-check"), fs::path("/usr/local/share/pelunk-check")})
        all.push_back(share.string());
    for (const std::string& p : all) {
        if (p.empty() || !fs::exists(p, ec)) continue;
        for (const std::string& form : {fs::absolute(p, ec).lexically_normal().string(), fs::canonical(p, ec).string()})
            if (std::find(hiddenPaths.begin(), hiddenPaths.end(), form) == hiddenPaths.end() && !form.empty())
                hiddenPaths.push_back(form);
    }
}

std::size_t defaultMemoryMiB() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::size_t kib = 0;
    while (info >> key >> kib && key != "MemTotal:") info.ignore(256, '\n');
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t share = kib / 1024 / 2 / cores / 64 * 64;  // half the memory among the cores
    return std::clamp<std::size_t>(share, 256, 2048);
}

std::string isolationSummary(Sandbox sandbox) {
    std::string memory;
    if (!places.memory.empty()) {
        memory = std::string("the memory of all its processes limited together (a cgroup ") +
                 (places.memoryIsV2 ? "v2" : "v1") + " memory controller)";
    } else {
        memory = "its data memory limited per process (shared memory and files in memory not counted)";
    }
    // bubblewrap makes a PID namespace of its own for every run.
    const bool namespaced = pidNamespaces || sandbox == Sandbox::Bwrap;
    const std::string killed = !places.killing.empty() ? "a cgroup killed whole"
                               : namespaced            ? "a PID namespace of its own"
                                                       : "its keeper";
    if (sandbox == Sandbox::Bwrap)
        return "bwrap: no capabilities, no network, only the system's files, its own and its working directory "
               "seen; " +
               memory + "; every process ended by " + killed;
    const std::string reach =
        ownNetwork ? "the host's socket files (no network)" : "the network and the host's sockets";
    return "none: it runs with this user's rights (it can read and write what the user may, reach " + reach +
           ", and run the reference); " + memory + "; every process ended by " + killed +
           (getuid() == 0 ? ", though as root it may leave it" : "");
}

int keeperMain(int argc, char** argv) {
    if (argc < 7) return 2;
    processLimit = std::strtoull(argv[2], nullptr, 10);
    places = {argv[3], argv[4], std::strcmp(argv[5], "2") == 0};
    // Its runs have no network only if this holds: where it does not, the keeper does not run.
    if (std::strcmp(argv[6], "network") == 0 && unshare(CLONE_NEWNET) != 0) return 2;
    keep(3);
}

bool bwrapWorks() {
    if (access("/usr/bin/bwrap", X_OK) != 0) return false;
    if (FILE* help = popen("/usr/bin/bwrap --help 2>&1", "r")) {
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, help)) > 0;) text.append(buffer, n);
        pclose(help);
        bwrapSizes = text.find("--size") != std::string::npos;
    }
    Limits limits;
    limits.seconds = 10;
    limits.sandbox = Sandbox::Bwrap;
    const RunResult r = runCase({"/bin/sh", "-c", "test -f \"$1\" && echo ok", "sh"}, "", "", limits);
    return r.status == 0 && r.out == "ok\n";
}

RunResult runCase(const std::vector<std::string>& command, const std::string& source, const std::string& input,
                  const Limits& limits) {
    RunResult r;
    int in = memfd_create("input", MFD_CLOEXEC);
    if (in < 0 || !writeAll(in, input) || lseek(in, 0, SEEK_SET) != 0 || !workplace.ready(source)) {
        r.failed = true;
        r.err = "pelunk-check: cannot prepare a working directory in " + scratch + ": " + std::strerror(errno);
        closeFd(in);
        if (!workplace.dir.empty()) workplace.empty(false);
        return r;
    }
    const std::string& dir = workplace.dir;
    const Exec e = commandLine(command, dir, limits);
    Pipe out;
    Pipe err;
    if (!out.open() || !err.open()) {
        r.failed = true;
        r.err = std::string("pelunk-check: cannot make the pipes: ") + std::strerror(errno);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t started = -1;  // pelunk itself, or the keeper
    int control = -1;    // the keeper's socket
    if (!r.failed && limits.trusted) {
        // pelunk itself: started directly in its own process group, with no keeper.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out.write, 1);
        posix_spawn_file_actions_adddup2(&actions, err.write, 2);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        if (posix_spawn(&started, e.argv[0], &actions, &attributes, e.argv.data(), e.envp.data()) != 0) started = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (started > 0 && !enlist(-started)) started = -1;
    } else if (!r.failed && (keeper.pid > 0 || keeper.start())) {
        Request q{limits.seconds, limits.memoryMiB, limits.fileMiB, static_cast<std::uint32_t>(e.words.size()),
                  static_cast<std::uint32_t>(e.environment.size())};
        std::string message(reinterpret_cast<const char*>(&q), sizeof q);
        message.append(dir).push_back('\0');
        for (const auto* list : {&e.words, &e.environment})
            for (const std::string& w : *list) message.append(w).push_back('\0');
        const int fds[3] = {in, out.write, err.write};
        if (message.size() <= RequestRoom && sendMessage(keeper.socket, message.data(), message.size(), fds, 3)) {
            started = keeper.pid;
            control = keeper.socket;
        } else {
            keeper.stop();  // a keeper that does not take requests is started afresh next time
        }
    }
    closeFd(in);
    closeFd(out.write);
    closeFd(err.write);
    if (started < 0 && !r.failed) {
        r.failed = true;
        r.err = std::string("pelunk-check: cannot start a run: ") + std::strerror(errno);
    }

    pid_t group = limits.trusted ? started : 0;
    int status = 0;
    bool ended = false;  // the status is in
    bool killed = false;
    double killedAt = 0;
    char buffer[65536];
    while (started > 0 && (out.read >= 0 || err.read >= 0 || (control >= 0 && !ended))) {
        struct pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {ended ? -1 : control, POLLIN, 0}};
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
            // A keeper that cannot clean up in time: stop waiting for it; the next run
            // gets a new one.
            kill(started, SIGKILL);
            if (control >= 0) keeper.stop();
            break;
        }
        const double left = killed ? 0.05 : limits.seconds - elapsed + 0.001;
        const int ms = static_cast<int>(std::min(left, 1.0) * 1000) + 1;
        if (poll(fds, 3, ms) < 0 && errno != EINTR) break;
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            Ending ending{};
            const ssize_t n = recv(control, &ending, sizeof ending, 0);
            if (n == sizeof(int) && group == 0) {
                group = ending.status;
            } else if (n == sizeof ending) {
                status = ending.status;
                r.memoryReached = ending.memoryReached != 0;
                ended = true;
            } else if (!(n < 0 && errno == EINTR)) {
                keeper.stop();  // the keeper is gone
                control = -1;
            }
        }
        int* reading[2] = {&out.read, &err.read};
        for (int k = 0; k < 2; ++k) {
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
            } else {
                r.err.append(buffer, std::min(limits.errorKept - std::min(limits.errorKept, r.err.size()), count));
            }
        }
    }
    closeFd(out.read);
    closeFd(err.read);
    if (started > 0 && limits.trusted) {
        while (waitpid(started, &status, 0) < 0 && errno == EINTR) {
        }
        kill(-started, SIGKILL);  // anything it left in its group
        delist(-started);
        ended = true;
    }
    r.seconds = since(start);
    if (ended) {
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
    if (r.memoryReached) r.err += "pelunk-check: the run reached its memory limit\n";
    parkWhenStopping();
    workplace.empty(limits.trusted);
    return r;
}
