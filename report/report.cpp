// The error reporters and the end of the process.
#include "report/report.h"

#include <cstdio>
#include <cstdlib>

#include "lexer/lexer.h"

int outputStatus(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("Chyba pri zapisu vystupu\n", stderr);
        return 1;
    }
    return status;
}

PlatInt chyba(const char* st, PlatInt rad) {
    if (rad != 0) std::printf("%s (radek %d)\n", st, static_cast<int>(rad));
    else std::printf("%s\n", st);
    DoneLexAn();
#ifdef PELUNK_RECOVERABLE
    throw ProcessEnd{1};
#else
    std::exit(outputStatus(1));
#endif
}

void Chyba(const char* id, const char* txt) {
    std::printf("identifikator %s: %s\n", id, txt);
    chyba("", 0);
}

void endAtStepLimit(long long steps) {
    DoneLexAn();
#ifdef PELUNK_RECOVERABLE
    (void)steps;
    throw ProcessEnd{StepLimitStatus};
#else
    const int status = outputStatus(StepLimitStatus);
    std::fprintf(stderr, "pelunk: the run was stopped after %lld instructions (--max-steps)\n", steps);
    std::exit(status);
#endif
}
