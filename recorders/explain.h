// The diagnostics explained, in English: for every message the program can print, one
// sentence saying what the translator or the machine expected and the likeliest cause. One
// table serves --explain, the events (the page shows the same text) and the manual page,
// whose DIAGNOSTICS entries are these sentences (a test keeps them equal).
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/recorder.h"

struct Explanation {
    const char* message;  // as the program prints it, without " (radek N)" or the identifier
    const char* token;    // null: wherever it stands; else only at this token (lower case)
    const char* text;     // one sentence
};

// The rows, a message's general one first, then those for particular tokens.
std::span<const Explanation> explanations();

// The sentence for a diagnostic as printed ("ocekavam end (radek 4)", "identifikator b:
// neni deklarovan") where the translator stands at the token whose text is given (empty
// in a run); null for a message the table does not know.
const char* explanationOf(const std::string& said, const std::string& token);

// The text of the current token, as it stands in the source: what explanationOf is given
// during the translation.
std::string currentTokenText();

// --explain: at a diagnostic, on out, the message, the source line where the translator
// stood with a caret under the token (in a run: under the failing instruction's construct),
// and the sentence.
class Explainer : public Recorder {
public:
    explicit Explainer(std::FILE* out) : out_(out) {}

    void emit(PlatInt at, PlatInt line, const Span& made) override;
    void start() override { running_ = true; }
    void diagnostic(const std::string& message) override;

private:
    std::FILE* out_;
    bool running_ = false;
    std::vector<Span> spans_;  // by instruction
};
