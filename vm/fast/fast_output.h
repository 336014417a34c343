// Output of the pre-decoded interpreter: numbers in exactly the text of "%d" and "%f",
// formatted with std::to_chars, gathered in a buffer of its own and handed to stdout with
// fwrite. The buffer is flushed before anything else can reach standard output or read
// standard input (a diagnostic, a read, the end of the run), so the order stays that of
// the plain loop.
#pragma once
#include <cstddef>

// Room for any text below: "%f" of the largest float has 39 digits, sign, point and six.
inline constexpr std::size_t NumberTextSize = 64;

// The text of printf("%d", i) from out on; returns its end. No terminator.
char* formatInt(char* out, int i);

// The text of printf("%f", r) (r widened to double): fixed notation, six decimals rounded to nearest with ties
// to even on the exact binary value, and "inf", "-inf", "nan", "-nan" as glibc prints them.
char* formatReal(char* out, float r);

void outText(const char* text, std::size_t length);
void outChar(char c);
void outLineEnd();  // a line end, handed on at once when FlushEachLine is set
void outInt(int i);
void outReal(float x);

// Set: every line end hands the buffer on at once (standard output is a terminal).
extern bool FlushEachLine;

// Hands everything buffered to stdout (into its own buffer). When stdout reports an error
// (its own buffer could not be written), the run ends with the write error.
void flushOut();
