// The native engine's memory and run: one region of executable memory, mapped once and
// never writable and executable at once (written while it is read-write, then made
// read-execute), the call of the code, and the helpers the code calls.
#include "vm/native/native.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/fast/fast_ops.h"
#include "vm/fast/fast_output.h"

namespace {

// Room for the code of any store: about 1000 operations, none near 1 KiB. Only the pages
// written become resident.
constexpr std::size_t RegionSize = std::size_t{1} << 20;

void* region = nullptr;
bool noRegion = false;  // the mapping failed once: no native code in this process
std::size_t codeSize = 0;

using Entry = int (*)(cislo*);

// The end of a run whose analysis was wrong (PELUNK_NATIVE_VERIFY=1): a fault of pelunk,
// not of the program, said as one, with a status no program can end with.
[[noreturn]] void unsound() {
    const std::size_t at = static_cast<std::size_t>(unsoundFact);
    std::fprintf(stderr, "pelunk: internal error: native code's analysis is wrong: %s\n",
                 at < unsoundFacts.size() ? unsoundFacts[at].c_str() : "(unknown fact)");
    std::fflush(stdout);
    if constexpr (Recoverable) std::abort();  // the fuzz build: a finding, with its input
    std::_Exit(70);
}

bool writable() {
    if (noRegion) return false;
    if (region == nullptr) {
        void* r = ::mmap(nullptr, RegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (r == MAP_FAILED) {
            noRegion = true;
            return false;
        }
        region = r;
        return true;
    }
    return ::mprotect(region, RegionSize, PROT_READ | PROT_WRITE) == 0;
}

}  // namespace

int unsoundFact = -1;
std::vector<std::string> unsoundFacts;

bool CompileNative() {
    codeSize = 0;
    if (!writable()) return false;
    const std::size_t used = emitNative(region, RegionSize);
    if (used == 0 || ::mprotect(region, RegionSize, PROT_READ | PROT_EXEC) != 0) return false;
    codeSize = used;
    return true;
}

const void* NativeCode() { return region; }
std::size_t NativeCodeSize() { return codeSize; }

void RunCompiled() {
    Entry entry = nullptr;
    std::memcpy(&entry, &region, sizeof entry);  // the code starts the region
    const int end = entry(m);
    flushOut();  // before the diagnostic of a run-time end too
    if (end >= 0 && end < opCount && ops[end].code == OpStop) {
        v = static_cast<PlatInt>(ops[end].left - 1);
        ic = static_cast<PlatInt>(ops[end].aux + 1);
        return;
    }
    switch (static_cast<NativeEnd>(end)) {
    case EndOverflow: stackOverflow();
    case EndDivision: divisionByZero();
    case EndAddress: badAddress();
    case EndType: typeClash();
    case EndUnsound: unsound();
    case EndBadCode: break;
    }
    badCode();  // EndBadCode, or a Stop that is none
}

bool RunNative() {
    if (!CompileNative()) return false;
    RunCompiled();
    return true;
}
