// The JSON Lines of --events: every event of the translation and the run, one object a
// line, for tools to read (docs/events.md).
#pragma once
#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "base/recorder.h"
#include "recorders/shown.h"

class EventLog : public Recorder {
public:
    // out is closed by finish unless it is stderr.
    EventLog(std::FILE* out, long long maxSteps, const char* source);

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
    void decision(Decision kind) override;
    void finish(int status) override;

private:
    bool recording() const;  // false once the run has recorded maxSteps steps, and after the end
    // Whether an event of the run is recorded: false once maxSteps steps are; the first
    // event past them is the limit, then nothing of the run.
    bool roomForRun();
    void check();  // ends the run when the events could not be written

    std::FILE* out_;
    long long maxSteps_;
    long long steps_ = 0;
    bool running_ = false;
    bool capped_ = false;
    bool done_ = false;
    int depth_ = 0;
    std::vector<std::string> names_;
    std::array<bool, std::size(decisionNames)> decided_{};  // each kind is recorded once
    Statements statements_;
};
