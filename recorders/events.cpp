// The JSON Lines: each hook writes one line, reading the machine and the tables itself.
#include "recorders/events.h"

#include <cmath>

#include "code/image.h"
#include "lexer/lexer.h"
#include "recorders/explain.h"
#include "recorders/json.h"
#include "recorders/shown.h"
#include "report/report.h"
#include "translator/grammar.h"
#include "vm/machine.h"

namespace {

// A cell as a JSON value: a number, or for NaN and the infinities their text as a string.
std::string cellJson(const cislo& c) {
    // The tag picks the member of hodn to read: 0 means the integer, any other tag the real. A
    // finite real goes out unquoted, so the spelling realText gives it has to be a valid JSON
    // number.
    if (c.typ == 0) return std::to_string(c.hodn.cele);
    std::string text = realText(c.hodn.real);
    if (std::isfinite(c.hodn.real)) return text;
    std::string quoted;
    JsonLine::quoteInto(quoted, text);
    return quoted;
}

// The listing's first number of an instruction, as JSON; empty when the line has none.
std::string argJson(const Instr& in) {
    // Kinds without a number return an empty string, which makes instruction() leave "arg" out.
    switch (in.typ) {
    case UNM:
    case DR:
    case ST:
    case STOP:
    case CP:
    case DEL: return "";
    case TCF: {
        // The %f format keeps six decimals, so a constant of 0.0000001 shows here as 0.000000;
        // emit() adds the operand again as "value" through cellJson.
        char text[ListingTextSize];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(in.opd.hodn.real));
        if (std::isfinite(in.opd.hodn.real)) return text;
        std::string quoted;
        JsonLine::quoteInto(quoted, text);
        return quoted;
    }
    default: return std::to_string(in.opd.hodn.cele);
    }
}

// Starts an event line for p[at], to which the caller adds its own fields before writing. An
// opcode outside TA..TCF gets "?" instead of indexing Mnemonic out of range; at itself is not
// checked and must be a valid index into p.
JsonLine instruction(const char* event, PlatInt at) {
    JsonLine line(event);
    line.number("at", at).text("op", p[at].typ >= TA && p[at].typ <= TCF ? Mnemonic[p[at].typ] : "?");
    const std::string arg = argJson(p[at]);
    if (!arg.empty()) line.raw("arg", arg);
    return line;
}

}  // namespace

EventLog::EventLog(std::FILE* out, long long maxSteps, const char* source) : out_(out), maxSteps_(maxSteps) {
    JsonLine("pelunk")
        .text("version", PELUNK_VERSION)
        .number("bits", PELUNK_INT_BITS)
        .text("source", source)
        .writeTo(out_);
    // The grammar's rules, for a reader that shows the rules as they are entered.
    std::string rules = "[";
    for (const GrammarRule& g : grammar()) {
        // A length above 1 means a rule already follows the opening bracket, so each rule but the
        // first gets a comma before it.
        if (rules.size() > 1) rules += ',';
        rules += "{\"rule\":";
        JsonLine::quoteInto(rules, g.name);
        rules += ",\"gloss\":";
        JsonLine::quoteInto(rules, g.gloss);
        rules += ",\"production\":";
        JsonLine::quoteInto(rules, g.production);
        rules += ",\"code\":";
        JsonLine::quoteInto(rules, g.code);
        rules += '}';
    }
    JsonLine("grammar").raw("rules", rules + "]").writeTo(out_);
}

// Two flags stop the log: done_ for good, capped_ once the run has used up its steps.
// diagnostic(), decision() and finish() test done_ alone, so they still write after the cap.
bool EventLog::recording() const { return !done_ && !capped_; }

// Gate for the events of a run. With maxSteps_ 2, two steps are written; the next step, read or
// output writes the "limit" line and sets capped_, and later calls stop at recording(), so that
// line appears once.
bool EventLog::roomForRun() {
    if (!recording()) return false;
    if (steps_ < maxSteps_) return true;
    capped_ = true;
    JsonLine("limit").number("steps", maxSteps_).writeTo(out_);
    return false;
}

// Events that cannot be written end the run.
void EventLog::check() {
    if (std::ferror(out_) == 0) return;
    // Set before the call, so that a hook reached from recordingFailed writes nothing more.
    done_ = true;
    recordingFailed("the events could not be written");
}

void EventLog::token(const TokenSeen& t) {
    if (!recording()) return;
    JsonLine("token")
        .text("kind", kindName(t.kind))
        .text("sym", symbolName(t.symbol))
        .text("text", t.text)
        .number("line", t.line)
        .number("pos", t.pos)
        .number("end", t.end)
        .writeTo(out_);
}

void EventLog::enter(const char* rule) {
    if (recording()) JsonLine("enter").text("rule", rule).number("depth", depth_).writeTo(out_);
    // The depth moves even when nothing is written, which keeps enter and leave balanced. It is
    // raised after the enter line and lowered before the leave line, so both lines of a pair carry
    // the same depth.
    ++depth_;
}

void EventLog::leave(const char* rule) {
    --depth_;
    if (recording()) JsonLine("leave").text("rule", rule).number("depth", depth_).writeTo(out_);
}

void EventLog::statementBegin(PlatInt from) {
    // Called before the recording test, so that each begin has its end in statements_ whether or
    // not lines are written.
    const long stmt = statements_.begin();
    if (recording())
        JsonLine("enter")
            .text("rule", "Prikaz")
            .number("depth", depth_)
            .number("stmt", stmt)
            .number("from", from)
            .writeTo(out_);
    ++depth_;
}

