// The diagnostics explained, in English: for every message the program can print, one
// sentence saying what the translator or the machine expected and the likeliest cause. One
// table serves --explain, the events (the page shows the same text) and the manual page,
// whose DIAGNOSTICS entries are these sentences (a test keeps them equal).
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/recorder.h"

struct Explanation {
    const char* message;  // as the program prints it, without " (radek N)" or the identifier
    const char* token;    // null: wherever it stands; else only at this token (lower case)
    const char* text;     // one sentence
};

// The rows, a message's general one first, then those for particular tokens.
std::span<const Explanation> explanations();

// The sentence for a diagnostic's message ("ocekavam end", "neni deklarovan") where the
// translator stands at the token whose text is given (empty in a run); null for a message
// the table does not know.
const char* explanationOf(std::string_view message, const std::string& token);

// The text of the current token, as it stands in the source: what explanationOf is given
// during the translation.
std::string currentTokenText();

// What the scanner could not read, for the translation's diagnostics at such a token: each
// cause with the words the manual page names it by and its sentence.
struct ScannerCause {
    const char* what;
    const char* text;
};
std::span<const ScannerCause> scannerCauses();

// The sentence for a diagnostic, where the translator stands now (running: in a run): the scanner's cause where the
// current token is something the scanner could not read, or a name cut short by a letter beyond ASCII; else
// explanationOf at the current token. Null where the table has none.
const char* likeliestCause(const Diagnostic& said, bool running);

// --explain: at a diagnostic, on out, the message, the source line where the translator
// stood with a caret under the token (in a run: under the failing instruction's construct),
// and the sentence.
class Explainer : public Recorder {
public:
    explicit Explainer(std::FILE* out) : out_(out) {}

    void token(const TokenSeen& t) override;
    void emit(PlatInt at, PlatInt line, const Span& made, Operand role) override;
    void start() override { running_ = true; }
    void diagnostic(const Diagnostic& said) override;

private:
    std::FILE* out_;
    bool running_ = false;
    bool atEnd_ = false;       // the current token is the end of the file
    long lastEnd_ = -1;        // where the last token before it ends; -1: there is none
    std::vector<Span> spans_;  // by instruction
};

// The excerpt of --explain: the line, shown visibly (see visible) and clipped to a window
// around the mark when it is long, cut ends shown as "..."; and under it the mark: a caret
// under the byte at offset at of the line, then "~" under the rest of length bytes on it.
// Tabs stay tabs, so that the caret lines up.
struct Excerpt {
    std::string line;
    std::string marks;
};
Excerpt excerpt(const std::string& line, std::size_t at, std::size_t length);
