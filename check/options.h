// pelunk-check's command line: the options, one row each (its name, what it sets, its
// argument, its help), the commands to check after them, and --help printed from the rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "check/sandbox.h"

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

// The settings of the command line. --help and --version print and exit with 0; a usage
// error is said on standard error and exits with 2.
Settings parse(int argc, char** argv);

// Says "pelunk-check: message" on standard error and exits with 2; usageError adds where
// the usage is.
[[noreturn]] void fail(const std::string& message);
[[noreturn]] void usageError(const std::string& message);

// The words joined by blanks.
std::string joinedWords(const std::vector<std::string>& words);
