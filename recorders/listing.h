// The annotated listing of --list=source: the source with the code each line became.
#pragma once
#include <vector>

#include "base/recorder.h"
#include "code/image.h"

// Remembers the line on which the construct that made each instruction starts; prints the
// source with the code.
class SourceListing : public Recorder {
public:
    void emit(PlatInt at, PlatInt line, const Span& made, Operand role) override;
    // Every source line, in order, and each instruction, in order, under the line of its
    // construct: a line the code comes back to (a loop's step after its body) is shown again.
    void print();

private:
    std::vector<long> lineOf_ = std::vector<long>(CodeSize, 0);
};
