// The recorders the options set: the text trace of --trace, the JSON Lines of --events, the
// annotated listing of --list=source, and a fan-out that feeds several at once. Each reads
// the machine and the tables itself when a hook tells it something happened.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "base/recorder.h"
#include "code/image.h"

// One step's cells as text: an integer as "%d", a real with nine significant digits and
// always a point or an exponent ("2.5", "3.0", "1e+10", "nan", "-inf").
std::string cellText(const cislo& c);

class TextTrace : public Recorder {
public:
    TextTrace(std::FILE* out, bool run, bool translate) : out_(out), run_(run), translate_(translate) {}

    void token(const TokenSeen& t) override;
    void enter(const char* rule) override;
    void leave(const char* rule) override;
    void declare(const std::string& name, PlatInt adr) override;
    void typed(const std::string& name, PlatInt adr, bool isReal) override;
    void emit(PlatInt at, PlatInt line) override;
    void patch(PlatInt at, PlatInt target) override;
    void start() override;
    void step(PlatInt at, PlatInt wrote) override;
    void read(PlatInt kind, const std::string& consumed, bool matched) override;
    void output(const char* text, std::size_t length) override;
    void diagnostic(const std::string& message) override;
    void finish(int status) override;

private:
    void indent();
    void check();  // ends the run when the trace could not be written

    std::FILE* out_;
    bool run_;
    bool translate_;
    bool running_ = false;
    int depth_ = 0;
    std::string current_;             // the text of the token last read
    std::string pending_;             // what the instruction being executed read or wrote
    std::vector<std::string> names_;  // by memory address
};

class EventLog : public Recorder {
public:
    // out is closed by finish unless it is stderr.
    EventLog(std::FILE* out, long long maxSteps, const char* source);

    void token(const TokenSeen& t) override;
    void enter(const char* rule) override;
    void leave(const char* rule) override;
    void declare(const std::string& name, PlatInt adr) override;
    void typed(const std::string& name, PlatInt adr, bool isReal) override;
    void emit(PlatInt at, PlatInt line) override;
    void patch(PlatInt at, PlatInt target) override;
    void start() override;
    void step(PlatInt at, PlatInt wrote) override;
    void read(PlatInt kind, const std::string& consumed, bool matched) override;
    void output(const char* text, std::size_t length) override;
    void diagnostic(const std::string& message) override;
    void decision(const char* kind) override;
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
    std::vector<std::string> decided_;  // each kind is recorded once
};

// Remembers the line each instruction was emitted on; prints the source with the code.
class SourceListing : public Recorder {
public:
    void emit(PlatInt at, PlatInt line) override;
    // Every source line, each followed by the instructions emitted while it was read.
    void print();

private:
    std::vector<PlatInt> lineOf_ = std::vector<PlatInt>(CodeSize, 0);
};

// Hands every event to each of its recorders in turn.
class Fanout : public Recorder {
public:
    std::vector<Recorder*> to;

    void token(const TokenSeen& t) override;
    void enter(const char* rule) override;
    void leave(const char* rule) override;
    void declare(const std::string& name, PlatInt adr) override;
    void typed(const std::string& name, PlatInt adr, bool isReal) override;
    void emit(PlatInt at, PlatInt line) override;
    void patch(PlatInt at, PlatInt target) override;
    void start() override;
    void step(PlatInt at, PlatInt wrote) override;
    void read(PlatInt kind, const std::string& consumed, bool matched) override;
    void output(const char* text, std::size_t length) override;
    void diagnostic(const std::string& message) override;
    void decision(const char* kind) override;
    void finish(int status) override;
};
