// Native code: where each cell lives for the whole run (a register, the cells used most,
// uses inside loops weighing more; else memory), and the place of an operand.
#include "vm/native/compiler.h"

namespace native {

// The cells used most, uses inside loops weighing more, get the registers.
void Compiler::chooseHomes() {
    const std::vector<int> depth = loopDepths();
    std::int64_t uses[Keys][2] = {};
    for (int i = 0; i < opCount; ++i) {
        const Uses operands = operandsOf(ops[i]);
        const std::int64_t weight = weightAt(depth[static_cast<std::size_t>(i)]);
        for (int k = 0; k < operands.count; ++k) {
            const int key = keyOf(operands.list[k].cell);
            if (key >= 0) uses[key][operands.list[k].typ] += weight;
        }
    }
    for (int key = 0; key < Keys; ++key) homes_[key][0] = homes_[key][1] = memoryOf(key);
    for (int t = 0; t < 2; ++t) {
        std::vector<int> keys;
        for (int key = 0; key < Keys; ++key)
            if (uses[key][t] > 0) keys.push_back(key);
        std::stable_sort(keys.begin(), keys.end(), [&](int a, int b) { return uses[a][t] > uses[b][t]; });
        const int room = t == 0 ? static_cast<int>(std::size(GprHomes)) : SseHomes;
        const int n = std::min(room, static_cast<int>(keys.size()));
        for (int k = 0; k < n; ++k) {
            Place& h = homes_[keys[static_cast<std::size_t>(k)]][t];
            h.kind = t == 0 ? Place::Gpr : Place::Sse;
            h.reg = t == 0 ? GprHomes[k] : 4 + k;
        }
        (t == 0 ? usedGpr_ : usedSse_) = n;
    }
}

// The place of an operand read as typ: the register of a hoisted operation's result
// where the operation being emitted reads that, else as written.
Place Compiler::place(const cislo* c, int typ) {
    for (const Hoisted& h : hoisted_)
        if (h.in[version_] && typ == 0 && c == ops[h.op].dst && current_ > h.op && current_ <= h.until)
            return Place{Place::Gpr, h.reg, 0, 0};
    return destination(c, typ);
}

// The place of an operand read as typ by an operation that takes it as a real: the
// register of its conversion where the innermost loop around made one (typ becomes 1).
Place Compiler::realRead(const cislo* c, int& typ) {
    const Converted* found = nullptr;
    for (const Converted& conv : converted_)
        if (typ == 0 && c == &m[conv.key] && current_ > conv.before && current_ <= conv.last &&
            (found == nullptr || conv.before > found->before))
            found = &conv;
    if (found == nullptr) return place(c, typ);
    typ = 1;
    return Place{Place::Sse, found->reg, 0, 0};
}

// The place of an operand written as typ: its home, or a constant's value.
Place Compiler::destination(const cislo* c, int typ) {
    if (c == nullptr) throw Refused{};
    const int key = keyOf(c);
    if (key >= 0) {
        if (key < MemorySize && m[key].typ != typ) throw Refused{};
        return homes_[key][typ];
    }
    if (c->typ != typ) throw Refused{};
    return Place{Place::Imm, 0, 0, typ == 0 ? std::int32_t{c->hodn.cele} : bitsOfReal(c->hodn.real)};
}

}  // namespace native
