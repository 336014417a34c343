// The text trace: one line per thing that happened, indented by the depth of the rules.
#include "recorders/trace.h"

#include <algorithm>

#include "lexer/lexer.h"
#include "recorders/shown.h"
#include "report/report.h"
#include "vm/machine.h"

// Two columns a level up to IndentCap levels; deeper, the depth as a number after them, so
// that a line's length does not grow with the nesting.
void TextTrace::indent() {
    constexpr char spaces[2 * IndentCap + 1] = "                                                ";
    static_assert(sizeof spaces == 2 * IndentCap + 1, "two blanks a level");
    std::fwrite(spaces, 1, 2 * static_cast<std::size_t>(std::min(depth_, IndentCap)), out_);
    if (depth_ > IndentCap) std::fprintf(out_, "[depth %d] ", depth_);
}

void TextTrace::token(const TokenSeen& t) {
    current_ = t.kind == TkEof ? "end of file" : visible(t.text);
    if (!translate_) return;
    indent();
    std::fprintf(out_, "token %s %s (line %d)\n", kindName(t.kind), current_.c_str(), static_cast<int>(t.line));
}

// The line is printed before the depth grows, and leave shrinks the depth before printing, so ">
// rule" and its "< rule" stand in the same column.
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

void TextTrace::emit(PlatInt at, PlatInt /*line*/, const Span& /*made*/, Operand /*role*/) {
    if (!translate_) return;
    indent();
    if (pendingJump(at)) std::fprintf(out_, "emit %3d: %s ?\n", static_cast<int>(at), Mnemonic[p[at].typ]);
    else std::fprintf(out_, "emit %3d: %s\n", static_cast<int>(at), listing(at).c_str());
}

// The line comes from p[at], not from the argument, so the target must be stored before this hook
// is called.
void TextTrace::patch(PlatInt at, PlatInt /*target*/) {
    if (!translate_) return;
    indent();
    std::fprintf(out_, "patch %2d: %s\n", static_cast<int>(at), listing(at).c_str());
}

// A trace that cannot be written ends the run (it would run on unwatched).
void TextTrace::check() {
    if (std::ferror(out_) == 0) return;
    // Cleared first, because recordingFailed leads back to finish, which must then return at once
    // instead of writing and checking again.
    run_ = translate_ = false;
    recordingFailed("the trace could not be written");
}

// Recorded whatever the flags say, since statementEnd pops what begin pushed.
void TextTrace::statementBegin(PlatInt /*from*/) {
    statements_.begin();
    enter("Prikaz");
}

void TextTrace::statementEnd(StatementKind kind, const Span& span, PlatInt from, PlatInt to) {
    statements_.end(kind, span, from, to);
    leave("Prikaz");
}

void TextTrace::start() {
    running_ = true;
    names_ = variableNames();
    if (source_) markers();
    std::fflush(out_);  // the translation's trace is out, or its failure known, before the run
    check();
}

void TextTrace::markers() {
    // The statement's first line, from its start to its end or to the line's end.
    auto marker = [](const Statement& s) {
        const Place place = placeOf(s.span);
        const std::string_view line = LexAPlaces.lineText(place.line);
        const std::size_t begin = std::min(line.size(), static_cast<std::size_t>(place.col - 1));
        const std::size_t end =
            std::min(line.size(), begin + static_cast<std::size_t>(std::max(0L, s.span.end - s.span.pos)));
        return "-- " + std::to_string(place.line) + ": " + visible(line.substr(begin, end - begin)) + "\n";
    };
    const auto size = static_cast<std::size_t>(ic);
    markers_.assign(size, "");
    loopMarkers_.assign(size, "");
    owner_.assign(size, -1);
    std::vector<long> innermost(size, -1);
    std::vector<const Statement*> byNumber(statements_.all().size());
    for (const Statement& s : statements_.all()) {
        if (static_cast<std::size_t>(s.stmt) < byNumber.size()) byNumber[static_cast<std::size_t>(s.stmt)] = &s;
        // The statement that holds an instruction most closely: the latest to start of those
        // that own it.
        for (PlatInt at = std::max<PlatInt>(s.from, 0); at < s.to && at < ic; ++at)
            owner_[static_cast<std::size_t>(at)] = std::max(owner_[static_cast<std::size_t>(at)], s.stmt);
        if (s.from >= s.to || s.from >= ic || s.kind == StatementKind::Compound) continue;
        const auto at = static_cast<std::size_t>(s.from);
        if (s.stmt < innermost[at]) continue;
        innermost[at] = s.stmt;
        markers_[at] = marker(s);
    }
    // A for loop's own code after its start (its test, its step, its end) has the loop's
    // line where the run comes to it from elsewhere: a jump, or the end of its body.
    for (std::size_t at = 0; at < size; ++at) {
        const long stmt = owner_[at];
        const Statement* s = stmt >= 0 && static_cast<std::size_t>(stmt) < byNumber.size()
                                 ? byNumber[static_cast<std::size_t>(stmt)]
                                 : nullptr;
        if (s != nullptr && s->kind == StatementKind::For && static_cast<PlatInt>(at) != s->from &&
            markers_[at].empty())
            loopMarkers_[at] = marker(*s);
    }
}

void TextTrace::step(PlatInt at, PlatInt wrote) {
    if (!run_) return;
    if (at >= 0 && static_cast<std::size_t>(at) < markers_.size()) {
        const auto here = static_cast<std::size_t>(at);
        const bool cameBack = at == 0 || previous_ != at - 1 || owner_[here - 1] != owner_[here];
        std::fputs(markers_[here].empty() && cameBack ? loopMarkers_[here].c_str() : markers_[here].c_str(), out_);
    }
    previous_ = at;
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
    pending_ += std::string("  read ") + (kind == 0 ? "integer" : "real") + " '" + visible(consumed) + "'" +
                (matched ? "" : ", no number");
}

void TextTrace::output(const char* text, std::size_t length) {
    if (!run_) return;
    pending_ += "  out '" + visible(std::string_view(text, length)) + "'";
}

void TextTrace::diagnostic(const Diagnostic& said) {
    if (running_ ? !run_ : !translate_) return;
    if (!running_) indent();
    // The instruction that failed has a line as every step has, in place of its stack.
    if (running_ && Executing >= 0 && Executing < CodeSize)
        std::fprintf(out_, "%3d: %-19s failed%s\n", static_cast<int>(Executing), listing(Executing).c_str(),
                     pending_.c_str());
    std::fprintf(out_, "%s: %s\n", running_ ? "run stopped" : "translation stopped", printed(said).c_str());
}

void TextTrace::finish(int status) {
    if (!run_ && !translate_) return;
    // A translation that never reached the run has no exit status line.
    if (running_ && run_) std::fprintf(out_, "exit status %d\n", status);
    // Buffered text may fail only when flushed, so the flush comes before the check.
    std::fflush(out_);
    check();
    // A second finish then does nothing.
    run_ = translate_ = false;
}
