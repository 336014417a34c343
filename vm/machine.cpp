// The machine's state, its conversions and the ends of a run.
#include "vm/machine.h"

#include <cmath>
#include <cstdint>

#include "report/report.h"

cislo z[StackSize];
PlatInt v = -1;
PlatInt Executing = 0;
long long StepsLeft = -1;
long long StepLimit = -1;

BeyondWidth IntegerBeyond = BeyondWidth::LowBits;

namespace {
// A whole number outside the 32-bit int, or a NaN.
bool beyond32(float f) { return !(f >= -2147483648.0f && f < 2147483648.0f); }
}  // namespace

PlatInt floorToPlat(float x) {
    // Every float of magnitude 2^63 or more is a multiple of 2^40, so its low 32 bits are 0;
    // infinities and NaN give 0 as well.
    const float f = std::floor(x);
    if (PELUNK_INT_BITS == 32 && IntegerBeyond != BeyondWidth::LowBits && beyond32(f)) {
        if (IntegerBeyond == BeyondWidth::Lowest || f < 0) return wrap(0x80000000U);
        return f > 0 ? wrap(0x7fffffffU) : 0;  // NaN: 0
    }
    if (!(std::fabs(f) < 0x1p63f)) return 0;
    return wrap(static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(f))));
}

void limitSteps(long long limit) {
    StepLimit = limit;
    StepsLeft = limit;
}

void stackOverflow() { chyba("Preteceni zasobniku", 0); }

void divisionByZero() { chyba("deleni nulou", 0); }

void badAddress() { chyba("Prilis mnoho promenych", 0); }

void typeClash() { chyba("Nekompatibita typu", 0); }

void badCode() { chyba("Chybny kod", 0); }

void stepLimitReached() { endAtStepLimit(StepLimit); }

void ResetVm() {
    for (cislo& c : z) c = cislo{};
    for (cislo& c : m) c = cislo{};
    v = -1;
    limitSteps(-1);
}
