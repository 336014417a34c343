// The libFuzzer entry: one input is a whole process of pelunk, translate and run. The bytes
// up to the first NUL are the source, the rest is the standard input of the run; built with
// PELUNK_FUZZ_GRAMMAR, the bytes steer the generator of grammatical sources that the
// differential test also uses (check/program_generator.h), its loops free. Built with
// PELUNK_RECOVERABLE, so a diagnostic throws ProcessEnd instead of ending the process, and
// every global goes back to its start state before the next input.
//
// Beyond the sanitizers it checks what must hold for any source:
//   - a diagnostic (status 1) leaves output that ends with a line end;
//   - translated code never trips the interpreter's guards ("Chybny kod");
//   - a translation that succeeds fits the store and ends in STOP, and a run that reaches
//     STOP leaves the value stack empty;
//   - the plain loop alone runs the store under the step budget; when that run ends by
//     itself, the run as Run does it (pre-decoded where it can), on the same store, memory
//     and input and with no limit (only the plain loop counts steps), prints the same bytes
//     and ends the same way.
// Built with PELUNK_FUZZ_NATIVE (fuzznative32, fuzznative16), the run compared with the
// plain loop's is native code's instead, wherever the decoder takes the store: there the
// native compiler must take it too. It checks the facts of its analysis as it runs
// (PELUNK_NATIVE_VERIFY), and one that does not hold aborts.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "check/program_generator.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "recorders/events.h"
#include "recorders/fanout.h"
#include "recorders/trace.h"
#include "report/report.h"
#include "symbols/symbols.h"
#include "translator/translator.h"
#include "vm/vm.h"

#ifdef PELUNK_FUZZ_NATIVE
#include "vm/native/native.h"
#endif

static_assert(Recoverable, "the core of a harness is built with PELUNK_RECOVERABLE (report/report.h)");

