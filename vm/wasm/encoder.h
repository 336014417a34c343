// A small encoder of WebAssembly's binary format: as much of it as vm/wasm/compiler.cpp
// writes (LEB128 numbers, the instructions by their opcodes, and a module of one exported
// function that imports its memory and helpers from "env").
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace wasm {

enum Type : std::uint8_t { I32 = 0x7f, I64 = 0x7e, F32 = 0x7d, Void = 0x40 };

// The opcodes used, by their names in the format's text (i32.add is I32Add).
enum Op : std::uint8_t {
    Block = 0x02,
    Loop = 0x03,
    If = 0x04,
    Else = 0x05,
    End = 0x0b,
    Br = 0x0c,
    BrIf = 0x0d,
    Call = 0x10,
    LocalGet = 0x20,
    LocalSet = 0x21,
    LocalTee = 0x22,
    I32Load = 0x28,
    F32Load = 0x2a,
    I32Load16S = 0x2e,
    I32Store = 0x36,
    F32Store = 0x38,
    I32Store16 = 0x3b,
    I32Const = 0x41,
    I64Const = 0x42,
    F32Const = 0x43,
    I32Eqz = 0x45,
    I32Eq = 0x46,
    I32Ne = 0x47,
    I32LtS = 0x48,
    I32GtS = 0x4a,
    I32LeS = 0x4c,
    I32LeU = 0x4d,
    I32GeS = 0x4e,
    I64LeU = 0x58,
    F32Eq = 0x5b,
    F32Ne = 0x5c,
    F32Lt = 0x5d,
    F32Gt = 0x5e,
    F32Le = 0x5f,
    F32Ge = 0x60,
    I32Add = 0x6a,
    I32Sub = 0x6b,
    I32Mul = 0x6c,
    I32And = 0x71,
    I64Add = 0x7c,
    I64Mul = 0x7e,
    F32Neg = 0x8c,
    F32Add = 0x92,
    F32Sub = 0x93,
    F32Mul = 0x94,
    F32Div = 0x95,
    I32WrapI64 = 0xa7,
    I64ExtendI32S = 0xac,
    F32ConvertI32S = 0xb2,
    I32Extend16S = 0xc1,
    Prefix = 0xfc,  // then I64TruncSatF32S
};
inline constexpr std::uint8_t I64TruncSatF32S = 0x04;

class Bytes {
public:
    std::vector<std::uint8_t> data;

    void byte(std::uint8_t b) { data.push_back(b); }
    void op(Op o) { byte(o); }
    void u32(std::uint32_t v);
    void s64(std::int64_t v);
    void f32(float f);
    void name(std::string_view s);
    void append(const Bytes& b) { data.insert(data.end(), b.data.begin(), b.data.end()); }
    // An instruction with one index (a local, a function, a label's depth).
    void op(Op o, std::uint32_t index) {
        byte(o);
        u32(index);
    }
    void i32(std::int32_t v) {
        byte(I32Const);
        s64(v);
    }
    void i64(std::int64_t v) {
        byte(I64Const);
        s64(v);
    }
    void f32Const(float f) {
        byte(F32Const);
        f32(f);
    }
    // A load or store at the address on the stack, no offset; align: log2 of the access.
    void memory(Op o, std::uint32_t align) {
        byte(o);
        u32(align);
        u32(0);
    }
};

struct Signature {
    std::vector<Type> params;
    std::vector<Type> results;
};

struct Import {
    std::string_view name;  // in "env"
    Signature signature;
};

// The module: the memory "env.memory" and the functions imported (function indices 0..n-1
// in order), and one function of type () -> i32, exported as "run", with the locals
// (their types, in index order) and the code of its body (without its final end).
std::vector<std::uint8_t> moduleOf(const std::vector<Import>& imports, const std::vector<Type>& locals,
                                   const Bytes& code);

}  // namespace wasm
