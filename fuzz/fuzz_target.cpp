// The libFuzzer entry: one input is a whole process of pelunk, translate and run. The bytes
// up to the first NUL are the source, the rest is the standard input of the run. Built with
// PELUNK_RECOVERABLE, so a diagnostic throws ProcessEnd instead of ending the process, and
// every global goes back to its start state before the next input.
//
// Beyond the sanitizers it checks what must hold for any source:
//   - a diagnostic (status 1) leaves output that ends with a line end;
//   - translated code never trips the interpreter's guards ("Chybny kod");
//   - a translation that succeeds fits the store and ends in STOP, and a run that reaches
//     STOP leaves the value stack empty.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "lexer/lexer.h"
#include "symbols/symbols.h"
#include "translator/translator.h"
#include "vm/vm.h"

namespace {

// Enough for any loop the fuzzer writes to show its effect, few enough for a fast input.
constexpr long long InstructionBudget = 200000;

// Standard output keeps only its last bytes: enough to judge the diagnostic line.
constexpr std::size_t TailSize = 64;
char tail[TailSize];
std::size_t tailLen = 0;

ssize_t keepTail(void*, const char* buf, std::size_t size) {
    if (size >= TailSize) {
        std::memcpy(tail, buf + size - TailSize, TailSize);
        tailLen = TailSize;
    } else {
        const std::size_t keep = tailLen + size > TailSize ? TailSize - size : tailLen;
        std::memmove(tail, tail + tailLen - keep, keep);
        std::memcpy(tail + keep, buf, size);
        tailLen = keep + size;
    }
    return static_cast<ssize_t>(size);
}

bool tailEndsWith(const char* text) {
    const std::size_t n = std::strlen(text);
    return tailLen >= n && std::memcmp(tail + tailLen - n, text, n) == 0;
}

std::string sourceFile;
std::string inputFile;

void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

void resetAll() {
    ResetLexer();
    ResetSymbols();
    ResetCode();
    ResetTranslator();
    ResetVm();
    RunBudget = InstructionBudget;
}

// The process as main runs it, with its name already open.
int runProcess() {
    try {
        Token = NextToken();
        if (Token == TkEof) chyba("prazdny soubor", 0);
        Program();
        if (ic < 1 || ic > CodeSize - 1 || p[ic - 1].typ != STOP) std::abort();
        Run();
        if (v != -1) std::abort();
        DoneLexAn();
        return 0;
    } catch (const ProcessEnd& end) {
        return end.status;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string stem = dir + "/pelunk-fuzz-" + std::to_string(::getpid());
    sourceFile = stem + ".pas";
    inputFile = stem + ".in";
    static cookie_io_functions_t sink{nullptr, keepTail, nullptr, nullptr};
    stdout = fopencookie(nullptr, "w", sink);
    if (stdout == nullptr) std::abort();
    std::atexit([] {
        std::remove(sourceFile.c_str());
        std::remove(inputFile.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t sourceSize = nul != nullptr ? static_cast<std::size_t>(nul - data) : size;
    const std::size_t inputStart = nul != nullptr ? sourceSize + 1 : size;
    writeFile(sourceFile, data, sourceSize);
    writeFile(inputFile, data + inputStart, size - inputStart);
    if (std::freopen(inputFile.c_str(), "r", stdin) == nullptr) std::abort();

    resetAll();
    tailLen = 0;
    if (InitLexAn(sourceFile.c_str()) != 0) std::abort();
    const int status = runProcess();
    std::fflush(stdout);
    if (status == 1) {
        if (!tailEndsWith("\n")) std::abort();
        if (tailEndsWith("Chybny kod\n")) std::abort();
    }
    resetAll();
    return 0;
}
