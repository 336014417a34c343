// pelunk: translates the source named on the command line and runs it.
#include "driver/driver.h"

int main(int argc, char* argv[]) { return pelunkMain(argc, argv, false); }
