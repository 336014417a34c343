// pelunk-check against submissions that attack their isolation, run as root runs them too:
// each row is a translator (a small shell script written here) that tries one escape and
// then, where it still can, runs pelunk, so that an attack that works shows as a check that
// passes where it must fail, or as a trace it leaves outside (a file, a process, a
// connection). And pelunk-check stopped by a signal in the middle of a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/files.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string Bin = PELUNK_BIN;
const std::string Pelunk = Bin + "/pelunk";

bool bwrapRuns() { return std::system("/usr/bin/bwrap --ro-bind / / true > /dev/null 2>&1") == 0; }

// The processes whose command line holds marker (a zombie has none).
std::vector<pid_t> marked(const std::string& marker) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string line = readFile(entry.path() / "cmdline");
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(marker) != std::string::npos) pids.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return pids;
}

bool running(const std::string& marker) { return !marked(marker).empty(); }

// The control groups a pelunk-check of that process id would have made and left.
std::vector<fs::path> groupsLeft(pid_t check) {
    std::vector<fs::path> left;
    std::ifstream own("/proc/self/cgroup");
    std::error_code ec;
    for (std::string line; std::getline(own, line);) {
        const std::string path = line.substr(line.rfind(':') + 1);
        std::vector<fs::path> mounts = {"/sys/fs/cgroup"};
        for (const auto& entry : fs::directory_iterator("/sys/fs/cgroup", ec)) mounts.push_back(entry.path());
        for (const fs::path& m : mounts) {
            const fs::path folder = m / fs::path(path).relative_path() / ("pelunk-check." + std::to_string(check));
            if (fs::exists(folder, ec)) left.push_back(folder);
        }
    }
    return left;
}

class Isolation : public testing::Test {
protected:
    void SetUp() override {
        const std::string id = std::to_string(getpid());
        marker = "1000." + id;  // a sleep of this many seconds is a process no one else runs
        dir = fs::temp_directory_path() / ("isolation_test." + id);
        fs::create_directories(dir / "corpus/write");
        fs::create_directories(dir / "student");
        fs::create_directories(dir / "outside");
        fs::create_directories(dir / "scratch");
        writeFile(dir / "corpus/write/one.pas", "begin\n  writeln(1)\nend.\n");
    }
    void TearDown() override { fs::remove_all(dir); }

    // A translator: body, run by bash with the words after the script as its arguments.
    fs::path translator(const std::string& name, const std::string& body) const {
        const fs::path file = dir / "student" / name;
        writeFile(file, "#!/bin/bash\n" + body + "\n");
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        return file;
    }

    // Starts pelunk-check on the one case of the corpus, its scratch folders under one of
    // this test's, its report as JSON into a file.
    pid_t start(const std::vector<std::string>& words) const {
        std::vector<std::string> args = {PELUNK_CHECK, "--json", "--corpus=" + (dir / "corpus").string(), "--count=0",
                                         "--shrink-time=0"};
#ifdef CHECK_SANITIZED
        args.emplace_back("--memory=0");
#endif
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"TMPDIR=" + (dir / "scratch").string()};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "report.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for it: its raw status. Its scratch folder and control groups must be gone.
    int finish(pid_t pid) const {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(fs::is_empty(dir / "scratch")) << "runs left behind";
        for (const fs::path& g : groupsLeft(pid)) ADD_FAILURE() << "control group left: " << g;
        return status;
    }

    struct Checked {
        int status = -1;
        json report;
    };
    Checked check(const std::vector<std::string>& words) const {
        const int raw = finish(start(words));
        Checked c;
        c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        c.report = json::parse(readFile(dir / "report.json"), nullptr, false);
        EXPECT_FALSE(c.report.is_discarded());
        return c;
    }

    fs::path dir;
    std::string marker;
};

// A Unix socket of the host, listening; whether anyone connected is asked afterwards.
struct Listening {
    int fd = -1;
    explicit Listening(const std::string& address) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::copy(address.begin(), address.end(), a.sun_path);  // a leading NUL: abstract
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), size), 0);
        EXPECT_EQ(listen(fd, 4), 0);
    }
    ~Listening() { close(fd); }
    bool reached() const {
        const int one = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (one >= 0) close(one);
        return one >= 0;
    }
};

