// The platform int: the one integer width of a build (16 or 32 bits), and the wrapping
// arithmetic that keeps its low bits without signed overflow.
#pragma once
#include <cstdint>

#if PELUNK_INT_BITS == 16
using PlatInt = std::int16_t;
#elif PELUNK_INT_BITS == 32
using PlatInt = std::int32_t;
#else
#error "build with PELUNK_INT_BITS=16 or 32"
#endif

// Wrapping arithmetic runs in std::uint32_t, never in the 16-bit unsigned type (it promotes
// to signed int); the conversion back keeps the low bits (two's complement).
inline PlatInt wrap(std::uint32_t bits) { return static_cast<PlatInt>(bits); }
inline std::uint32_t bitsOf(PlatInt a) { return static_cast<std::uint32_t>(a); }
inline PlatInt wrapAdd(PlatInt a, PlatInt b) { return wrap(bitsOf(a) + bitsOf(b)); }
inline PlatInt wrapMul(PlatInt a, PlatInt b) { return wrap(bitsOf(a) * bitsOf(b)); }
inline PlatInt negate(PlatInt a) { return wrap(0u - bitsOf(a)); }
