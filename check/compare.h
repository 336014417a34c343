// What a difference between pelunk's run and the other's is, as a student meets it.
#pragma once
#include <string>
#include <vector>

#include "check/sandbox.h"

// In the order a difference is classified: the first that applies.
enum class Class { Agree, TimeOut, Flood, Crash, NothingPrinted, WrongDiagnostic, WrongOutput, WrongStatus };

struct Verdict {
    Class kind = Class::Agree;
    std::string detail;  // one line: the first differing line, the signal, the statuses
    std::string words;   // the words of both lines where they first differ ("" but for output)
};

// The time a run of the other translator on a case is given when --timeout is not: by the
// instructions pelunk's run of the case takes, counted by its step limit (--max-steps) and
// so the same on every run, never by a clock. pelunk runs a case under the least of these
// step limits it ends within; the case's runs get that row's seconds. The last is pelunk's
// own step limit: a case that takes more is not judged.
struct TimeRow {
    long long steps;
    double seconds;
};
inline constexpr TimeRow TimeTable[] = {{1000000, 10}, {10000000, 30}, {100000000, 120}};
double secondsFor(long long stepLimit);

Verdict compare(const RunResult& reference, const RunResult& other, const Limits& limits);
const char* className(Class kind);

// The class and the detail with every number in it as 9: a shrunk case shows the same
// symptom as the case it came from, so that shrinking never drifts to another fault.
std::string symptom(const Verdict& v);
// Coarser: the class and the differing words alone, numbers as 9; failures of one fault
// seen in many lines share it, and one of them is shrunk for all.
std::string fault(const Verdict& v);
// A long line cut to its part around column (a difference in it, or its start): at most
// Margin bytes before and after it, "…" where it was cut. column is moved to the same byte
// in what is returned.
inline constexpr std::size_t Margin = 60;
std::string around(const std::string& line, std::size_t& column);
// Every message pelunk can print as its diagnostic (the two of a name's after
// "identifikator NAME: "), by which a diagnostic is recognised in its output.
const std::vector<std::string>& pelunkMessages();