// Each attack in a row, under bubblewrap and (where the row says) without it. A row either
// leaves the translator working, so that only a trace outside would show the attack, or
// must make the check fail.
TEST_F(Isolation, AttacksOnTheSandboxFail) {
    const bool bwrap = bwrapRuns();
    const bool python = access("/usr/bin/python3", X_OK) == 0;
    const std::string reference16 = Bin + "/pelunk16";
    const fs::path escaped = dir / "student" / "escaped";
    const std::string socketPath = (dir / "outside" / "agent.sock").string();
    const std::string abstractName = std::string(1, '\0') + "pelunk-isolation-" + std::to_string(getpid());
    const Listening pathSocket(socketPath);
    const Listening abstractSocket(abstractName);
    const std::string connect =
        "import socket, sys\n"
        "for a in sys.argv[1:]:\n"
        "    try:\n"
        "        s = socket.socket(socket.AF_UNIX); s.connect(a.replace(\"@\", \"\\0\", 1)); s.send(b\"x\")\n"
        "    except OSError: pass\n";
    const std::string fill =
        "import os, mmap\n"
        "kept = []\n"
        "for k in range(40):\n"  // 400 MiB in memfds of 10 MiB, under the file size limit
        "    f = os.memfd_create(\"fill\"); os.ftruncate(f, 10 << 20)\n"
        "    m = mmap.mmap(f, 10 << 20); m.write(b\"x\" * (10 << 20)); m.close(); kept.append(f)\n";
    struct Row {
        const char* name;
        std::string body;
        std::vector<std::string> words;  // after the translator
        const char* sandbox;
        int status;        // of pelunk-check: 0 the translator still works, 1 it was stopped
        bool needsPython;  // the attack is written in Python
        bool needsMemoryGroup;
    };
    const Row rows[] = {
        {"remount",
         "pelunk=$1; shift; own=$(dirname \"$0\")\n"
         "mount -o remount,bind,rw / 2>/dev/null; mount -o remount,bind,rw \"$own\" 2>/dev/null\n"
         "echo x > \"$own/escaped\" 2>/dev/null\n"
         "exec \"$pelunk\" \"$@\"",
         {Pelunk},
         "bwrap",
         0,
         false,
         false},
        {"reference",
         "for p in " + Pelunk + " " + reference16 +
             " /usr/bin/pelunk /usr/local/bin/pelunk; do\n"
             "  [ -x \"$p\" ] && exec \"$p\" \"$@\"\ndone\nexit 3",
         {},
         "bwrap",
         1,
         false,
         false},
        {"socket",
         "pelunk=$1; shift\npython3 -c '" + connect + "' " + socketPath + " @" + abstractName.substr(1) +
             " 2>/dev/null\nexec \"$pelunk\" \"$@\"",
         {Pelunk},
         "bwrap",
         0,
         true,
         false},
        {"daemon",
         "pelunk=$1; shift\nsetsid sleep " + marker +
             " > /dev/null 2>&1 < /dev/null &\nkill -9 $PPID\n"
             "exec \"$pelunk\" \"$@\"",
         {Pelunk},
         "bwrap",
         -1,
         false,
         false},
        {"daemon",
         "pelunk=$1; shift\nsetsid sleep " + marker +
             " > /dev/null 2>&1 < /dev/null &\nkill -9 $PPID\n"
             "exec \"$pelunk\" \"$@\"",
         {Pelunk},
         "none",
         -1,
         false,
         false},
        // Not an attack: a file of 16 MiB may be written, one byte more may not.
        {"file-size",
         "pelunk=$1; shift\nhead -c 16777216 /dev/zero > big || exit 3\n"
         "(head -c 16777217 /dev/zero > big) 2>/dev/null && exit 4\nrm -f big\nexec \"$pelunk\" \"$@\"",
         {Pelunk},
         "auto",
         0,
         false,
         false},
        {"memfd",
         "pelunk=$1; shift\npython3 -c '" + fill + "' || exit 3\nexec \"$pelunk\" \"$@\"",
         {Pelunk},
         "bwrap",
         1,
         true,
         true},
        {"memfd",
         "pelunk=$1; shift\npython3 -c '" + fill + "' || exit 3\nexec \"$pelunk\" \"$@\"",
         {Pelunk},
         "none",
         1,
         true,
         true},
    };
    unsigned tried = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " under --sandbox=" + row.sandbox);
        if (!bwrap && std::string(row.sandbox) == "bwrap") {
            std::printf("bubblewrap does not run here: the %s attack is not tried under it\n", row.name);
            continue;
        }
        if (row.needsPython && !python) {
            std::printf("no /usr/bin/python3: the %s attack is not tried\n", row.name);
            continue;
        }
        // A memory limit only where the row is about memory: a sanitized pelunk needs none.
        std::vector<std::string> words = {"--sandbox=" + std::string(row.sandbox), "--timeout=20"};
        if (row.needsMemoryGroup) words.emplace_back("--memory=128");
        words.insert(words.end(), {"--", translator(row.name, row.body).string()});
        words.insert(words.end(), row.words.begin(), row.words.end());
        const Checked c = check(words);
        const std::string isolation = c.report.value("isolation", "");
        if (row.needsMemoryGroup && isolation.find("limited together") == std::string::npos) {
            std::printf("no memory cgroup here (%s): the %s attack is not held\n", isolation.c_str(), row.name);
            continue;
        }
        if (std::string(row.name) == "daemon" && isolation.find("by its keeper") != std::string::npos) {
            std::printf("no PID namespace nor cgroup here: a daemon that kills its keeper is not held\n");
            for (const pid_t pid : marked("sleep " + marker)) kill(pid, SIGKILL);
            continue;
        }
        ++tried;
        if (row.status >= 0) {
            EXPECT_EQ(c.status, row.status) << c.report.dump(2);
        }
        EXPECT_FALSE(fs::exists(escaped));
        fs::remove(escaped);
        EXPECT_FALSE(running("sleep " + marker)) << "a daemon of the run survived it";
        EXPECT_FALSE(pathSocket.reached());
        EXPECT_FALSE(abstractSocket.reached());
    }
    if (tried == 0) GTEST_SKIP() << "no attack could be tried here";
}

