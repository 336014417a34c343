// The shrinker: makes a case that shows a difference as small as it can while it still shows
// a difference of the same class. A generated program is shrunk through its choice sequence
// first (shorter, then smaller choices), so that every candidate is a program of the grammar;
// then any program by lines, then by tokens, and its input by words.
#pragma once
#include <chrono>
#include <functional>

#include "check/cases.h"

// Counted in candidates, so that the same case shrinks the same way on any machine; the
// deadline is an outer cap on the time, for what is shown only.
struct Budget {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    unsigned most = 1000;  // candidates that may be run
    unsigned tries = 0;    // candidates run
    bool spent() const { return tries >= most || std::chrono::steady_clock::now() > deadline; }
};

// still(candidate): the candidate still differs in the class of the case.
using StillDiffers = std::function<bool(const Case&)>;

Case shrinkCase(const Case& failing, const StillDiffers& still, Budget& budget);
