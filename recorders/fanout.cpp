// The fan-out: every hook passed on to each recorder in turn.
#include "recorders/fanout.h"

#define FANOUT_HOOK(name, parameters, arguments, ...) \
    void Fanout::name parameters {                    \
        for (auto* r : to) r->name arguments;         \
    }
RECORDER_HOOKS(FANOUT_HOOK)
#undef FANOUT_HOOK
