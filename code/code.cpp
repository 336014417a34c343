// The code store: emission, back-patching and the listing.
#include "code/code.h"

#include <cstdio>

#include "base/recorder.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "symbols/symbols.h"

// Holds the program as a flat array of instructions, filled from slot 0 upward with ic as the next
// free slot. The Gener functions build a typed operand and go through append, which stores it,
// reports it to the recorder if there is one, and returns the slot. A jump whose target is not yet
// known is completed later by PutIC, and Print walks the same array, so it needs ic to still mark
// the end of the code.
Instr p[CodeSize];
PlatInt ic = 0;

namespace {

Instr& nextSlot() {
    // With CodeSize 500, ic 498 passes and ic 499 is reported as too long.
    if (ic + 1 >= CodeSize) chyba("Prilis dlouhy program", 0);
    return p[ic];
}

// Appends ti with opd, whose role is role, and tells the recorder.
PlatInt append(TypInstr ti, cislo opd, Operand role, const Span& made) {
    Instr& slot = nextSlot();
    slot.typ = ti;
    slot.opd = opd;
    // ic moves on only in the return below, so the recorder and the caller get the same slot
    // index.
    if (recorder != nullptr) recorder->emit(ic, CisloRadku, made, role);
    return ic++;
}

}  // namespace

PlatInt Gener(TypInstr ti, PlatInt opd, const Span& made) {
    cislo value{};
    value.hodn.cele = opd;
    return append(ti, value, OperandOf(ti), made);
}

PlatInt GenerF(TypInstr ti, float opd, const Span& made) {
    cislo value{};
    value.hodn.real = opd;
    // Marks the union as holding a float; the integer variants leave typ at 0 from the value
    // initialization.
    value.typ = 1;
    return append(ti, value, OperandOf(ti), made);
}

PlatInt GenerSlot(PlatInt slot, const Span& made) {
    cislo value{};
    value.hodn.cele = slot;
    return append(TA, value, Operand::Slot, made);
}

void GenTR(const char* id, const Span& made) {
    Gener(TA, adrProm(id), made);
    Gener(DR, 0, made);
}

PlatInt GetIC() { return ic; }

void PutIC(PlatInt adr) {
    // For a jump in slot 5 and ic at 9, slot 5 gets operand 9, the next instruction to be
    // appended.
    p[adr].opd.hodn.cele = ic;
    if (recorder != nullptr) recorder->patch(adr, ic);
}

void ListingText(const Instr& in, char (&text)[ListingTextSize]) {
    // A TCF operand holds a float, so the integer member is not read for it.
    const int opd = in.typ == TCF ? 0 : static_cast<int>(in.opd.hodn.cele);
    const std::size_t n = sizeof text;
    if (in.typ < TA || in.typ > TCF) {
        std::snprintf(text, n, "?");
        return;
    }
    switch (in.typ) {
    case TA: std::snprintf(text, n, "TA  %d", opd); break;
    case TC: std::snprintf(text, n, "TC  %d", opd); break;
    // An operand outside 0 to 9 prints "?" instead of indexing past oopp.
    case BOP: std::snprintf(text, n, "BOP %d (%s)", opd, opd >= 0 && opd <= GreaterOrEq ? oopp[opd] : "?"); break;
    case UNM: std::snprintf(text, n, "UNM"); break;
    case DR: std::snprintf(text, n, "DR"); break;
    case ST: std::snprintf(text, n, "ST"); break;
    case IFJ: std::snprintf(text, n, "IFJ %d", opd); break;
    case JU: std::snprintf(text, n, "JU  %d", opd); break;
    case WRT: std::snprintf(text, n, "WRT %d", opd); break;
    case RD: std::snprintf(text, n, "RD  %d", opd); break;
    case STOP: std::snprintf(text, n, "STOP"); break;
    case CP: std::snprintf(text, n, "CP"); break;
    case DEL: std::snprintf(text, n, "DEL"); break;
    case TCF: std::snprintf(text, n, "TCF %f", static_cast<double>(in.opd.hodn.real)); break;
    }
}

void Print() {
    std::printf("\nVypis programu\n");
    // Up to the first STOP, and never past the last instruction appended.
    for (PlatInt i = 0; i < ic && i < CodeSize; ++i) {
        char text[ListingTextSize];
        ListingText(p[i], text);
        std::printf("%3d: %s\n", static_cast<int>(i), text);
        if (p[i].typ == STOP) {
            std::printf("\n");
            return;
        }
    }
}

void ResetCode() {
    // A cleared slot reads as TA 0, not STOP, so ic alone tells where the code ends.
    for (Instr& in : p) in = Instr{};
    ic = 0;
}
