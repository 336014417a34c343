// What a difference between pelunk's run and the other's is, as a student meets it.
#pragma once
#include <string>

#include "check/sandbox.h"

// In the order a difference is classified: the first that applies.
enum class Class { Agree, TimeOut, Flood, Crash, NothingPrinted, WrongDiagnostic, WrongOutput, WrongStatus };

struct Verdict {
    Class kind = Class::Agree;
    std::string detail;  // one line: the first differing line, the signal, the statuses
};

Verdict compare(const RunResult& reference, const RunResult& other, const Limits& limits);
const char* className(Class kind);

// The decisions of its own that pelunk's run relied on, read from the events it wrote to
// standard error (--events=-): their descriptions, joined by ", "; "" for none.
std::string decisionsOf(const RunResult& reference);
