// How the runner (vm/fast/runner.cpp) goes from one operation to the next: by computed goto
// where the compiler offers it (one indirect jump per handler, which the processor predicts
// per site), or by a switch in a loop (PELUNK_FAST_SWITCH, and compilers without labels as
// values). A handler is written once, `HANDLER(name) { ...; NEXT(); }`, for both.
//
// SLICE_CHECK() runs after every jump: nothing, or in slices (Sliced) the end of the slice.
#pragma once

#if defined(__GNUC__) && !defined(PELUNK_FAST_SWITCH)
#define PELUNK_COMPUTED_GOTO 1
#define HANDLER(name) L##name:
#define DISPATCH()        \
    do {                  \
        goto * op->label; \
    } while (0)
#define NEXT()      \
    do {            \
        ++op;       \
        DISPATCH(); \
    } while (0)
#define JUMP_TO(t)     \
    do {               \
        op = (t);      \
        SLICE_CHECK(); \
        DISPATCH();    \
    } while (0)
// The loop head: every operation learns its handler's address, then the first one runs.
#define DISPATCH_BEGIN()                                                            \
    static const void* const labels[] = {FAST_OPS(FAST_OP_LABEL)};                  \
    static_assert(std::size(labels) == FastCodeCount, "one handler per operation"); \
    for (int o = 0; o < opCount; ++o) ops[o].label = labels[ops[o].code];           \
    DISPATCH();
#define FAST_OP_LABEL(name, ...) &&L##name,
#define DISPATCH_END()
#else
#define PELUNK_COMPUTED_GOTO 0
#define HANDLER(name) case Op##name:
// Every handler ends in a continue of the loop around the switch.
#define NEXT()    \
    {             \
        ++op;     \
        continue; \
    }
#define JUMP_TO(t)     \
    {                  \
        op = (t);      \
        SLICE_CHECK(); \
        continue;      \
    }
#define DISPATCH_BEGIN() \
    for (;;) {           \
        switch (op->code) {
#define DISPATCH_END()                                      \
    case FastCodeCount: return nullptr; /* never emitted */ \
        }                                                   \
        }
#endif
