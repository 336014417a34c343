// The classes of a difference, and the line that shows it.
#include "check/compare.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

namespace {

// Sorts the outcome of a run against pelunk's into one class and writes a one-line detail for it.
// compare tests the ways a run can be cut short first, then the output, then the exit status, and
// stops at the first that applies. For differing output it finds the first line that differs,
// which lineAt cuts out and shown quotes. Apart from that, decisionsOf reads pelunk's event lines
// and turns the decisions among them into a readable list.
std::string lineAt(const std::string& text, std::size_t from) {
    const std::size_t end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Control characters are written as \x and two hex digits, a tab as \x09, so that the detail stays
// one line. With present false the word nothing stands without quotes, which tells a missing line
// from an empty one, shown as ''.
std::string shown(const std::string& line, bool present) {
    if (!present) return "nothing";
    std::string s = "'";
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            s += hex;
        } else {
            s += c;
        }
    }
    return s + "'";
}

}  // namespace

std::string decisionsOf(const RunResult& reference) {
    static const std::pair<const char*, const char*> described[] = {
        {"crlf", "CR LF line ends"},
        {"long-identifier", "an identifier longer than 2047 characters"},
        {"long-string", "a string longer than 254 characters"},
        {"literal-wrap", "an integer literal beyond the width"},
        {"integer-wrap", "an integer result beyond 32 bits"},
        {"nan-infinity", "NaN or an infinity"},
        {"nesting-limit", "the nesting limit"},
        {"line-wrap", "line numbers past 32767"}};
    std::string all;
    for (std::size_t at = reference.err.find("\"decision\""); at != std::string::npos;
         at = reference.err.find("\"decision\"", at + 1)) {
        const std::size_t from = reference.err.rfind('\n', at) + 1;  // npos + 1 is 0
        const std::size_t end = reference.err.find('\n', at);
        // Parsed without exceptions: a line that is not JSON comes back discarded and is skipped.
        const auto event = nlohmann::json::parse(reference.err.substr(from, end - from), nullptr, false);
        if (event.is_discarded() || event.value("ev", "") != "decision") continue;
        const std::string kind = event.value("kind", "");
        // A kind with no description above is listed under its own name.
        std::string text = kind;
        for (const auto& [name, description] : described)
            if (kind == name) text = description;
        all += (all.empty() ? "" : ", ") + text;
    }
    return all;
}

const char* className(Class kind) {
    switch (kind) {
    case Class::Agree: return "agree";
    case Class::TimeOut: return "time-out";
    case Class::Flood: return "output flood";
    case Class::Crash: return "crash";
    case Class::NothingPrinted: return "nothing printed";
    case Class::WrongDiagnostic: return "wrong diagnostic";
    case Class::WrongOutput: return "wrong output";
    case Class::WrongStatus: return "wrong status";
    }
    return "?";
}

Verdict compare(const RunResult& reference, const RunResult& other, const Limits& limits) {
    Verdict v;
    if (other.timedOut) {
        v.kind = Class::TimeOut;
        // Four characters are kept: 2 seconds shows as 2.00, 12.5 as 12.5.
        v.detail = "still running after " + std::to_string(limits.seconds).substr(0, 4) + " s";
        return v;
    }
    if (other.flooded) {
        v.kind = Class::Flood;
        v.detail = "more than " + std::to_string(limits.output) + " bytes of output";
        return v;
    }
    if (other.signal != 0 || other.failed) {
        v.kind = Class::Crash;
        if (other.failed) {
            v.detail = "could not be run";
        } else {
            const char* name = sigabbrev_np(other.signal);
            v.detail =
                "killed by signal " + std::to_string(other.signal) + (name ? std::string(" (SIG") + name + ")" : "");
        }
        return v;
    }
    if (other.out != reference.out) {
        // As the outputs differ, reference.out is not empty in this branch.
        if (other.out.empty()) {
            v.kind = Class::NothingPrinted;
            v.detail = "expected " + shown(lineAt(reference.out, 0), true);
            return v;
        }
        std::size_t at = 0;  // the start of the first line that differs
        std::size_t line = 1;
        for (std::size_t i = 0; i < reference.out.size() && i < other.out.size() && reference.out[i] == other.out[i];
             ++i)
            if (reference.out[i] == '\n') {
                at = i + 1;
                ++line;
            }
        const std::string want = lineAt(reference.out, at);
        const std::string got = lineAt(other.out, at);
        // pelunk's diagnostic is its last line, and ends the run with status 1.
        const bool diagnostic = reference.status == 1 && reference.out.find('\n', at) + 1 == reference.out.size();
        v.kind = diagnostic ? Class::WrongDiagnostic : Class::WrongOutput;
        // If one output is the beginning of the other, at can be the end of the shorter one, whose
        // side then reads nothing.
        v.detail = "line " + std::to_string(line) + ": expected " + shown(want, at < reference.out.size()) + ", got " +
                   shown(got, at < other.out.size());
        return v;
    }
    // Reached only with equal output.
    if (other.status != reference.status) {
        v.kind = Class::WrongStatus;
        v.detail = "status " + std::to_string(other.status) + ", expected " + std::to_string(reference.status);
    }
    return v;
}
