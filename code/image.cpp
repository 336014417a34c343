// The string table and the variable memory of the program image.
#include "code/image.h"

std::string string[StringSlots];
PlatInt ps = 0;
cislo m[MemorySize];
