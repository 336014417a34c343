// The recorders: what a learner reads in the terminal, what tools read as JSON Lines, and
// the source annotated with its code.
#include "driver/watch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "driver/json.h"
#include "lexer/lexer.h"
#include "report/report.h"
#include "symbols/symbols.h"
#include "vm/machine.h"

namespace {

constexpr const char* kindNames[] = {"eof", "error", "ident", "int", "real", "string", "symbol"};
// The check compares the counts. The order must be kept by hand, because the enum value is the
// index into the table.
static_assert(std::size(kindNames) == TkSymbol + 1, "kindNames follows TokenKind");

// clang-format off
constexpr const char* symbolNames[] = {
    "Kvar", "Kif", "Kthen", "Kelse", "Kfor", "Kto", "Kdownto", "Kdo", "Kbegin", "Kend",
    "Kwrite", "Kread", "Kwriteln", "Kreadln", "Kinteger", "Kreal", "IDENT",
    "Sequal", "Sleft", "Sright", "Sassign", "Splus", "Sminus", "Sless", "Sgreat", "Snon",
    "Slessoreq", "Sgreatoreq", "Sstrednik", "Scarka", "Sdot", "S2dot", "Smal", "Sdiv",
    "UNKNOW", "NONE"};
// clang-format on
static_assert(std::size(symbolNames) == NONE + 1, "symbolNames follows LexTab");

// A value outside the table is shown as "?" instead of being used as an index.
const char* kindName(int kind) { return kind >= 0 && kind <= TkSymbol ? kindNames[kind] : "?"; }
const char* symbolName(int symbol) { return symbol >= 0 && symbol <= NONE ? symbolNames[symbol] : "?"; }

// The names of the variables with memory cells, by address.
std::vector<std::string> variableNames() {
    // An address that belongs to no variable keeps an empty name, which the text trace shows as
    // "?" and the events as an empty string.
    std::vector<std::string> names(MemorySize);
    // Entries whose hodn is no memory address are passed over. Should two entries hold the same
    // address, the one later in the chain gives the name.
    for (const PrvekTab* e = TabSym; e != nullptr; e = e->dalsi)
        if (e->hodn >= 0 && e->hodn < MemorySize) names[static_cast<std::size_t>(e->hodn)] = e->ident;
    return names;
}

// Reads the store at the moment of the call, so an instruction must already be stored, or patched,
// when a recorder is told about it.
std::string listing(PlatInt at) {
    char text[ListingTextSize];
    ListingText(p[at], text);
    return text;
}

bool isJump(const Instr& in) { return in.typ == IFJ || in.typ == JU; }

// A forward jump is emitted with the target 0 and patched when its target is reached;
// no jump ever goes back to instruction 0, which is never a loop head.
bool pendingJump(PlatInt at) { return isJump(p[at]) && p[at].opd.hodn.cele == 0; }

std::string realText(float r) {
    // NaN and the infinities are spelt out here because printf's text for them may differ from one
    // C library to another.
    if (std::isnan(r)) return std::signbit(r) ? "-nan" : "nan";
    if (std::isinf(r)) return r < 0 ? "-inf" : "inf";
    char text[32];
    // Nine significant digits are enough to get the same float back when the text is read again.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(r));
    std::string s = text;
    // Keeps a real recognisable as one: 3 prints as "3" and becomes "3.0", while "1e+10" already
    // has its 'e' and stays as it is.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A cell as a JSON value: a number, or for NaN and the infinities their text as a string.
std::string cellJson(const cislo& c) {
    // typ decides which member of the union may be read: 0 means cele, anything else real.
    if (c.typ == 0) return std::to_string(c.hodn.cele);
    std::string text = realText(c.hodn.real);
    if (std::isfinite(c.hodn.real)) return text;
    std::string quoted;
    JsonLine::quoteInto(quoted, text);
    return quoted;
}

// The listing's first number of an instruction, as JSON; empty when the line has none.
std::string argJson(const Instr& in) {
    // These instructions show no number in the listing. The empty result tells the caller to leave
    // the "arg" field out.
    switch (in.typ) {
    case UNM:
    case DR:
    case ST:
    case STOP:
    case CP:
    case DEL: return "";
    case TCF: {
        char text[ListingTextSize];
        // Uses "%f" and not realText, to agree with the listing. Small values lose digits this
        // way, so EventLog::emit adds the fuller "value" field.
        std::snprintf(text, sizeof text, "%f", static_cast<double>(in.opd.hodn.real));
        if (std::isfinite(in.opd.hodn.real)) return text;
        std::string quoted;
        JsonLine::quoteInto(quoted, text);
        return quoted;
    }
    default: return std::to_string(in.opd.hodn.cele);
    }
}

JsonLine instruction(const char* event, PlatInt at) {
    JsonLine line(event);
    // Starts an event with the slot and the mnemonic, and the caller appends its own fields. The
    // range test comes before the lookup, so an unexpected typ gives "?" and no access outside the
    // table.
    line.number("at", at).text("op", p[at].typ >= TA && p[at].typ <= TCF ? Mnemonic[p[at].typ] : "?");
    const std::string arg = argJson(p[at]);
    // argJson has already quoted what needs quoting, so the text goes in raw; text() would turn a
    // number into a string.
    if (!arg.empty()) line.raw("arg", arg);
    return line;
}

std::string stackText() {
    std::string s = "[";
    // v is the index of the top cell, not a count, so the loop includes it, and a v of -1 gives
    // "[]".
    for (PlatInt i = 0; i <= v; ++i) {
        if (i > 0) s += ", ";
        s += cellText(z[i]);
    }
    return s + "]";
}

}  // namespace

// A real always shows a '.', an 'e' or a word such as "nan", so the integer 2 and the real 2.0 can
// be told apart in the printed stack.
std::string cellText(const cislo& c) { return c.typ == 0 ? std::to_string(c.hodn.cele) : realText(c.hodn.real); }

// ---- the text trace ----

void TextTrace::indent() {
    for (int i = 0; i < depth_; ++i) std::fputs("  ", out_);
}

void TextTrace::token(const TokenSeen& t) {
    // Remembers the last token read, which enter prints as the place where a rule begins.
    current_ = t.kind == TkEof ? "end of file" : t.text;
    if (!translate_) return;
    indent();
    std::fprintf(out_, "token %s %s (line %d)\n", kindName(t.kind), current_.c_str(), static_cast<int>(t.line));
}

void TextTrace::enter(const char* rule) {
    // The line is printed before the depth grows, and leave lowers the depth before it prints, so
    // both lines of a rule have the same indentation. depth_ is counted even when the translation
    // is not traced, which keeps the pair balanced.
    if (translate_) {
        indent();
        std::fprintf(out_, "> %s at %s\n", rule, current_.c_str());
    }
    ++depth_;
}

void TextTrace::leave(const char* rule) {
    --depth_;
    if (!translate_) return;
    indent();
    std::fprintf(out_, "< %s\n", rule);
}

void TextTrace::declare(const std::string& name, PlatInt adr) {
    if (!translate_) return;
    indent();
    std::fprintf(out_, "declare %s at address %d\n", name.c_str(), static_cast<int>(adr));
}

void TextTrace::typed(const std::string& name, PlatInt adr, bool isReal) {
    if (!translate_) return;
    indent();
    std::fprintf(out_, "type %s (address %d): %s\n", name.c_str(), static_cast<int>(adr), isReal ? "real" : "integer");
}

void TextTrace::emit(PlatInt at, PlatInt /*line*/) {
    if (!translate_) return;
    indent();
    // The 0 in an unpatched jump is only a placeholder, so "?" is printed in its place; the later
    // patch line shows the real target.
    if (pendingJump(at)) std::fprintf(out_, "emit %3d: %s ?\n", static_cast<int>(at), Mnemonic[p[at].typ]);
    else std::fprintf(out_, "emit %3d: %s\n", static_cast<int>(at), listing(at).c_str());
}

void TextTrace::patch(PlatInt at, PlatInt /*target*/) {
    if (!translate_) return;
    indent();
    // The target is read from the store through listing, so this must be called after the jump has
    // been changed.
    std::fprintf(out_, "patch %2d: %s\n", static_cast<int>(at), listing(at).c_str());
}

// A trace that cannot be written ends the run (it would run on unwatched).
void TextTrace::check() {
    if (std::ferror(out_) == 0) return;
    // Both flags are cleared before the failure is reported, so that a diagnostic or finish
    // reaching this recorder meanwhile writes nothing more to the broken stream.
    run_ = translate_ = false;
    recordingFailed("the trace could not be written");
}

void TextTrace::start() {
    // From here on diagnostic speaks of the run and no longer of the translation.
    running_ = true;
    // Taken once the translation is over, when the declarations are all in the table. step indexes
    // names_, so start must come before the first step.
    names_ = variableNames();
    // The methods that trace the translation do not check the stream themselves; a write that
    // failed there is noticed here, as the error flag of a stream stays set.
    check();
}

void TextTrace::step(PlatInt at, PlatInt wrote) {
    if (!run_) return;
    // Called after the instruction has been executed: the stack, and the variable below, show its
    // effect.
    std::fprintf(out_, "%3d: %-19s %s", static_cast<int>(at), listing(at).c_str(), stackText().c_str());
    // An address outside the variable memory means that the instruction wrote no variable.
    if (wrote >= 0 && wrote < MemorySize) {
        const std::string& name = names_[static_cast<std::size_t>(wrote)];
        std::fprintf(out_, "  %s := %s", name.empty() ? "?" : name.c_str(), cellText(m[wrote]).c_str());
    }
    // pending_ holds what read and output gathered while this instruction ran. They are called
    // before its step, so their text waits to end the same line, and is then cleared for the next
    // instruction.
    std::fprintf(out_, "%s\n", pending_.c_str());
    pending_.clear();
    check();
}

void TextTrace::read(PlatInt kind, const std::string& consumed, bool matched) {
    if (!run_) return;
    std::string shown;
    // A consumed line end is shown as the two characters \n, since a real one would break the
    // step's line in two.
    for (const char c : consumed) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    pending_ +=
        std::string("  read ") + (kind == 0 ? "integer" : "real") + " '" + shown + "'" + (matched ? "" : ", no number");
}

void TextTrace::output(const char* text, std::size_t length) {
    if (!run_) return;
    // A line end written on its own is shown as \n; other text is copied as it stands, by its
    // length and not up to a null.
    const std::string shown = length == 1 && text[0] == '\n' ? "\\n" : std::string(text, length);
    pending_ += "  out '" + shown + "'";
}

void TextTrace::diagnostic(const std::string& message) {
    // Each phase has its own switch: during the run the message appears if the run is traced,
    // before it if the translation is.
    if (running_ ? !run_ : !translate_) return;
    if (!running_) indent();
    // The instruction that failed has a line as every step has, in place of its stack.
    if (running_ && Executing >= 0 && Executing < CodeSize)
        std::fprintf(out_, "%3d: %-19s failed%s\n", static_cast<int>(Executing), listing(Executing).c_str(),
                     pending_.c_str());
    std::fprintf(out_, "%s: %s\n", running_ ? "run stopped" : "translation stopped", message.c_str());
}

void TextTrace::finish(int status) {
    if (!run_ && !translate_) return;
    if (running_ && run_) std::fprintf(out_, "exit status %d\n", status);
    // Flushing comes before the check because a full disk may show only when the buffer is written
    // out.
    std::fflush(out_);
    check();
    // With both flags off, a second finish returns at once.
    run_ = translate_ = false;
}

// ---- the JSON Lines ----

EventLog::EventLog(std::FILE* out, long long maxSteps, const char* source) : out_(out), maxSteps_(maxSteps) {
    // This must stay the first line of the file: the driver replaces an existing, non-empty
    // regular file only if it begins with the start of this line.
    JsonLine("pelunk")
        .text("version", PELUNK_VERSION)
        .number("bits", PELUNK_INT_BITS)
        .text("source", source)
        .writeTo(out_);
}

// done_ means finished or failed, capped_ that the step limit was reached. diagnostic, decision
// and finish test done_ alone, so the end of a capped run is still recorded.
bool EventLog::recording() const { return !done_ && !capped_; }

bool EventLog::roomForRun() {
    if (!recording()) return false;
    // With a limit of 2, steps 1 and 2 are recorded and the next step, read or output writes the
    // one "limit" line. After that capped_ makes recording() false, so the line is not repeated.
    if (steps_ < maxSteps_) return true;
    capped_ = true;
    JsonLine("limit").number("steps", maxSteps_).writeTo(out_);
    return false;
}

// Events that cannot be written end the run.
void EventLog::check() {
    if (std::ferror(out_) == 0) return;
    // Set before the failure is reported, so that later calls, finish included, do not touch the
    // stream again.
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
    // The depth is written before it grows here and after it shrinks in leave, so the two events
    // of a rule carry the same number. It is counted even while nothing is recorded.
    if (recording()) JsonLine("enter").text("rule", rule).number("depth", depth_).writeTo(out_);
    ++depth_;
}

void EventLog::leave(const char* rule) {
    --depth_;
    if (recording()) JsonLine("leave").text("rule", rule).number("depth", depth_).writeTo(out_);
}

void EventLog::declare(const std::string& name, PlatInt adr) {
    if (recording()) JsonLine("declare").text("name", name).number("adr", adr).writeTo(out_);
}

void EventLog::typed(const std::string& name, PlatInt adr, bool isReal) {
    if (!recording()) return;
    JsonLine("type").text("name", name).number("adr", adr).text("type", isReal ? "real" : "integer").writeTo(out_);
}

void EventLog::emit(PlatInt at, PlatInt line) {
    if (!recording()) return;
    JsonLine event = instruction("emit", at);
    event.text("text", listing(at)).number("line", line);
    // The flag is written only when it holds. It tells a reader that the 0 in "arg" is not yet a
    // target and that a patch event will give it.
    if (pendingJump(at)) event.flag("pending", true);
    // "arg" has six decimals: for 0.0009765625 it says 0.000977, while "value" keeps all the
    // digits. The operand is wrapped with typ 1 so that cellJson reads it as a real.
    if (p[at].typ == TCF) event.raw("value", cellJson(cislo{p[at].opd.hodn, 1}));
    event.writeTo(out_);
}

void EventLog::patch(PlatInt at, PlatInt /*target*/) {
    if (recording()) instruction("patch", at).text("text", listing(at)).writeTo(out_);
}

void EventLog::start() {
    if (!recording()) return;
    running_ = true;
    names_ = variableNames();
    // ic is still the next free slot and therefore the number of instructions. The run uses it as
    // the instruction pointer, so start has to be called before Run.
    JsonLine("start").number("instructions", ic).writeTo(out_);
    check();
}

void EventLog::step(PlatInt at, PlatInt wrote) {
    if (!roomForRun()) return;
    // Steps alone count towards the limit; read and output ask for room but use none up.
    ++steps_;
    std::string stack = "[";
    std::string types;
    for (PlatInt i = 0; i <= v; ++i) {
        if (i > 0) stack += ',';
        stack += cellJson(z[i]);
        // One letter for each cell, from the bottom up: an integer 3 under a real 2.0 gives the
        // stack [3,2.0] and the types "ir".
        types += z[i].typ == 0 ? 'i' : 'r';
    }
    stack += ']';
    JsonLine event = instruction("step", at);
    event.number("n", steps_).raw("stack", stack).text("types", types);
    if (wrote >= 0 && wrote < MemorySize) {
        // The nested object is put together by hand and added raw. The name goes through
        // quoteInto, and the closing brace comes with the type below.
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

void EventLog::diagnostic(const std::string& message) {
    if (done_) return;
    JsonLine event("diagnostic");
    event.text("phase", running_ ? "run" : "translate").text("message", message);
    // Executing names an instruction of the run, so a diagnostic of the translation carries no
    // "at".
    if (running_) event.number("at", Executing);
    event.writeTo(out_);
}

void EventLog::decision(const char* kind) {
    // A kind already in decided_ is not written again, so the log shows when it first occurred.
    if (done_ || std::find(decided_.begin(), decided_.end(), kind) != decided_.end()) return;
    decided_.emplace_back(kind);
    JsonLine("decision").text("kind", kind).text("phase", running_ ? "run" : "translate").writeTo(out_);
}

void EventLog::finish(int status) {
    if (done_) return;
    // Set first, so that a second finish, or an event that arrives afterwards, does not use the
    // stream once it is closed.
    done_ = true;
    JsonLine("end").number("status", status).flag("ran", running_).writeTo(out_);
    // The result is taken before the stream is closed, since ferror may not be asked afterwards.
    // The flush brings out errors that buffering has held back.
    const bool failed = std::fflush(out_) != 0 || std::ferror(out_) != 0;
    // The log closes the file it was given, but leaves standard error open for later messages.
    if (out_ != stderr) std::fclose(out_);
    if (failed) recordingFailed("the events could not be written");
}

// ---- the annotated listing ----

void SourceListing::emit(PlatInt at, PlatInt line) { lineOf_[static_cast<std::size_t>(at)] = line; }

// Walks the instructions in store order and, before each, prints the source up to the line it came
// from. It needs the finished translation and the source still open, so the driver calls it before
// DoneLexAn.
void SourceListing::print() {
    // The source again, from the start of the stream the translation read.
    std::vector<std::string> lines(1);
    std::rewind(fp);
    for (int c = std::getc(fp); c != EOF; c = std::getc(fp)) {
        // A line end opens a new, empty line, so "a\nb\n" gives "a", "b" and "". The empty last
        // one is dropped below; a last line without a line end is kept.
        if (c == '\n') lines.emplace_back();
        else lines.back() += static_cast<char>(c);
    }
    if (lines.back().empty()) lines.pop_back();
    // Removes the carriage return of files with CR LF line ends, which would disturb the printed
    // columns.
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();

    // The names of the addresses the code loads and stores, from one walk of the table.
    std::unordered_map<PlatInt, std::string> names;
    // Collects the operand of every TA with an empty name. String slots get in as well, but the
    // notes below recognise those before they look at the names.
    for (PlatInt i = 0; i < ic; ++i)
        if (p[i].typ == TA) names.emplace(p[i].opd.hodn.cele, "");
    for (const PrvekTab* e = TabSym; e != nullptr; e = e->dalsi) {
        const auto found = names.find(e->hodn);
        // The first entry of the chain with this address gives the name; a later one finds it
        // filled and leaves it.
        if (found != names.end() && found->second.empty()) found->second = e->ident;
    }

    std::size_t shown = 0;  // source lines printed so far
    // shown only grows, so a source line is printed once. An instruction that belongs to an
    // earlier line prints no source and simply follows the previous instruction.
    auto showUpTo = [&](std::size_t line) {
        for (; shown < line && shown < lines.size(); ++shown)
            std::printf("%5zu  %s\n", shown + 1, lines[shown].c_str());
    };
    for (PlatInt i = 0; i < ic; ++i) {
        const Instr& in = p[i];
        // A line number below 1 becomes 0. Converted to size_t, a negative one would turn into a
        // huge number and print the whole source at once.
        showUpTo(static_cast<std::size_t>(
            lineOf_[static_cast<std::size_t>(i)] > 0 ? lineOf_[static_cast<std::size_t>(i)] : 0));
        std::string note;
        // Must be tested before the general TA case: the same operand is a string slot when a WRT
        // 2 follows, and a variable's address otherwise.
        if (in.typ == TA && i + 1 < ic && p[i + 1].typ == WRT && p[i + 1].opd.hodn.cele == 2) {
            note = "string " + std::to_string(in.opd.hodn.cele);  // the slot, not an address
        } else if (in.typ == WRT && in.opd.hodn.cele == 2 && i > 0 && p[i - 1].typ == TA) {
            // The WRT itself holds no slot; it stands in the TA just before it.
            const PlatInt slot = p[i - 1].opd.hodn.cele;
            if (slot >= 0 && slot < StringSlots) note = "'" + string[slot] + "'";
        } else if (in.typ == TA) {
            // Every TA operand was entered above, so this lookup adds nothing to the map. The name
            // is empty, and the note left out, when no table entry has the address.
            note = names[in.opd.hodn.cele];
        } else if (in.typ == TCF) {
            note = realText(in.opd.hodn.real);
        } else if (isJump(in)) {
            const PlatInt t = in.opd.hodn.cele;
            // A target outside the emitted code has no entry to look up and gets no note.
            if (t >= 0 && t < ic) {
                // The STOP is emitted once the end of the file is read: after the last line.
                const PlatInt line = lineOf_[static_cast<std::size_t>(t)];
                if (p[t].typ == STOP || line > static_cast<PlatInt>(lines.size())) note = "to the end";
                else note = "to line " + std::to_string(line);
            }
        }
        if (note.empty()) std::printf("       %3d: %s\n", static_cast<int>(i), listing(i).c_str());
        else std::printf("       %3d: %-16s; %s\n", static_cast<int>(i), listing(i).c_str(), note.c_str());
    }
    // Prints the lines after the one the last instruction came from, so the source is shown to its
    // end.
    showUpTo(lines.size());
}

// ---- the fan-out ----

void Fanout::token(const TokenSeen& t) {
    // Here and in the methods below the call goes to the recorders in the order they were added to
    // `to`, with the same arguments; an empty list does nothing. The pointers are used without a
    // null check, and the driver owns the recorders, which must outlive this object's use.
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
void Fanout::emit(PlatInt at, PlatInt line) {
    for (Recorder* r : to) r->emit(at, line);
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
void Fanout::diagnostic(const std::string& message) {
    for (Recorder* r : to) r->diagnostic(message);
}
void Fanout::decision(const char* kind) {
    for (Recorder* r : to) r->decision(kind);
}
void Fanout::finish(int status) {
    for (Recorder* r : to) r->finish(status);
}
