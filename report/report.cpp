// The error reporters and the end of the process.
#include "report/report.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/recorder.h"
#include "lexer/lexer.h"

const char* ProgramName = "pelunk";

int outputStatus(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("Chyba pri zapisu vystupu\n", stderr);
        return 1;
    }
    return status;
}

namespace {

bool ending = false;      // the recorder is being told the end
bool recordLost = false;  // a recorder could not write

// The end of the process with status, told to the recorder first.
[[noreturn]] void end(int status) {
    DoneLexAn();
    if constexpr (Recoverable) {
        if (recorder != nullptr) recorder->finish(status);
        throw ProcessEnd{status};
    }
    std::exit(endStatus(status));
}

}  // namespace

int endStatus(int status) {
    status = outputStatus(status);
    ending = true;
    if (recorder != nullptr) recorder->finish(status);
    return recordLost && status == 0 ? 1 : status;
}

void endAtWriteError() { end(1); }

void recordingFailed(const char* why) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, why);
    recordLost = true;
    if (!ending) end(1);
}

std::string printed(const Diagnostic& said) {
    if (said.identifier != nullptr) return std::string("identifikator ") + said.identifier + ": " + said.message;
    if (said.line != 0) return std::string(said.message) + " (radek " + std::to_string(said.line) + ")";
    return said.message;
}

namespace {

// Prints the diagnostic (the form with an identifier followed by an empty line), tells the
// recorder and ends with status 1.
[[noreturn]] void fail(const Diagnostic& said) {
    std::printf("%s\n", printed(said).c_str());
    if (recorder != nullptr) recorder->diagnostic(said);
    if (said.identifier != nullptr) std::printf("\n");
    end(1);
}

}  // namespace

PlatInt chyba(const char* st, PlatInt rad) { fail(Diagnostic{st, rad, nullptr}); }

void Chyba(const char* id, const char* txt) { fail(Diagnostic{txt, 0, id}); }

void endAtStepLimit(long long steps) {
    if constexpr (!Recoverable) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: the run was stopped after %lld instructions (--max-steps)\n", ProgramName, steps);
    }
    end(StepLimitStatus);
}
