// The text trace: one line per thing that happened, indented by the depth of the rules.
#include "recorders/trace.h"

#include <algorithm>
#include <cstring>

#include "lexer/lexer.h"
#include "recorders/shown.h"
#include "report/report.h"
#include "vm/machine.h"

void TextTrace::indent() {
    for (int i = 0; i < depth_; ++i) std::fputs("  ", out_);
}

void TextTrace::token(const TokenSeen& t) {
    current_ = t.kind == TkEof ? "end of file" : t.text;
    if (!translate_) return;
    indent();
    std::fprintf(out_, "token %s %s (line %d)\n", kindName(t.kind), current_.c_str(), static_cast<int>(t.line));
}

void TextTrace::enter(const char* rule) {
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

void TextTrace::emit(PlatInt at, PlatInt /*line*/, const Span& /*made*/) {
    if (!translate_) return;
    indent();
    if (pendingJump(at)) std::fprintf(out_, "emit %3d: %s ?\n", static_cast<int>(at), Mnemonic[p[at].typ]);
    else std::fprintf(out_, "emit %3d: %s\n", static_cast<int>(at), listing(at).c_str());
}

void TextTrace::patch(PlatInt at, PlatInt /*target*/) {
    if (!translate_) return;
    indent();
    std::fprintf(out_, "patch %2d: %s\n", static_cast<int>(at), listing(at).c_str());
}

// A trace that cannot be written ends the run (it would run on unwatched).
void TextTrace::check() {
    if (std::ferror(out_) == 0) return;
    run_ = translate_ = false;
    recordingFailed("the trace could not be written");
}

void TextTrace::statementBegin(PlatInt /*from*/) {
    statements_.begin();
    enter("Prikaz");
}

void TextTrace::statementEnd(const char* kind, const Span& span, PlatInt from, PlatInt to) {
    statements_.end(kind, span, from, to);
    leave("Prikaz");
}

void TextTrace::start() {
    running_ = true;
    names_ = variableNames();
    if (source_) markers();
    check();
}

void TextTrace::markers() {
    // The statement's first line, from its start to its end or to the line's end.
    markers_.assign(static_cast<std::size_t>(ic), "");
    std::vector<long> innermost(static_cast<std::size_t>(ic), -1);
    for (const Statement& s : statements_.all()) {
        if (s.from >= s.to || s.from >= ic || std::strcmp(s.kind, "compound") == 0) continue;
        const auto at = static_cast<std::size_t>(s.from);
        if (s.stmt < innermost[at]) continue;
        innermost[at] = s.stmt;
        const Place place = placeOf(s.span);
        const std::size_t begin = static_cast<std::size_t>(s.span.pos);
        std::size_t end = LexAPlaces.seen.find_first_of("\r\n", begin);
        end = std::min({end, static_cast<std::size_t>(s.span.end), LexAPlaces.seen.size()});
        markers_[at] = "-- " + std::to_string(place.line) + ": " + LexAPlaces.seen.substr(begin, end - begin) + "\n";
    }
}

void TextTrace::step(PlatInt at, PlatInt wrote) {
    if (!run_) return;
    if (at >= 0 && static_cast<std::size_t>(at) < markers_.size())
        std::fputs(markers_[static_cast<std::size_t>(at)].c_str(), out_);
    std::fprintf(out_, "%3d: %-19s %s", static_cast<int>(at), listing(at).c_str(), stackText().c_str());
    if (wrote >= 0 && wrote < MemorySize) {
        const std::string& name = names_[static_cast<std::size_t>(wrote)];
        std::fprintf(out_, "  %s := %s", name.empty() ? "?" : name.c_str(), cellText(m[wrote]).c_str());
    }
    std::fprintf(out_, "%s\n", pending_.c_str());
    pending_.clear();
    check();
}

void TextTrace::read(PlatInt kind, const std::string& consumed, bool matched) {
    if (!run_) return;
    std::string shown;
    for (const char c : consumed) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    pending_ +=
        std::string("  read ") + (kind == 0 ? "integer" : "real") + " '" + shown + "'" + (matched ? "" : ", no number");
}

void TextTrace::output(const char* text, std::size_t length) {
    if (!run_) return;
    const std::string shown = length == 1 && text[0] == '\n' ? "\\n" : std::string(text, length);
    pending_ += "  out '" + shown + "'";
}

void TextTrace::diagnostic(const std::string& message) {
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
    std::fflush(out_);
    check();
    run_ = translate_ = false;
}
