// The code store: emission, back-patching and the listing.
#include "code/code.h"

#include <cstdio>

#include "report/report.h"
#include "symbols/symbols.h"

Instr p[CodeSize];
PlatInt ic = 0;

namespace {

Instr& nextSlot() {
    if (ic + 1 >= CodeSize) chyba("Prilis dlouhy program", 0);
    return p[ic];
}

}  // namespace

PlatInt Gener(TypInstr ti, PlatInt opd) {
    Instr& slot = nextSlot();
    slot.typ = ti;
    slot.opd.hodn.cele = opd;
    slot.opd.typ = 0;
    return ic++;
}

PlatInt GenerF(TypInstr ti, float opd) {
    Instr& slot = nextSlot();
    slot.typ = ti;
    slot.opd.hodn.real = opd;
    slot.opd.typ = 1;
    return ic++;
}

void GenTR(const char* id) {
    Gener(TA, adrProm(id));
    Gener(DR, 0);
}

PlatInt GetIC() { return ic; }

void PutIC(PlatInt adr) { p[adr].opd.hodn.cele = ic; }

void Print() {
    std::printf("\nVypis programu\n");
    // Up to the first STOP, and never past the last instruction appended.
    for (PlatInt i = 0; i < ic && i < CodeSize; ++i) {
        const Instr& in = p[i];
        const int opd = in.typ == TCF ? 0 : static_cast<int>(in.opd.hodn.cele);
        std::printf("%3d: ", static_cast<int>(i));
        switch (in.typ) {
        case TA: std::printf("TA  %d\n", opd); break;
        case TC: std::printf("TC  %d\n", opd); break;
        case BOP: std::printf("BOP %d (%s)\n", opd, opd >= 0 && opd <= GreaterOrEq ? oopp[opd] : "?"); break;
        case UNM: std::printf("UNM\n"); break;
        case DR: std::printf("DR\n"); break;
        case ST: std::printf("ST\n"); break;
        case IFJ: std::printf("IFJ %d\n", opd); break;
        case JU: std::printf("JU  %d\n", opd); break;
        case WRT: std::printf("WRT %d\n", opd); break;
        case RD: std::printf("RD  %d\n", opd); break;
        case STOP: std::printf("STOP\n\n"); return;
        case CP: std::printf("CP\n"); break;
        case DEL: std::printf("DEL\n"); break;
        case TCF: std::printf("TCF %f\n", static_cast<double>(in.opd.hodn.real)); break;
        }
    }
}

#ifdef PELUNK_RECOVERABLE
void ResetCode() {
    for (Instr& in : p) in = Instr{};
    ic = 0;
}
#endif
