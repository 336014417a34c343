// The text trace of --trace: what a learner reads in the terminal, the translation's rules,
// tokens and code as they happen, and each instruction executed with the stack after it,
// with (source) a line "-- 3: sum := sum + i" where the run enters a statement.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "base/recorder.h"
#include "recorders/shown.h"

class TextTrace : public Recorder {
public:
    // The translation's lines are indented by the depth of the rules up to this many levels.
    static constexpr int IndentCap = 24;

    TextTrace(std::FILE* out, bool run, bool translate, bool source = false)
        : out_(out), run_(run), translate_(translate), source_(source) {}

    void token(const TokenSeen& t) override;
    void enter(const char* rule) override;
    void leave(const char* rule) override;
    void declare(const std::string& name, PlatInt adr) override;
    void typed(const std::string& name, PlatInt adr, bool isReal) override;
    void emit(PlatInt at, PlatInt line, const Span& made, Operand role) override;
    void patch(PlatInt at, PlatInt target) override;
    void statementBegin(PlatInt from) override;
    void statementEnd(StatementKind kind, const Span& span, PlatInt from, PlatInt to) override;
    void start() override;
    void step(PlatInt at, PlatInt wrote) override;
    void read(PlatInt kind, const std::string& consumed, bool matched) override;
    void output(const char* text, std::size_t length) override;
    void diagnostic(const Diagnostic& said) override;
    void finish(int status) override;

private:
    void indent();
    void check();    // ends the run when the trace could not be written
    void markers();  // fills markers_ from the statements

    std::FILE* out_;
    bool run_;
    bool translate_;
    bool source_;
    bool running_ = false;
    int depth_ = 0;
    std::string current_;             // the text of the token last read
    std::string pending_;             // what the instruction being executed read or wrote
    std::vector<std::string> names_;  // by memory address
    Statements statements_;
    // By instruction: the marker of the statement whose code starts there (the innermost of
    // those that own code and are not compound), or "".
    std::vector<std::string> markers_;
    // By instruction: the marker of the for loop whose own code it is, past the loop's start.
    std::vector<std::string> loopMarkers_;
    std::vector<long> owner_;  // by instruction: the statement that holds it most closely, or -1
    PlatInt previous_ = -1;    // the instruction executed last
};
