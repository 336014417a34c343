// The plain interpreter loop: fetch, dispatch, one case per opcode. Integer arithmetic runs
// through single precision and is floored back to the platform int.
#include <cstdint>
#include <cstdio>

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
        push(realCell(nanRule(left / right, left)));
        return;
    case Eq: push(intCell(left == right)); return;
    case NotEq: push(intCell(left != right)); return;
    case Less: push(intCell(left < right)); return;
    case Greater: push(intCell(left > right)); return;
    case LessOrEq: push(intCell(left <= right)); return;
    case GreaterOrEq: push(intCell(left >= right)); return;
    }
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

void store() {
    const cislo c = pop();
    const float val = toSingle(c);
    const PlatInt adr = pop().hodn.cele;
    cislo& dest = cell(adr);
    if (dest.typ != 0) dest.hodn.real = val;
    else if (c.typ != 0) typeClash();
    else dest.hodn.cele = floorToPlat(val);  // val is whole: the floor is the truncation
}

void writeItem(PlatInt what) {
    if (what == 0) {
        std::putchar('\n');
        return;
    }
    const cislo c = pop();
    if (what == 1) {
        if (c.typ != 0) std::printf("%f", static_cast<double>(c.hodn.real));
        else std::printf("%d", static_cast<int>(c.hodn.cele));
    } else if (c.hodn.cele >= 0 && c.hodn.cele < StringSlots) {
        std::fputs(string[c.hodn.cele].c_str(), stdout);
    }
}

// A number that cannot be read leaves the variable as it was. An integer is read into a
// C int and keeps the low bits of the platform int.
void readNumber(PlatInt kind) {
    cislo& dest = cell(pop().hodn.cele);
    if (kind == 0) {
        int i = 0;
        if (std::scanf("%d", &i) == 1) dest.hodn.cele = wrap(static_cast<std::uint32_t>(i));
    } else {
        float r = 0.0f;
        if (std::scanf("%f", &r) == 1) dest.hodn.real = r;
    }
}

}  // namespace

void RunPlain() {
    ic = 0;
    v = -1;
    ResumePlain(0);
}

void ResumePlain(PlatInt from) {
    PlatInt pc = from;  // local copy of ic, kept in a register
    for (;;) {
        if (v + 1 > StackSize - 1) stackOverflow();
        if (pc < 0 || pc >= CodeSize) badCode();
        if (StepsLeft >= 0 && StepsLeft-- == 0) stepLimitReached();
        const Instr instr = p[pc++];
        if (instr.typ < TA || instr.typ > TCF) badCode();
        switch (instr.typ) {  // no default: -Wswitch names a missing opcode
        case TA:
        case TC: push(intCell(instr.opd.hodn.cele)); break;
        case BOP: binaryOp(instr.opd.hodn.cele); break;
        case UNM: negateTop(); break;
        case DR: load(); break;
        case ST: store(); break;
        case IFJ:
            if (pop().hodn.cele == 0) pc = target(instr);
            break;
        case JU: pc = target(instr); break;
        case WRT: writeItem(instr.opd.hodn.cele); break;
        case RD: readNumber(instr.opd.hodn.cele); break;
        case STOP: ic = pc; return;
        case CP: push(top()); break;
        case DEL: pop(); break;
        case TCF: push(realCell(instr.opd.hodn.real)); break;
        }
    }
}