namespace {

// Enough for any loop the fuzzer writes to show its effect, few enough for a fast input.
constexpr long long InstructionBudget = 200000;

// Standard output is judged, not kept: its length, a hash of all of it, and its last bytes
// (enough to judge the diagnostic line).
constexpr std::size_t TailSize = 64;
struct Output {
    std::uint64_t length = 0;
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    int status = 0;
};
Output out;
char tail[TailSize];
std::size_t tailLen = 0;

void hashByte(char c) {
    out.hash = (out.hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    ++out.length;
}

ssize_t keepTail(void*, const char* buf, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) hashByte(buf[i]);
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

void resetOutput() {
    std::fflush(stdout);
    out = Output{};
    tailLen = 0;
}

bool tailEndsWith(const char* text) {
    const std::size_t n = std::strlen(text);
    return tailLen >= n && std::memcmp(tail + tailLen - n, text, n) == 0;
}

// What every ending with a diagnostic must look like.
void checkEnd(int status) {
    std::fflush(stdout);
    if (status == 1 && (!tailEndsWith("\n") || tailEndsWith("Chybny kod\n"))) std::abort();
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
    limitSteps(InstructionBudget);
}

// The translation as the driver does it, of the source file named on a command line:
// 0 when the store is ready.
int translateSource() {
    char program[] = "pelunk";
    std::vector<char> name(sourceFile.begin(), sourceFile.end());
    name.push_back('\0');
    char* argv[] = {program, name.data(), nullptr};
    try {
        translate(2, argv);
        if (ic < 1 || ic > CodeSize - 1 || p[ic - 1].typ != STOP) std::abort();
        return 0;
    } catch (const ProcessEnd& end) {
        return end.status;
    }
}

bool same(const Output& a, const Output& b) { return a.status == b.status && a.length == b.length && a.hash == b.hash; }

// One run of the store, from the memory and the input as the translation left them, with
// at most `budget` instructions (negative: no limit).
Output runWith(void (*run)(), const cislo (&memory)[MemorySize], long long budget = InstructionBudget) {
    std::copy(std::begin(memory), std::end(memory), std::begin(m));
    std::rewind(stdin);
    limitSteps(budget);
    resetOutput();
    int status = 0;
    try {
        run();
        if (v != -1) std::abort();
    } catch (const ProcessEnd& end) {
        status = end.status;
    }
    checkEnd(status);
    out.status = status;
    return out;
}

#ifndef PELUNK_FUZZ_NATIVE
// The same source translated and run again with every recorder on (the trace of both
// phases and the events, written where nobody reads them), with a smaller budget, since a
// trace line costs more than an instruction: translation and run end as without them.
constexpr long long WatchedBudget = 5000;

void watched(const cislo (&memory)[MemorySize]) {
    const Output quiet = runWith(RunPlain, memory, WatchedBudget);
    DoneLexAn();
    resetAll();
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) std::abort();
    TextTrace trace(sink, true, true);
    EventLog events(std::fopen("/dev/null", "w"), 1000, sourceFile.c_str());
    Fanout all;
    all.to = {&trace, &events};
    recorder = &all;
    resetOutput();
    const int status = translateSource();
    if (status != 0) std::abort();  // it translated without the recorders
    all.start();
    cislo typed[MemorySize];  // the memory as this translation typed it
    std::copy(std::begin(m), std::end(m), std::begin(typed));
    const Output seen = runWith(Run, typed, WatchedBudget);
    all.finish(seen.status);
    recorder = nullptr;
    std::fclose(sink);
    if (!same(seen, quiet)) std::abort();
}
#endif

#ifdef PELUNK_FUZZ_NATIVE
// Native code as Run would start it; false when it did not run.
bool nativeRan = false;
void runNative() {
    ic = 0;
    v = -1;
    nativeRan = FastDecodes() && RunNative();
}
#endif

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
#ifdef PELUNK_FUZZ_NATIVE
    // Native code that checks every fact of its analysis as it runs, so that a wrong fact
    // is found even where the outputs happen to agree (PELUNK_NATIVE_VERIFY=0 turns it off).
    ::setenv("PELUNK_NATIVE_VERIFY", "1", 0);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef PELUNK_FUZZ_GRAMMAR
    ByteChoices choices(data, size);
    const GeneratedCase generated = generateCase(choices, Loops::Free);
    const std::string& program = generated.source;
    const std::string& input = generated.input;
    // PELUNK_FUZZ_SHOW=1 prints the generated case, to turn a crash into a golden case.
    if (std::getenv("PELUNK_FUZZ_SHOW") != nullptr)
        std::fprintf(stderr, "%s\n--- input:\n%s\n---\n", program.c_str(), input.c_str());
    writeFile(sourceFile, reinterpret_cast<const std::uint8_t*>(program.data()), program.size());
    writeFile(inputFile, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
#else
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t sourceSize = nul != nullptr ? static_cast<std::size_t>(nul - data) : size;
    const std::size_t inputStart = nul != nullptr ? sourceSize + 1 : size;
    writeFile(sourceFile, data, sourceSize);
    writeFile(inputFile, data + inputStart, size - inputStart);
#endif
    if (std::freopen(inputFile.c_str(), "r", stdin) == nullptr) std::abort();

    resetAll();
    resetOutput();
    const int status = translateSource();
    checkEnd(status);
    if (status == 0) {
        cislo memory[MemorySize];
        std::copy(std::begin(m), std::end(m), std::begin(memory));
        const Output plain = runWith(RunPlain, memory);
        if (plain.status != StepLimitStatus) {  // it ends by itself: so must every engine
#ifdef PELUNK_FUZZ_NATIVE
            const bool decodes = FastDecodes();
            const Output native = runWith(runNative, memory, -1);
            if (decodes && !nativeRan) std::abort();  // the compiler refused decoded code
            if (nativeRan && !same(native, plain)) std::abort();
#else
            if (!same(runWith(Run, memory, -1), plain)) std::abort();
#endif
        }
#ifndef PELUNK_FUZZ_NATIVE
        watched(memory);
#endif
    }
    DoneLexAn();
    resetAll();
    return 0;
}
