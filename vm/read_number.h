// The numbers of the read statement, scanned as glibc's scanf("%d") and scanf("%f") scan them
// on x86-64 Linux, on every platform (emscripten's musl scans and converts differently).
//
// Both readers take what scanf takes from the stream and leave what it leaves, with one
// character pushed back at most: white space (the six of the C locale) is skipped; an
// integer is an optional sign and decimal digits; a real is an optional sign and then
// "nan", "inf", "infinity" (any case) or a decimal or "0x" hexadecimal number with an
// optional point and exponent, where an exponent letter, and a sign after it, is taken even
// without digits to follow ("1e+x" leaves "x" and reads 1). A word that breaks off is a
// matching failure whose differing character is consumed too ("nax", "infinx"), and "nan"
// ends before any "(". End of input before any character but white space is EOF; after a
// sign, a lone point or "0x" it is a matching failure.
//
// The values are glibc's too, made here without leaning on what differs between the two
// C libraries:
// - An integer saturates to a 64-bit long (strtol on x86-64) and keeps its low 32 bits:
//   4294967297 reads 1, 2^63 - 1 and above -1, -2^63 and below 0. Computed in unsigned 64-bit
//   arithmetic, since long has 32 bits on wasm32 and musl saturates elsewhere.
// - A decimal real is correctly rounded to a float. Its first 128 significant digits, a
//   digit 1 standing for any nonzero digit after them, and a small exponent go to strtof as
//   "DDDDe-NN": every rounding boundary of a float has at most 113 significant digits, so
//   the value rounds as the whole text would; the text has no radix character, so the
//   locale plays no part; correct rounding of such a text is exact on glibc and musl alike.
//   A value clearly beyond the float range is decided here (infinity, or zero).
// - A hexadecimal real is rounded here, not by strtof: glibc keeps 24 significant bits, a
//   round bit and a sticky bit, and when the result is subnormal it rounds the shifted 24
//   bits alone, so that round bit is lost (0x1.000001p-150 reads 0, not 0x1p-149;
//   0x1.000005p-128 reads 0x1p-128). musl rounds those correctly.
// - NaN and infinity are built from their bits: glibc's NaN is 0x7fc00000 with the sign of
//   the text, where musl's strtof drops the sign.
// All of it in the default rounding mode. errno is left alone (glibc's may set ERANGE).
#pragma once

#include <cstdio>
#include <string>

// Reads as scanf("%d") does from file: 1 and *out set when a number was read, 0 when the next
// character cannot start one (nothing stored), EOF at end of input before any number.
int readInt(std::FILE* file, int* out, std::string* consumed = nullptr);

// The same for scanf("%f") into a float. Both append to *consumed, when given, the
// characters they took from file and did not push back.
int readFloat(std::FILE* file, float* out, std::string* consumed = nullptr);
