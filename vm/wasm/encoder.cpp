// The binary format's numbers and its module layout (vm/wasm/encoder.h).
#include "vm/wasm/encoder.h"

#include <cstring>

namespace wasm {

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xac 0x02. Testing at the end makes zero still write one byte.
void Bytes::u32(std::uint32_t v) {
    do {
        auto b = static_cast<std::uint8_t>(v & 0x7f);
        v >>= 7;
        if (v != 0) b |= 0x80;
        byte(b);
    } while (v != 0);
}

void Bytes::s64(std::int64_t v) {
    for (;;) {
        auto b = static_cast<std::uint8_t>(v & 0x7f);
        v >>= 7;  // arithmetic: the sign is kept
        // The rest must be pure sign and agree with bit 6, which a reader extends as the sign. So
        // 64 takes two bytes (0xc0 0x00), while -1 takes one (0x7f).
        const bool done = (v == 0 && (b & 0x40) == 0) || (v == -1 && (b & 0x40) != 0);
        if (!done) b |= 0x80;
        byte(b);
        if (done) return;
    }
}

void Bytes::f32(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    // Shifting gives little-endian order whatever the host's own byte order.
    for (int k = 0; k < 4; ++k) byte(static_cast<std::uint8_t>(bits >> (8 * k)));
}

void Bytes::name(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    for (const char c : s) byte(static_cast<std::uint8_t>(c));
}

namespace {

// The size goes before the content, so each section is built in its own Bytes first. Callers must
// write the ids in the ascending order the format requires.
void section(Bytes& out, std::uint8_t id, const Bytes& content) {
    out.byte(id);
    out.u32(static_cast<std::uint32_t>(content.data.size()));
    out.append(content);
}

void signature(Bytes& out, const Signature& s) {
    out.byte(0x60);
    out.u32(static_cast<std::uint32_t>(s.params.size()));
    for (const Type t : s.params) out.byte(t);
    out.u32(static_cast<std::uint32_t>(s.results.size()));
    for (const Type t : s.results) out.byte(t);
}

}  // namespace

std::vector<std::uint8_t> moduleOf(const std::vector<Import>& imports, const std::vector<Type>& locals,
                                   const Bytes& code) {
    const auto count = static_cast<std::uint32_t>(imports.size());
    Bytes out;
    constexpr std::uint8_t header[] = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00};  // \0asm, version 1
    for (const std::uint8_t b : header) out.byte(b);

    Bytes types;  // one per import, then run's
    // Equal signatures are not merged, so import k has type k and run's type is number count.
    types.u32(count + 1);
    for (const Import& i : imports) signature(types, i.signature);
    signature(types, Signature{{}, {I32}});
    section(out, 1, types);

    Bytes imported;
    imported.u32(count + 1);
    for (std::uint32_t k = 0; k < count; ++k) {
        imported.name("env");
        imported.name(imports[k].name);
        imported.byte(0x00);  // a function, of type k
        imported.u32(k);
    }
    // The memory adds to the number of imports but takes no function index.
    imported.name("env");
    imported.name("memory");
    imported.byte(0x02);  // a memory of at least 0 pages, no maximum
    imported.byte(0x00);
    imported.u32(0);
    section(out, 2, imported);

    Bytes functions;
    functions.u32(1);
    functions.u32(count);  // run's type
    section(out, 3, functions);

    Bytes exports;
    exports.u32(1);
    exports.name("run");
    exports.byte(0x00);
    // Imported functions are numbered first, so run has function index count.
    exports.u32(count);
    section(out, 7, exports);

    Bytes body;  // the locals in runs of one type, then the code
    std::vector<std::pair<std::uint32_t, Type>> runs;
    for (const Type t : locals) {
        // Only neighbours are joined, which keeps the local indices: I32, I32, F32, I32 gives runs
        // of 2, 1 and 1.
        if (runs.empty() || runs.back().second != t) runs.emplace_back(0, t);
        ++runs.back().first;
    }
    body.u32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& [n, t] : runs) {
        body.u32(n);
        body.byte(t);
    }
    body.append(code);
    body.op(End);
    Bytes bodies;
    bodies.u32(1);
    // This size covers the local runs, the code and the final End.
    bodies.u32(static_cast<std::uint32_t>(body.data.size()));
    bodies.append(body);
    section(out, 10, bodies);
    return out.data;
}

}  // namespace wasm
