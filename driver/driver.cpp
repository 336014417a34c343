// The translation every program shares, and the programs' common main: options, recorders,
// translation, then the run or the listing.
#include "driver/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "driver/options.h"
#include "lexer/lexer.h"
#include "recorders/events.h"
#include "recorders/explain.h"
#include "recorders/fanout.h"
#include "recorders/listing.h"
#include "recorders/trace.h"
#include "report/report.h"
#include "translator/translator.h"
#include "vm/fast/fast_output.h"
#include "vm/machine.h"
#include "vm/vm.h"

namespace {

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// A usage error: one line on standard error, status 2, nothing translated or run.
int usageError(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", program, why.c_str(), program);
    return 2;
}

// A standard stream that is closed stays closed: its descriptor is taken by /dev/null,
// opened the other way round, so that using the stream fails as on a closed descriptor
// (EBADF) and no file the program opens later lands on it.
void holdClosedStreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
}

// Whether the file begins with the first line of the events, as pelunk writes it.
bool holdsEvents(const std::string& name) {
    constexpr std::string_view header = "{\"ev\":\"pelunk\",";
    std::FILE* in = std::fopen(name.c_str(), "r");
    if (in == nullptr) return false;
    char start[header.size()];
    const std::size_t n = std::fread(start, 1, sizeof start, in);
    std::fclose(in);
    return std::string_view(start, n) == header;
}

// The events file, opened for writing once the source is open. Null, with why set, when it
// cannot be written or must not be: when it is the source itself, however it is spelt, or
// a file that holds something other than events.
std::FILE* openEvents(const std::string& name, std::string& why) {
    if (name == "-") return stderr;
    struct stat file {};
    struct stat source {};
    if (::stat(name.c_str(), &file) == 0) {
        if (::fstat(::fileno(fp), &source) == 0 && file.st_dev == source.st_dev && file.st_ino == source.st_ino) {
            why = "'" + name + "' is the source; the events would overwrite it";
            return nullptr;
        }
        // A file that standard output or error is redirected to: each would write over the
        // other from its own offset. A pipe or a terminal takes both in turn.
        for (const auto& [fd, stream] : {std::pair{STDOUT_FILENO, "standard output; the output"},
                                         std::pair{STDERR_FILENO, "standard error; what is written there"}}) {
            struct stat standard {};
            if (S_ISREG(file.st_mode) && ::fstat(fd, &standard) == 0 && file.st_dev == standard.st_dev &&
                file.st_ino == standard.st_ino) {
                why = "'" + name + "' is " + stream + " would overwrite the events";
                return nullptr;
            }
        }
        if (S_ISREG(file.st_mode) && file.st_size > 0 && !holdsEvents(name)) {
            why = "'" + name + "' holds something other than events; it is left as it is";
            return nullptr;
        }
    }
    std::FILE* out = std::fopen(name.c_str(), "w");
    if (out == nullptr) why = "cannot write the events to '" + name + "'";
    return out;
}

// The engines this build has, for --version.
#if PELUNK_NATIVE
constexpr const char* engines = "interp, fast, native";
#elif PELUNK_WASM
constexpr const char* engines = "interp, fast, wasm";
#else
constexpr const char* engines = "interp, fast";
#endif

// The name of an option word without its dashes and its argument.
std::string optionName(const std::string& word) {
    const std::size_t from = word.find_first_not_of('-');
    if (from == std::string::npos) return word;
    return word.substr(from, word.find('=', from) - from);
}

}  // namespace

int pelunkMain(int argc, char* argv[], bool lister) {
    holdClosedStreams();
    surviveLostReaders();  // before --help and --version write
    const char* program = argc > 0 ? baseName(argv[0]) : "pelunk";
    ProgramName = program;
    Options o;
    std::string why;
    if (!parseOptions(argc, argv, o, why)) return usageError(program, why);
    // A trace goes out a line at a time to a terminal and in large blocks elsewhere, not a
    // write for each piece of a line; everything else said on standard error goes through
    // the same buffer, so that the order stays.
    if (o.traceRun || o.traceTranslate) {
        static char buffer[1 << 16];
        std::setvbuf(stderr, buffer, ::isatty(STDERR_FILENO) != 0 ? _IOLBF : _IOFBF, sizeof buffer);
    }
    for (const std::string& word : o.ignored)  // named as in the usage: '--trace=run' is 'trace'
        std::fprintf(stderr, "%s: '%s' after the file name is ignored; options go before it\n", program,
                     optionName(word).c_str());
    if (o.help) {
        printUsage(program, lister);
        return outputStatus(0);
    }
    if (o.version) {
        // A lister runs nothing: no engine is its.
        if (lister) std::printf("%s %s (%d-bit integers)\n", program, PELUNK_VERSION, PELUNK_INT_BITS);
        else std::printf("%s %s (%d-bit integers; engines: %s)\n", program, PELUNK_VERSION, PELUNK_INT_BITS, engines);
        return outputStatus(0);
    }
    if (lister && o.list == Listing::None) o.list = Listing::Plain;
    // A lister runs nothing: its -t traces the translation.
    if (lister && o.traceRun) o.traceTranslate = true;

    openSource(o.source < argc ? argv[o.source] : nullptr);

    // The recorders the options ask for; with none, nothing is recorded.
    std::unique_ptr<TextTrace> trace;
    std::unique_ptr<EventLog> events;
    SourceListing annotated;
    Fanout all;
    if (o.traceRun || o.traceTranslate) {
        trace =
            std::make_unique<TextTrace>(stderr, o.traceRun && o.list == Listing::None, o.traceTranslate, o.traceSource);
        all.to.push_back(trace.get());
    }
    if (o.events) {
        std::FILE* out = openEvents(o.eventsFile, why);
        if (out == nullptr) {
            DoneLexAn();
            return usageError(program, why);
        }
        events = std::make_unique<EventLog>(out, o.maxEvents, o.source < argc ? argv[o.source] : "test.pas");
        all.to.push_back(events.get());
    }
    if (o.list == Listing::Source) all.to.push_back(&annotated);
    Explainer explainer(stderr);
    if (o.explain) all.to.push_back(&explainer);
    if (all.to.size() == 1) recorder = all.to.front();
    else if (!all.to.empty()) recorder = &all;

    translateOpened();
    if (o.list == Listing::Plain) {
        Print();
    } else if (o.list == Listing::Source) {
        annotated.print();
    } else {
        // On a terminal the output appears line by line, as the C library's line buffering
        // gives it; to a pipe or a file the fast path keeps its big buffer.
        FlushEachLine = ::isatty(STDOUT_FILENO) != 0;
        if (o.maxSteps >= 0) limitSteps(o.maxSteps);
        RunEngine = o.beyondWidth != 0 ? Engine::Plain : o.engine;
        IntegerBeyond = o.beyondWidth == 1   ? BeyondWidth::Saturated
                        : o.beyondWidth == 2 ? BeyondWidth::Lowest
                                             : BeyondWidth::LowBits;
        if (recorder != nullptr) recorder->start();
        Run();
    }
    DoneLexAn();
    return endStatus(0);
}
