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

bool told = false;        // the diagnostic has been given to the recorder (Chyba tells it whole)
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

PlatInt chyba(const char* st, PlatInt rad) {
    if (rad != 0) std::printf("%s (radek %d)\n", st, static_cast<int>(rad));
    else std::printf("%s\n", st);
    if (recorder != nullptr && !told) {
        std::string said = st;
        if (rad != 0) said += " (radek " + std::to_string(rad) + ")";
        recorder->diagnostic(said);
    }
    told = false;
    end(1);
}

void Chyba(const char* id, const char* txt) {
    std::printf("identifikator %s: %s\n", id, txt);
    if (recorder != nullptr) {
        recorder->diagnostic(std::string("identifikator ") + id + ": " + txt);
        told = true;
    }
    chyba("", 0);
}

void endAtStepLimit(long long steps) {
    if constexpr (!Recoverable) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: the run was stopped after %lld instructions (--max-steps)\n", ProgramName, steps);
    }
    end(StepLimitStatus);
}
