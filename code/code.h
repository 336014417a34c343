// The instruction set and the code store, shared by the translator and the interpreter.
#pragma once
#include <iterator>

#include "base/platint.h"
#include "base/recorder.h"

// A typed number: cells of the value stack and the variable memory, and operands.
// The union is read through the member `typ` names (0: cele, otherwise: real).
union cslo {
    PlatInt cele;
    float real;
};
using ucislo = cslo;

struct cislo {
    cslo hodn;
    PlatInt typ;
};

enum TypInstr { TA, TC, BOP, UNM, DR, ST, IFJ, JU, WRT, RD, STOP, CP, DEL, TCF };

inline constexpr const char* Mnemonic[] = {"TA", "TC",  "BOP", "UNM",  "DR", "ST",  "IFJ",
                                           "JU", "WRT", "RD",  "STOP", "CP", "DEL", "TCF"};
static_assert(std::size(Mnemonic) == TCF + 1, "Mnemonic follows TypInstr");

enum Operator { Plus, Minus, Times, Divide, Eq, NotEq, Less, Greater, LessOrEq, GreaterOrEq };

inline constexpr const char* oopp[] = {"Plus",  "Minus", "Times",   "Divide",   "Eq",
                                       "NotEq", "Less",  "Greater", "LessOrEq", "GreaterOrEq"};
static_assert(std::size(oopp) == GreaterOrEq + 1, "oopp follows Operator");

struct Instr {
    TypInstr typ;
    cislo opd;
};

// The role of an operand of ti, where the instruction alone says it (TA: an address).
constexpr Operand OperandOf(TypInstr ti) {
    switch (ti) {
    case TA: return Operand::Address;
    case TC:
    case TCF: return Operand::Value;
    case BOP: return Operand::Operator;
    case IFJ:
    case JU: return Operand::Target;
    case WRT:
    case RD: return Operand::Kind;
    case UNM:
    case DR:
    case ST:
    case STOP:
    case CP:
    case DEL: return Operand::None;
    }
    return Operand::None;
}

inline constexpr PlatInt CodeSize = 500;  // slot 499 stays empty: 499 usable

extern Instr p[CodeSize];
extern PlatInt ic;  // next free slot; later the instruction pointer

// Appends, returns the slot it used. made is the span of the construct the instruction
// comes from, for the recorder.
PlatInt Gener(TypInstr ti, PlatInt opd, const Span& made = {});
PlatInt GenerF(TypInstr ti, float opd, const Span& made = {});
PlatInt GenerSlot(PlatInt slot, const Span& made = {});  // TA of a string's slot, for WRT 2
void GenTR(const char* id, const Span& made = {});       // appends the load of a variable: TA address, DR
PlatInt GetIC();
void PutIC(PlatInt adr);  // points the jump in slot adr at ic
// The text of one instruction as the listing shows it, after its index: "BOP 0 (Plus)".
// "TCF %f" of the largest float has 47 characters.
inline constexpr int ListingTextSize = 64;
void ListingText(const Instr& in, char (&text)[ListingTextSize]);
void Print();  // the listing of the store, up to its STOP

void ResetCode();  // the empty store, as at process start (a harness of many sources, fuzz/)
