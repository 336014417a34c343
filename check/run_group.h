// A control group of its own for each run of a submission, where the system lets this
// program make one: every process of the run is in it wherever it went (a new session, a
// double fork, its keeper killed), so the run is killed whole; and a memory controller on it
// counts all the run's memory together, shared memory (memfd, /dev/shm) and files in memory
// (a private /tmp) included. Either may be missing: cgroup v2 where this program's group can
// have children (it gives the killing, and memory where the controller is enabled there),
// the cgroup v1 memory controller where only that is writable.
#pragma once
#include <cstddef>
#include <string>

struct GroupPlaces {
    std::string killing;  // the cgroup v2 folder whose children are the runs' groups, or ""
    std::string memory;   // the folder whose children get a memory limit (v2 or v1), or ""
    bool memoryIsV2 = false;
};

// Finds what the system allows and makes this pelunk-check's folders there; once, before
// any thread starts. What it cannot make is left empty.
GroupPlaces prepareGroups();
// Kills every process in every group under places and removes the folders. Also from the
// thread that handles a signal.
void removeGroups(const GroupPlaces& places);

// One run's group, made by its keeper before the run and removed after it.
class RunGroup {
public:
    RunGroup() = default;
    RunGroup(const RunGroup&) = delete;
    RunGroup& operator=(const RunGroup&) = delete;
    ~RunGroup() { remove(); }
    // Makes the folders of a run named name, with memoryMiB as their limit (0: none).
    void make(const GroupPlaces& places, const std::string& name, std::size_t memoryMiB);
    // In the child, before exec: moves it into the group (system calls only).
    bool join() const;
    // Kills every process in the group and waits until none is left in it.
    void kill() const;
    // Whether the memory limit was reached during the run.
    bool memoryReached() const;
    void remove();

private:
    std::string killing_;
    std::string memory_;
    bool memoryIsV2_ = false;
    int joins_[2] = {-1, -1};  // cgroup.procs of each, open for writing
};