void EventLog::statementEnd(StatementKind kind, const Span& span, PlatInt from, PlatInt to) {
    --depth_;
    const Statement& s = statements_.end(kind, span, from, to);
    if (!recording()) return;
    const Place place = placeOf(span);
    JsonLine("leave")
        .text("rule", "Prikaz")
        .number("depth", depth_)
        .number("stmt", s.stmt)
        .text("kind", nameOf(kind))
        .number("pos", span.pos)
        .number("end", span.end)
        .number("line", place.line)
        .number("col", place.col)
        .number("from", from)
        .number("to", to)
        .number("parent", s.parent)
        .writeTo(out_);
}

void EventLog::declare(const std::string& name, PlatInt adr) {
    if (recording()) JsonLine("declare").text("name", name).number("adr", adr).writeTo(out_);
}

void EventLog::typed(const std::string& name, PlatInt adr, bool isReal) {
    if (!recording()) return;
    JsonLine("type").text("name", name).number("adr", adr).text("type", isReal ? "real" : "integer").writeTo(out_);
}

void EventLog::emit(PlatInt at, PlatInt line, const Span& made, Operand role) {
    if (!recording()) return;
    JsonLine event = instruction("emit", at);
    if (role != Operand::None) event.text("operand", nameOf(role));
    event.text("text", listing(at)).number("line", line);
    const Place place = placeOf(made);
    event.raw("span", "{\"pos\":" + std::to_string(made.pos) + ",\"end\":" + std::to_string(made.end) +
                          ",\"line\":" + std::to_string(place.line) + ",\"col\":" + std::to_string(place.col) + "}");
    if (pendingJump(at)) event.flag("pending", true);
    // Tag 1 makes cellJson read the operand as a real.
    if (p[at].typ == TCF) event.raw("value", cellJson(cislo{p[at].opd.hodn, 1}));
    event.writeTo(out_);
}

// The target is not needed: the line is built from p[at], so the jump must already hold its new
// target when this hook is called.
void EventLog::patch(PlatInt at, PlatInt /*target*/) {
    if (recording()) instruction("patch", at).text("text", listing(at)).writeTo(out_);
}

void EventLog::start() {
    if (!recording()) return;
    // From here on diagnostics and decisions carry the phase "run", and finish() reports "ran" as
    // true. The names are taken once, for step() to look up by address.
    running_ = true;
    names_ = variableNames();
    JsonLine("start").number("instructions", ic).writeTo(out_);
    check();
}

void EventLog::step(PlatInt at, PlatInt wrote) {
    if (!roomForRun()) return;
    ++steps_;
    std::string stack = "[";
    std::string types;
    // v is the index of the top cell, so a v of -1 gives an empty array and an empty "types". An
    // integer below a real gives "ir", bottom first.
    for (PlatInt i = 0; i <= v; ++i) {
        if (i > 0) stack += ',';
        stack += cellJson(z[i]);
        types += z[i].typ == 0 ? 'i' : 'r';
    }
    stack += ']';
    JsonLine event = instruction("step", at);
    event.number("n", steps_).raw("stack", stack).text("types", types);
    // An address outside the memory means that the step stored nothing, and "write" is left out.
    // names_ is indexed by address, so it needs an entry for each address that can be written.
    if (wrote >= 0 && wrote < MemorySize) {
        std::string write = "{\"adr\":" + std::to_string(wrote) + ",\"name\":";
        JsonLine::quoteInto(write, names_[static_cast<std::size_t>(wrote)]);
        write += ",\"value\":" + cellJson(m[wrote]) + ",\"type\":";
        write += m[wrote].typ == 0 ? "\"integer\"}" : "\"real\"}";
        event.raw("write", write);
    }
    event.writeTo(out_);
    check();
}

void EventLog::read(PlatInt kind, const std::string& consumed, bool matched) {
    if (!roomForRun()) return;
    JsonLine("read")
        .text("kind", kind == 0 ? "integer" : "real")
        .text("consumed", consumed)
        .flag("matched", matched)
        .writeTo(out_);
}

void EventLog::output(const char* text, std::size_t length) {
    if (roomForRun()) JsonLine("output").text("text", std::string_view(text, length)).writeTo(out_);
}

void EventLog::diagnostic(const Diagnostic& said) {
    // Not gated by recording(), so an error after the step limit is still reported.
    if (done_) return;
    JsonLine event("diagnostic");
    event.text("phase", running_ ? "run" : "translate").text("message", printed(said));
    if (running_) {
        event.number("at", Executing);
    } else {  // where the translator stood: the current token
        const Place place = placeOf(LexAPlaces.token);
        event.number("pos", LexAPlaces.token.pos)
            .number("end", LexAPlaces.token.end)
            .number("line", place.line)
            .number("col", place.col);
    }
    const char* why = likeliestCause(said, running_);
    if (why != nullptr) event.text("explain", why);
    event.writeTo(out_);
}

void EventLog::decision(Decision kind) {
    // One line per kind for the whole log: a source with 500 CRLF line ends makes the lexer report
    // Crlf 500 times, but only the first is written.
    bool& decided = decided_[static_cast<std::size_t>(kind)];
    if (done_ || decided) return;
    decided = true;
    JsonLine("decision").text("kind", nameOf(kind)).text("phase", running_ ? "run" : "translate").writeTo(out_);
}

void EventLog::finish(int status) {
    if (done_) return;
    // A second call returns at the test above, so the stream is not closed twice.
    done_ = true;
    JsonLine("end").number("status", status).flag("ran", running_).writeTo(out_);
    // Flushing first brings out errors in bytes still buffered, and ferror catches earlier ones.
    // Both must be asked before fclose, after which out_ may not be used.
    const bool failed = std::fflush(out_) != 0 || std::ferror(out_) != 0;
    if (out_ != stderr) std::fclose(out_);
    if (failed) recordingFailed("the events could not be written");
}
