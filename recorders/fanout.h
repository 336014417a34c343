// The fan-out: several recorders at once, for options that ask for more than one.
#pragma once
#include <vector>

#include "base/recorder.h"

// Hands every event to each of its recorders in turn.
class Fanout : public Recorder {
public:
    std::vector<Recorder*> to;

    void token(const TokenSeen& t) override;
    void enter(const char* rule) override;
    void leave(const char* rule) override;
    void declare(const std::string& name, PlatInt adr) override;
    void typed(const std::string& name, PlatInt adr, bool isReal) override;
    void emit(PlatInt at, PlatInt line, const Span& made) override;
    void patch(PlatInt at, PlatInt target) override;
    void statementBegin(PlatInt from) override;
    void statementEnd(StatementKind kind, const Span& span, PlatInt from, PlatInt past) override;
    void start() override;
    void step(PlatInt at, PlatInt wrote) override;
    void read(PlatInt kind, const std::string& consumed, bool matched) override;
    void output(const char* text, std::size_t length) override;
    void diagnostic(const Diagnostic& said) override;
    void decision(Decision kind) override;
    void finish(int status) override;
};