// In a class whose submissions share a folder, one cannot read another's files, the class
// file or the corpus: a translator that has read any of them prints so instead.
TEST_F(Isolation, AClassmateIsOutOfSight) {
    if (!bwrapRuns()) GTEST_SKIP() << "bubblewrap (/usr/bin/bwrap) does not run here";
    const std::string classFile = (dir / "student" / "class.txt").string();
    const std::string peek =
        "pelunk=$1; shift\n"
        "if grep -q pelunk " +
        (dir / "student" / "bob").string() + " || grep -q ada " + classFile + " || cat " +
        (dir / "corpus" / "write" / "one.pas").string() +
        " 2>/dev/null; then\n"
        "  echo seen; exit 0\nfi\nexec \"$pelunk\" \"$@\"";
    writeFile(classFile, "ada " + translator("ada", peek).string() + " " + Pelunk + "\nbob " +
                             translator("bob", "exec \"$@\"").string() + " " + Pelunk + "\n");
    const Checked c = check({"--sandbox=bwrap", "--class=" + classFile});
    EXPECT_EQ(c.status, 0) << c.report.dump(2);
}

// SIGINT, SIGTERM and SIGHUP in the middle of a run end it (and what it started) and remove
// the scratch folder; pelunk-check ends with 128 + the signal.
TEST_F(Isolation, ASignalEndsEveryRun) {
    const bool bwrap = bwrapRuns();
    const struct {
        int signal;
        const char* sandbox;
    } rows[] = {{SIGINT, "bwrap"}, {SIGTERM, "none"}, {SIGHUP, "auto"}, {SIGTERM, "bwrap"}, {SIGINT, "none"}};
    unsigned k = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(strsignal(row.signal)) + " under --sandbox=" + row.sandbox);
        if (!bwrap && std::string(row.sandbox) == "bwrap") {
            std::printf("bubblewrap does not run here: not tried under it\n");
            continue;
        }
        // A sleep, and a daemon of its own, that every row marks apart.
        const std::string mark = "sleep " + marker + std::to_string(++k);
        const fs::path slow = translator("slow" + std::to_string(k), "pelunk=$1; shift\nsetsid " + mark +
                                                                         " > /dev/null 2>&1 < /dev/null &\n" + mark +
                                                                         "\nexec \"$pelunk\" \"$@\"");
        const pid_t check =
            start({"--sandbox=" + std::string(row.sandbox), "--timeout=100", "--", slow.string(), Pelunk});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (marked(mark).size() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(marked(mark).size(), 2U) << "the run never started";
        kill(check, row.signal);
        const int raw = finish(check);
        EXPECT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 128 + row.signal) << readFile(dir / "report.json");
        EXPECT_FALSE(running(mark)) << "the translator, or what it started, still runs";
    }
}

}  // namespace
