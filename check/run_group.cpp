#include "check/run_group.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool writeText(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The number after "key " in a flat-keyed file such as memory.events, or 0.
unsigned long long keyed(const std::string& path, const std::string& key) {
    std::istringstream in(readText(path));
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value)
        if (name == key) return value;
    return 0;
}

// Where this process's groups are: the mount point of each hierarchy joined with its path
// in /proc/self/cgroup.
struct Own {
    std::string v2;
    std::string memoryV1;
};

Own ownGroups() {
    std::string v2Mount;
    std::string v1Memory;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // id parent dev root mountpoint options [optional...] - type source superoptions
        std::istringstream words(line);
        std::string id, parent, dev, root, point, skip;
        words >> id >> parent >> dev >> root >> point;
        while (words >> skip && skip != "-") {
        }
        std::string type, source, options;
        words >> type >> source >> options;
        if (type == "cgroup2" && v2Mount.empty()) v2Mount = point;
        if (type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos) v1Memory = point;
    }
    Own own;
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const std::size_t a = line.find(':');
        const std::size_t b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        if (line.compare(0, a, "0") == 0 && controllers.empty() && !v2Mount.empty()) own.v2 = v2Mount + path;
        if (("," + controllers + ",").find(",memory,") != std::string::npos && !v1Memory.empty())
            own.memoryV1 = v1Memory + path;
    }
    return own;
}

// Whether a process can be moved into a new group under parent: a child of this program
// (which has no threads yet) tries.
bool canJoin(const std::string& parent) {
    const std::string probe = parent + "/probe";
    if (mkdir(probe.c_str(), 0755) != 0) return false;
    const pid_t child = fork();
    if (child == 0) _exit(writeText(probe + "/cgroup.procs", "0") ? 0 : 1);
    int status = 0;
    const bool joined =
        child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (int i = 0; i < 100 && rmdir(probe.c_str()) != 0 && errno == EBUSY; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return joined;
}

// A folder of this pelunk-check under parent, where runs can be put; "" where not.
std::string makeFolder(const std::string& parent) {
    if (parent.empty()) return "";
    std::string folder = parent + "/pelunk-check." + std::to_string(getpid());
    if (mkdir(folder.c_str(), 0755) != 0) return "";
    if (canJoin(folder)) return folder;
    rmdir(folder.c_str());
    return "";
}

std::vector<pid_t> members(const std::string& folder) {
    std::vector<pid_t> pids;
    std::istringstream in(readText(folder + "/cgroup.procs"));
    for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
    return pids;
}

// Kills every process of the group at folder until none is left (a few seconds at most).
void killMembers(const std::string& folder) {
    if (folder.empty()) return;
    writeText(folder + "/cgroup.kill", "1");  // cgroup v2 since Linux 5.14: all at once
    for (int round = 0; round < 5000; ++round) {
        const std::vector<pid_t> pids = members(folder);
        if (pids.empty()) return;
        for (const pid_t pid : pids) ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void removeFolder(const std::string& folder) {
    if (folder.empty()) return;
    for (int i = 0; i < 1000 && rmdir(folder.c_str()) != 0 && errno == EBUSY; ++i) {
        killMembers(folder);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

GroupPlaces prepareGroups() {
    const Own own = ownGroups();
    GroupPlaces places;
    places.killing = makeFolder(own.v2);
    if (!places.killing.empty()) {
        // The memory controller reaches the runs' groups where this program's own group
        // already passes it on to its children (it cannot be asked to while that group holds
        // processes, and is not this program's to change).
        if (writeText(places.killing + "/cgroup.subtree_control", "+memory")) {
            places.memory = places.killing;
            places.memoryIsV2 = true;
        }
    }
    if (places.memory.empty()) places.memory = makeFolder(own.memoryV1);
    return places;
}

void removeGroups(const GroupPlaces& places) {
    for (const std::string& folder :
         {places.killing, places.memory == places.killing ? std::string() : places.memory}) {
        if (folder.empty()) continue;
        killMembers(folder);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_directory(ec)) {
                killMembers(entry.path().string());
                removeFolder(entry.path().string());
            }
        removeFolder(folder);
    }
}

void RunGroup::make(const GroupPlaces& places, const std::string& name, std::size_t memoryMiB) {
    remove();
    memoryIsV2_ = places.memoryIsV2;
    auto made = [&](const std::string& parent, std::string& folder, int& join) {
        if (parent.empty()) return;
        folder = parent + "/" + name;
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            folder.clear();
            return;
        }
        join = open((folder + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
    };
    made(places.killing, killing_, joins_[0]);
    if (places.memory != places.killing) made(places.memory, memory_, joins_[1]);
    const std::string& limited = places.memory == places.killing ? killing_ : memory_;
    if (memoryMiB == 0 || limited.empty()) return;
    const std::string bytes = std::to_string(static_cast<unsigned long long>(memoryMiB) << 20);
    if (memoryIsV2_) {
        writeText(limited + "/memory.max", bytes);
        writeText(limited + "/memory.swap.max", "0");
        writeText(limited + "/memory.oom.group", "1");
    } else {
        writeText(limited + "/memory.limit_in_bytes", bytes);
        writeText(limited + "/memory.memsw.limit_in_bytes", bytes);  // where swap is counted
    }
}

bool RunGroup::join() const {
    bool ok = true;
    for (const int fd : joins_)
        if (fd >= 0) ok = write(fd, "0", 1) == 1 && ok;
    return ok;
}

void RunGroup::kill() const {
    killMembers(killing_);
    killMembers(memory_);
}

bool RunGroup::memoryReached() const {
    // The processes killed for want of memory (oom_kill in memory.oom_control since Linux 4.13
    // on cgroup v1).
    if (memoryIsV2_) return !killing_.empty() && keyed(killing_ + "/memory.events", "oom_kill") > 0;
    return !memory_.empty() && keyed(memory_ + "/memory.oom_control", "oom_kill") > 0;
}

void RunGroup::remove() {
    for (int& fd : joins_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    for (std::string* folder : {&killing_, &memory_}) {
        if (folder->empty()) continue;
        killMembers(*folder);
        removeFolder(*folder);
        folder->clear();
    }
}
