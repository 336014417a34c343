// The program image: everything the translator produces and the machine consumes. The code
// store (code/code.h), the string literals of the write lists, and the variable memory with
// the type flag of each cell, set while the declarations are read.
#pragma once
#include <string>

#include "code/code.h"

// The string literals of the write lists, in source order; at most nine of the ten slots
// are used. `ps` is the next free slot.
inline constexpr PlatInt StringSlots = 10;
inline constexpr PlatInt StringLimit = 9;
extern std::string string[StringSlots];
extern PlatInt ps;

// The variable memory, indexed by address. A cell's typ is its variable's declared type
// (0 integer, 1 real) for the whole run.
inline constexpr PlatInt MemorySize = 100;
extern cislo m[MemorySize];
