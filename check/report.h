// The report of one submission: cases passed and failed per topic, each distinct failure
// shrunk, and the ways to show it: text for the terminal, JSON for scripts, a self-contained
// HTML page, JUnit XML for CI servers; and the file writer that never overwrites a file it
// did not make.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "check/cases.h"
#include "check/compare.h"

struct Failure {
    Case shrunk;
    std::string from;                 // the case it was shrunk from
    std::vector<std::string> alike;   // more cases of its topic and class, not shrunk
    std::vector<std::string> topics;  // every topic where it showed (the first is its own)
    Verdict verdict;
    RunResult reference;
    RunResult other;
    std::string listing;   // pelunk --list=source of the shrunk program
    std::string decision;  // the decision of pelunk's, and its other reading, that explain it, or ""
    std::size_t linesBefore = 0;
    unsigned shrinkRuns = 0;  // candidates tried
    double shrinkSeconds = 0;
};

struct TopicCount {
    std::string topic;
    unsigned passed = 0;
    unsigned failed = 0;
    unsigned decided = 0;  // differed where pelunk decided, not counted as failed without --strict
};

struct CaseResult {
    std::string name;
    std::string topic;
    Verdict verdict;
    std::string decision;
    double seconds = 0;
};

struct Report {
    std::string name;  // the submission's name (its command, or its name in a class file)
    std::string command;
    std::string notStarted;  // why its command could not be started, or "" (it was run)
    std::string reference;
    int bits = 32;
    std::uint32_t seed = 0;
    std::string isolation;
    bool strict = false;
    std::vector<std::pair<std::string, double>> settings;  // the numeric options in effect, by name
    std::vector<TopicCount> topics;
    std::vector<Failure> failures;  // in the order of fixing
    std::vector<CaseResult> cases;
    bool failed() const;
};

void writeText(const Report& report, std::FILE* out);
std::string toJson(const std::vector<Report>& reports, bool classRun);
std::string toHtml(const std::vector<Report>& reports);
std::string toJunit(const std::vector<Report>& reports);
// The names × topics table of a class: one row per submission, "passed/all" per topic.
void writeClassTable(const std::vector<Report>& reports, std::FILE* out);
std::string classCsv(const std::vector<Report>& reports);

// Writes content to path, which must be absent, empty or an earlier file of this kind (one
// holding marker): anything else is refused. The file is replaced whole or not at all.
bool writeOwnFile(const std::string& path, const std::string& content, const std::string& marker, std::string& error);

extern const char* const HtmlMarker;
extern const char* const JunitMarker;
extern const char* const CsvMarker;
