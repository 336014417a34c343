// The annotated listing of --list=source: the source with the code each line became.
#pragma once
#include <vector>

#include "base/recorder.h"
#include "code/image.h"

// Remembers the line each instruction was emitted on; prints the source with the code.
class SourceListing : public Recorder {
public:
    void emit(PlatInt at, PlatInt line) override;
    // Every source line, each followed by the instructions emitted while it was read.
    void print();

private:
    std::vector<PlatInt> lineOf_ = std::vector<PlatInt>(CodeSize, 0);
};
