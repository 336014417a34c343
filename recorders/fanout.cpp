// The fan-out: every hook passed on to each recorder in turn.
#include "recorders/fanout.h"

void Fanout::token(const TokenSeen& t) {
    for (Recorder* r : to) r->token(t);
}
void Fanout::enter(const char* rule) {
    for (Recorder* r : to) r->enter(rule);
}
void Fanout::leave(const char* rule) {
    for (Recorder* r : to) r->leave(rule);
}
void Fanout::declare(const std::string& name, PlatInt adr) {
    for (Recorder* r : to) r->declare(name, adr);
}
void Fanout::typed(const std::string& name, PlatInt adr, bool isReal) {
    for (Recorder* r : to) r->typed(name, adr, isReal);
}
void Fanout::emit(PlatInt at, PlatInt line, const Span& made) {
    for (Recorder* r : to) r->emit(at, line, made);
}
void Fanout::statementBegin(PlatInt from) {
    for (Recorder* r : to) r->statementBegin(from);
}
void Fanout::statementEnd(StatementKind kind, const Span& span, PlatInt from, PlatInt past) {
    for (Recorder* r : to) r->statementEnd(kind, span, from, past);
}
void Fanout::patch(PlatInt at, PlatInt target) {
    for (Recorder* r : to) r->patch(at, target);
}
void Fanout::start() {
    for (Recorder* r : to) r->start();
}
void Fanout::step(PlatInt at, PlatInt wrote) {
    for (Recorder* r : to) r->step(at, wrote);
}
void Fanout::read(PlatInt kind, const std::string& consumed, bool matched) {
    for (Recorder* r : to) r->read(kind, consumed, matched);
}
void Fanout::output(const char* text, std::size_t length) {
    for (Recorder* r : to) r->output(text, length);
}
void Fanout::diagnostic(const Diagnostic& said) {
    for (Recorder* r : to) r->diagnostic(said);
}
void Fanout::decision(Decision kind) {
    for (Recorder* r : to) r->decision(kind);
}
void Fanout::finish(int status) {
    for (Recorder* r : to) r->finish(status);
}
