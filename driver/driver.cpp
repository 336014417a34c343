// The translation every program shares, and the programs' common main: options, recorders,
// translation, then the run or the listing.
#include "driver/driver.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "driver/options.h"
#include "lexer/lexer.h"
#include "recorders/events.h"
#include "recorders/explain.h"
#include "recorders/fanout.h"
#include "recorders/listing.h"
#include "recorders/trace.h"
#include "report/report.h"
#include "translator/translator.h"
#include "vm/fast_output.h"
#include "vm/vm.h"

void translate(int argc, char* argv[]) {
#ifdef SIGPIPE
    // A reader that has gone makes a write fail like a full disk does (status 1, said on
    // standard error), instead of ending the process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (argc < 2) {
        if (InitLexAn("test.pas") != 0) chyba("Zadej jako parametr nazev souboru. (implicitne test.pas)", 0);
    } else if (InitLexAn(argv[1]) != 0) {
        // The second name is the whole argument with ".pas" added, whatever it ends with.
        const std::string jmeno = std::string(argv[1]) + ".pas";
        if (InitLexAn(jmeno.c_str()) != 0) chyba("Chyba pri otevirani souboru", 0);
    }
    Token = NextToken();
    if (Token == TkEof) chyba("prazdny soubor", 0);
    Program();
}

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

}  // namespace

int pelunkMain(int argc, char* argv[], bool lister) {
    const char* program = argc > 0 ? baseName(argv[0]) : "pelunk";
    ProgramName = program;
    Options o;
    std::string why;
    if (!parseOptions(argc, argv, o, why)) return usageError(program, why);
    if (o.help) {
        printUsage(program, lister);
        return outputStatus(0);
    }
    if (o.version) {
        std::printf("%s %s (%d-bit integers)\n", program, PELUNK_VERSION, PELUNK_INT_BITS);
        return outputStatus(0);
    }
    if (lister && o.list == Listing::None) o.list = Listing::Plain;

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
        std::FILE* out = o.eventsFile == "-" ? stderr : std::fopen(o.eventsFile.c_str(), "w");
        if (out == nullptr) return usageError(program, "cannot write the events to '" + o.eventsFile + "'");
        const char* source = o.source < argc ? argv[o.source] : "test.pas";
        events = std::make_unique<EventLog>(out, o.maxEvents, source);
        all.to.push_back(events.get());
    }
    if (o.list == Listing::Source) all.to.push_back(&annotated);
    Explainer explainer(stderr);
    if (o.explain) all.to.push_back(&explainer);
    if (all.to.size() == 1) recorder = all.to.front();
    else if (!all.to.empty()) recorder = &all;

    char* args[] = {argv[0], o.source < argc ? argv[o.source] : nullptr, nullptr};
    translate(o.source < argc ? 2 : 1, args);
    if (o.list == Listing::Plain) {
        Print();
    } else if (o.list == Listing::Source) {
        annotated.print();
    } else {
        // On a terminal the output appears line by line, as the C library's line buffering
        // gives it; to a pipe or a file the fast path keeps its big buffer.
        FlushEachLine = ::isatty(STDOUT_FILENO) != 0;
        if (o.maxSteps >= 0) limitSteps(o.maxSteps);
        RunEngine = o.engine;
        if (recorder != nullptr) recorder->start();
        Run();
    }
    DoneLexAn();
    const int status = outputStatus(0);
    if (recorder != nullptr) recorder->finish(status);
    return status;
}
