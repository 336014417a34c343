// The plain interpreter loop: fetch, dispatch, one case per opcode. Integer arithmetic runs
// through single precision and is floored back to the platform int.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/recorder.h"
#include "report/report.h"
#include "vm/read_number.h"
#include "vm/vm.h"

namespace {

void push(cislo c) { z[++v] = c; }  // the check before every instruction leaves room

cislo pop() {
    if (v < 0) badCode();
    return z[v--];
}

cislo& top() {
    if (v < 0) badCode();
    return z[v];
}

cislo intCell(PlatInt i) {
    cislo c{};
    c.hodn.cele = i;
    c.typ = 0;
    return c;
}

cislo realCell(float r) {
    cislo c{};
    c.hodn.real = r;
    c.typ = 1;
    return c;
}

float toSingle(const cislo& c) { return c.typ != 0 ? c.hodn.real : static_cast<float>(c.hodn.cele); }

cislo& cell(PlatInt adr) {
    if (adr < 0 || adr >= MemorySize) badAddress();
    return m[adr];
}

PlatInt target(const Instr& instr) {
    const PlatInt t = instr.opd.hodn.cele;
    if (t < 0 || t >= CodeSize) badCode();
    return t;
}

// The decisions an arithmetic result relies on, for a recorder: a real that is NaN or
// infinite goes on, and (with 32 bits) an integer result beyond the width is wrapped.
void noteDecisions(bool integers, float result) {
    if (!std::isfinite(result)) {
        recorder->decision(Decision::NanInfinity);
    } else if (integers && PELUNK_INT_BITS == 32) {
        const float f = std::floor(result);
        if (f < -2147483648.0f || f >= 2147483648.0f) recorder->decision(Decision::IntegerWrap);
    }
}

void binaryOp(PlatInt opd) {
    if (opd < Plus || opd > GreaterOrEq) badCode();
    const cislo r = pop();
    const cislo l = pop();
    const float right = toSingle(r);
    const float left = toSingle(l);
    float result = 0.0f;
    switch (static_cast<Operator>(opd)) {
    case Plus: result = left + right; break;
    case Minus: result = left - right; break;
    case Times: result = left * right; break;
    case Divide:
        if (right == 0.0f) divisionByZero();
        if (recorder != nullptr) noteDecisions(false, left / right);
        push(realCell(nanRule(left / right, left)));
        return;
    case Eq: push(intCell(left == right)); return;
    case NotEq: push(intCell(left != right)); return;
    case Less: push(intCell(left < right)); return;
    case Greater: push(intCell(left > right)); return;
    case LessOrEq: push(intCell(left <= right)); return;
    case GreaterOrEq: push(intCell(left >= right)); return;
    }
    if (recorder != nullptr) noteDecisions(l.typ == 0 && r.typ == 0, result);
    push(l.typ == 0 && r.typ == 0 ? intCell(floorToPlat(result)) : realCell(nanRule(result, left)));
}

void negateTop() {
    cislo& t = top();
    if (t.typ != 0) t.hodn.real = -t.hodn.real;
    else t.hodn.cele = negate(t.hodn.cele);
}

void load() {
    cislo& t = top();
    const cislo& c = cell(t.hodn.cele);
    t = c.typ != 0 ? realCell(c.hodn.real) : intCell(c.hodn.cele);
}

// Returns the address written.
PlatInt store() {
    const cislo c = pop();
    const float val = toSingle(c);
    const PlatInt adr = pop().hodn.cele;
    cislo& dest = cell(adr);
    if (dest.typ != 0) dest.hodn.real = val;
    else if (c.typ != 0) typeClash();
    else dest.hodn.cele = floorToPlat(val);  // val is whole: the floor is the truncation
    return adr;
}

// Prints text of length n, and shows it to the recorder. Output that could not be written
// (the stream's buffer was handed on and failed) ends the run.
void say(const char* text, std::size_t n) {
    std::fwrite(text, 1, n, stdout);
    if (std::ferror(stdout) != 0) endAtWriteError();
    if (recorder != nullptr) recorder->output(text, n);
}

void writeItem(PlatInt what) {
    if (recorder != nullptr && what == 1 && top().typ != 0 && !std::isfinite(top().hodn.real))
        recorder->decision(Decision::NanInfinity);
    if (what == 0) {
        say("\n", 1);
        return;
    }
    const cislo c = pop();
    if (what == 1) {
        char text[64];  // "%f" of the largest float has 47 characters
        const int n = c.typ != 0 ? std::snprintf(text, sizeof text, "%f", static_cast<double>(c.hodn.real))
                                 : std::snprintf(text, sizeof text, "%d", static_cast<int>(c.hodn.cele));
        say(text, static_cast<std::size_t>(n));
    } else if (c.hodn.cele >= 0 && c.hodn.cele < StringSlots) {
        const std::string& text = string[c.hodn.cele];
        say(text.data(), text.size());
    }
}

// A number that cannot be read leaves the variable as it was. An integer is read into a
// C int and keeps the low bits of the platform int. Returns the address written, or -1.
PlatInt readNumber(PlatInt kind) {
    const PlatInt adr = pop().hodn.cele;
    cislo& dest = cell(adr);
    std::string consumed;
    std::string* seen = recorder != nullptr ? &consumed : nullptr;
    bool matched = false;
    if (kind == 0) {
        int i = 0;
        matched = readInt(stdin, &i, seen) == 1;
        if (matched) dest.hodn.cele = wrap(static_cast<std::uint32_t>(i));
    } else {
        float r = 0.0f;
        matched = readFloat(stdin, &r, seen) == 1;
        if (matched) dest.hodn.real = r;
    }
    if (recorder != nullptr) recorder->read(kind, consumed, matched);
    return matched ? adr : PlatInt{-1};
}

}  // namespace

void RunPlain() {
    ic = 0;
    v = -1;
    ResumePlain(0);
}

void ResumePlain(PlatInt from) {
    PlatInt pc = from;
    if (!StepPlain(pc)) stepLimitReached();
}

bool StepPlain(PlatInt& from) {
    PlatInt pc = from;  // local copies of ic and StepsLeft, kept in registers
    long long steps = StepsLeft;
    for (;;) {
        const PlatInt at = pc;
        if (recorder != nullptr) Executing = at;
        if (v + 1 > StackSize - 1) stackOverflow();
        if (pc < 0 || pc >= CodeSize) badCode();
        if (steps >= 0) {
            if (steps == 0) {
                StepsLeft = 0;
                from = pc;
                return false;
            }
            --steps;
        }
        const Instr instr = p[pc++];
        if (instr.typ < TA || instr.typ > TCF) badCode();
        PlatInt wrote = -1;   // the memory address the instruction wrote
        switch (instr.typ) {  // no default: -Wswitch names a missing opcode
        case TA:
        case TC: push(intCell(instr.opd.hodn.cele)); break;
        case BOP: binaryOp(instr.opd.hodn.cele); break;
        case UNM: negateTop(); break;
        case DR: load(); break;
        case ST: wrote = store(); break;
        case IFJ:
            if (pop().hodn.cele == 0) pc = target(instr);
            break;
        case JU: pc = target(instr); break;
        case WRT: writeItem(instr.opd.hodn.cele); break;
        case RD: wrote = readNumber(instr.opd.hodn.cele); break;
        case STOP:
            if (recorder != nullptr) recorder->step(at, -1);
            StepsLeft = steps;
            ic = pc;
            return true;
        case CP: push(top()); break;
        case DEL: pop(); break;
        case TCF: push(realCell(instr.opd.hodn.real)); break;
        }
        if (recorder != nullptr) recorder->step(at, wrote);
    }
}
