// The command line of every program of the family: GNU-style options before the source's
// name, "--" ends them; the first other word is the source, any after it are ignored.
#pragma once
#include <string>
#include <vector>

#include "vm/vm.h"

enum class Listing { None, Plain, Source };

struct Options {
    bool help = false;
    bool version = false;
    bool traceRun = false;        // --trace, --trace=run, -t
    bool traceTranslate = false;  // --trace=translate
    bool traceSource = false;     // --trace=source: the run's trace with each statement's line
    bool explain = false;         // --explain
    bool events = false;          // --events FILE
    std::string eventsFile = "";  // "-": standard error
    long long maxEvents = 1000000;
    long long maxSteps = -1;  // no limit
    int beyondWidth = 0;      // --beyond-width: 0 the low bits, 1 saturated, 2 the lowest integer
    Listing list = Listing::None;
    Engine engine = Engine::Automatic;
    int source = 0;                         // the index in argv of the source's name; argc when there is none
    std::vector<std::string> ignored = {};  // the words after the source that look like options
};

// Reads argv into options. On a usage error returns false and says why in error (one
// line, without the program's name). The words after the source are not read, but those
// that start with "-" are kept in ignored, for a warning.
bool parseOptions(int argc, const char* const argv[], Options& options, std::string& error);

// The usage text of --help, for a program that runs or (lister) one that lists, printed
// from the rows of the option table.
void printUsage(const char* program, bool lister);
