// What the stages report as they work, to one observer that is null unless an option asks
// for it. The stages call it where something happens and never ask it anything back;
// with no recorder set nothing is recorded and nothing is paid beyond one test.
#pragma once
#include <cstddef>
#include <iterator>
#include <string>

#include "base/platint.h"

// Bytes [pos, end) of the source: a token, or a construct from the start of its first token
// to the end of its last.
struct Span {
    long pos = 0;
    long end = 0;
};

// A token as the scanner has just read it: its class and symbol (the scanner's TokenKind
// and LexTab), its text as it stands in the source, the line, and its bytes [pos, end).
struct TokenSeen {
    int kind;
    int symbol;
    const std::string& text;
    PlatInt line;
    long pos;
    long end;
};

// The kinds of statement (the rule Prikaz), and their names in the events.
enum class StatementKind { Assign, If, For, Read, Write, Compound, Empty };
inline constexpr const char* statementNames[] = {"assign", "if", "for", "read", "write", "compound", "empty"};
static_assert(std::size(statementNames) == static_cast<std::size_t>(StatementKind::Empty) + 1,
              "statementNames follows StatementKind");
inline const char* nameOf(StatementKind kind) { return statementNames[static_cast<std::size_t>(kind)]; }

// The decisions of pelunk's own on points its language leaves open (docs/events.md,
// "Decisions"), and their names in the events.
enum class Decision { Crlf, LongIdentifier, LongString, LiteralWrap, IntegerWrap, NanInfinity, NestingLimit, LineWrap };
inline constexpr const char* decisionNames[] = {"crlf",         "long-identifier", "long-string",   "literal-wrap",
                                                "integer-wrap", "nan-infinity",    "nesting-limit", "line-wrap"};
static_assert(std::size(decisionNames) == static_cast<std::size_t>(Decision::LineWrap) + 1,
              "decisionNames follows Decision");
inline const char* nameOf(Decision decision) { return decisionNames[static_cast<std::size_t>(decision)]; }

// What an instruction's operand is, and its names in the events: the address of a variable
// (TA), the number of a string slot (the TA before WRT 2), a constant (TC, TCF), an operator
// (BOP), a jump's target (IFJ, JU), what to write or read (WRT, RD); None: no operand.
enum class Operand { None, Address, Slot, Value, Operator, Target, Kind };
inline constexpr const char* operandNames[] = {"", "address", "slot", "value", "operator", "target", "kind"};
static_assert(std::size(operandNames) == static_cast<std::size_t>(Operand::Kind) + 1, "operandNames follows Operand");
inline const char* nameOf(Operand role) { return operandNames[static_cast<std::size_t>(role)]; }

// A diagnostic in its parts: the message, the line it names (0: none) and the identifier it
// is about (null: none). report/report.h prints it.
struct Diagnostic {
    const char* message;
    PlatInt line;
    const char* identifier;
};

// Every hook, once: X(name, parameters, arguments, what it does unless a recorder overrides
// it). The Recorder declares its hooks from this list and the fan-out passes each on, so a
// new hook is one line here. The hooks, in the order the stages call them:
//   The translation.
//   token: a token as the scanner has just read it.
//   enter, leave: a rule of the grammar begins, ends.
//   declare: a name is declared at a memory address; typed: the type it is given.
//   emit: the instruction now in slot at, read on line, made by the construct at made; role
//     is what its operand is.
//   patch: the jump in slot at is pointed at target.
//   statementBegin: a statement (the rule Prikaz) begins, its code at instruction from;
//   statementEnd: it ends, with its kind, its span and the instructions [from, past) it
//     owns. They stand for enter and leave of Prikaz, which they call unless a recorder
//     wants the statement itself.
//   The run.
//   start: the run begins.
//   step: the instruction at `at` has executed; `wrote` is the memory address it wrote, or -1.
//   read: a read of an integer (kind 0) or a real (kind 1): the characters it consumed, and
//     whether they formed a number (the variable was written).
//   output: text the program writes.
//   decision: pelunk relied on a decision of its own, on a point its language leaves open;
//     said where the decision is made.
//   The end, of the translation or of the run.
//   diagnostic: a diagnostic; finish: then the exit status. Nothing is recorded after finish.
// clang-format off
#define RECORDER_HOOKS(X)                                                                                        \
    X(token,          (const TokenSeen& t),                                (t),                 )                \
    X(enter,          (const char* rule),                                  (rule),              )                \
    X(leave,          (const char* rule),                                  (rule),              )                \
    X(declare,        (const std::string& name, PlatInt adr),              (name, adr),         )                \
    X(typed,          (const std::string& name, PlatInt adr, bool isReal), (name, adr, isReal), )                \
    X(emit,           (PlatInt at, PlatInt line, const Span& made, Operand role),                                \
                      (at, line, made, role),                                                   )                \
    X(patch,          (PlatInt at, PlatInt target),                        (at, target),        )                \
    X(statementBegin, (PlatInt from),                                      (from),              enter("Prikaz")) \
    X(statementEnd,   (StatementKind kind, const Span& span, PlatInt from, PlatInt past),                        \
                      (kind, span, from, past),                                                 leave("Prikaz")) \
    X(start,          (),                                                  (),                  )                \
    X(step,           (PlatInt at, PlatInt wrote),                         (at, wrote),         )                \
    X(read,           (PlatInt kind, const std::string& consumed, bool matched),                                 \
                      (kind, consumed, matched),                                                )                \
    X(output,         (const char* text, std::size_t length),              (text, length),      )                \
    X(decision,       (Decision kind),                                     (kind),              )                \
    X(diagnostic,     (const Diagnostic& said),                            (said),              )                \
    X(finish,         (int status),                                        (status),            )
// clang-format on

// What a hook that does nothing does with its arguments.
inline void ignored(const auto&... /*arguments*/) {}

struct Recorder {
    virtual ~Recorder() = default;
#define RECORDER_HOOK(name, parameters, arguments, otherwise) \
    virtual void name parameters {                            \
        ignored arguments;                                    \
        otherwise;                                            \
    }
    RECORDER_HOOKS(RECORDER_HOOK)
#undef RECORDER_HOOK
};

extern Recorder* recorder;
