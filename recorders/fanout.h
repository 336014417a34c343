// The fan-out: several recorders at once, for options that ask for more than one.
#pragma once
#include <vector>

#include "base/recorder.h"

// Hands every event to each of its recorders in turn.
class Fanout : public Recorder {
public:
    std::vector<Recorder*> to;

#define FANOUT_HOOK(name, parameters, ...) void name parameters override;
    RECORDER_HOOKS(FANOUT_HOOK)
#undef FANOUT_HOOK
};
