// The other readings of pelunk's decisions: for each point its language leaves open and
// pelunk decided, the results another translator may give there without being wrong. A
// difference is set apart as "where pelunk decided" only when one of them is the other
// translator's result; every other difference is a failure.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "check/cases.h"
#include "check/sandbox.h"

// The kinds of the decisions a run of pelunk with --events recorded, once each, in order.
std::vector<std::string> decisionKinds(const RunResult& watched);
// A kind as the report names it ("CR LF line ends").
std::string describedDecision(const std::string& kind);

// pelunk run on a case: traced asks for every output event (--max-events large), which the
// readings of decisions taken while the program runs need; option, when not "", is one more
// option of pelunk's (--beyond-width=...).
using RunPelunk = std::function<RunResult(const Case&, bool traced, const std::string& option)>;

// The decision and its reading under which pelunk's result is other's, as "CR LF line ends,
// read as ...", or "" when no reading of a decision the watched run recorded explains it.
std::string explainingReading(const Case& c, const RunResult& watched, const RunResult& other, int bits,
                              const RunPelunk& run);

// The source rewritten as each reading that is a change of the source reads it (for the
// tests and the open-points cases): {kind, reading, source}.
struct Rewrite {
    std::string kind;
    std::string reading;
    std::string source;
};
std::vector<Rewrite> rewrites(const std::string& kind, const std::string& source, int bits);
