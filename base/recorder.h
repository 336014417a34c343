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

// A diagnostic in its parts: the message, the line it names (0: none) and the identifier it
// is about (null: none). report/report.h prints it.
struct Diagnostic {
    const char* message;
    PlatInt line;
    const char* identifier;
};

struct Recorder {
    virtual ~Recorder() = default;

    // The translation.
    virtual void token(const TokenSeen&) {}
    virtual void enter(const char* /*rule*/) {}
    virtual void leave(const char* /*rule*/) {}
    virtual void declare(const std::string& /*name*/, PlatInt /*adr*/) {}
    virtual void typed(const std::string& /*name*/, PlatInt /*adr*/, bool /*isReal*/) {}
    // The instruction now in slot at, read on line, made by the construct at made.
    virtual void emit(PlatInt /*at*/, PlatInt /*line*/, const Span& /*made*/) {}
    virtual void patch(PlatInt /*at*/, PlatInt /*target*/) {}
    // A statement (the rule Prikaz) begins, its code at instruction from; it ends with its
    // kind, its span and the instructions [from, to) it owns. They stand for enter and leave of Prikaz, which they
    // call unless a recorder wants the statement itself.
    virtual void statementBegin(PlatInt /*from*/) { enter("Prikaz"); }
    virtual void statementEnd(StatementKind /*kind*/, const Span& /*span*/, PlatInt /*from*/, PlatInt /*to*/) {
        leave("Prikaz");
    }

    // The run.
    virtual void start() {}
    // The instruction at `at` has executed; `wrote` is the memory address it wrote, or -1.
    virtual void step(PlatInt /*at*/, PlatInt /*wrote*/) {}
    // A read of an integer (kind 0) or a real (kind 1): the characters it consumed, and
    // whether they formed a number (the variable was written).
    virtual void read(PlatInt /*kind*/, const std::string& /*consumed*/, bool /*matched*/) {}
    virtual void output(const char* /*text*/, std::size_t /*length*/) {}

    // pelunk relied on a decision of its own, on a point its language leaves open (the
    // kinds are listed in docs/events.md, "Decisions"); said where the decision is made.
    virtual void decision(Decision /*kind*/) {}

    // The end, of the translation or of the run: a diagnostic, then the exit status.
    // Nothing is recorded after finish.
    virtual void diagnostic(const Diagnostic& /*said*/) {}
    virtual void finish(int /*status*/) {}
};

extern Recorder* recorder;
