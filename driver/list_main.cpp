// pelunk-list: translates the source exactly as pelunk does and, instead of running the
// code, prints its listing.
#include "driver/driver.h"

int main(int argc, char* argv[]) { return pelunkMain(argc, argv, true); }
