// The report in its four forms. Texts from the programs are bytes: in JSON, HTML and XML a
// text that is not UTF-8 is read as Latin-1, as pelunk's sources are.
#include "check/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "recorders/json.h"

// toHtml writes this right after the doctype and toJunit writes its own right after the XML
// declaration, which has to come first in an XML file. Both stay within the first 512 bytes, where
// writeOwnFile looks for a marker.
const char* const HtmlMarker = "<!-- pelunk-check report -->";
const char* const JunitMarker = "<!-- pelunk-check junit -->";
const char* const CsvMarker = "# pelunk-check class table";

namespace {

// The lead byte tells how many bytes of the form 10xxxxxx must follow it: C3 A9 passes with one,
// while E9 alone, a stray 10xxxxxx byte or a sequence cut off by the end of the text gives false.
// An empty text is UTF-8.
bool isUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t more = 0;
        if (c >= 0x80) {
            if ((c & 0xE0) == 0xC0) more = 1;
            else if ((c & 0xF0) == 0xE0) more = 2;
            else if ((c & 0xF8) == 0xF0) more = 3;
            else return false;
        }
        for (std::size_t k = 1; k <= more; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// The text as UTF-8, and without the control characters XML cannot hold.
std::string utf8(const std::string& s) {
    // The choice is made for the whole text: a single byte out of place makes all of it Latin-1,
    // so a two-byte character elsewhere in the same text then shows as two characters.
    if (isUtf8(s)) return s;
    std::string out;
    for (const char ch : s) appendUtf8(out, ch);  // as Latin-1
    return out;
}

// Makes a text fit for both HTML and XML. Control characters other than newline and tab become
// U+FFFD, a carriage return too, because XML 1.0 does not allow most of them even as references. A
// single quote stays as it is, so attributes built with this must be in double quotes.
std::string escapeMarkup(const std::string& s) {
    std::string out;
    for (const char ch : utf8(s)) {
        const auto c = static_cast<unsigned char>(ch);
        // The tests run over single bytes, yet no part of a multi-byte character can match one, as
        // its bytes are all 0x80 or more.
        if (ch == '<') out += "&lt;";
        else if (ch == '>') out += "&gt;";
        else if (ch == '&') out += "&amp;";
        else if (ch == '"') out += "&quot;";
        else if (c < 0x20 && ch != '\n' && ch != '\t') out += "&#xFFFD;";
        else out += ch;
    }
    return out;
}

// The order of the tests counts: a run that was stopped is reported as stopped even if it also
// carries a signal, and the exit status is given only when nothing else ended the run.
std::string statusText(const RunResult& r) {
    if (r.timedOut) return "stopped: time-out";
    if (r.flooded) return "stopped: output flood";
    if (r.signal != 0) return "signal " + std::to_string(r.signal);
    return "status " + std::to_string(r.status);
}

// A line as it is shown: a carriage return as ␍, a tab as ␉, other control characters as
// \xNN; the rest as it is.
std::string visible(const std::string& line) {
    std::string s;
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') s += "\u240d";
        else if (c == '\t') s += "\u2409";
        else if (u < 0x20 || u == 0x7f) {
            // The value is at most 0x7f here, so the text is four characters, such as \x1b, and a
            // terminating zero.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            s += hex;
        } else s += c;
    }
    return s;
}

// The columns text takes on a terminal (a character of UTF-8, or a byte of Latin-1, is one).
std::size_t columns(const std::string& text) {
    // Continuation bytes (10xxxxxx) add nothing, so a two-byte letter counts as one column.
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Where two texts first differ: the line (0-based), the column in it, and whether the two
// lines there are the same text and differ only in their line ends.
struct Spot {
    // The line number also stands for "no mark": excerpt and what it feeds show a text from its
    // start when it is -1.
    long line = -1;  // -1: the texts are the same
    // Counted in bytes of the raw line, before visible() or any escaping changes its length.
    std::size_t column = 0;
    bool lineEnd = false;
};

Spot firstDifference(const std::string& a, const std::string& b) {
    Spot spot;
    if (a == b) return spot;
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    // The search goes back from k - 1, not k: if the first differing character is itself a
    // newline, it belongs to the line it ends, not to the next one.
    const std::size_t start = k == 0 ? 0 : a.rfind('\n', k - 1) + 1;  // npos + 1 is 0
    spot.line = static_cast<long>(std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(k), '\n'));
    spot.column = k - start;
    // One start serves both texts, because everything before k is equal in them. A last line
    // without a newline works too: npos - start is still far beyond the length, and substr stops
    // at the end.
    auto lineOf = [&](const std::string& t) { return t.substr(start, t.find('\n', start) - start); };
    // "ab\n" against "ab" gives true. The two size tests keep a text that has already ended from
    // passing as an empty line: for "ab\n" and "ab\n\n" the start is 3, the end of the first, so
    // the result is false.
    spot.lineEnd = start < a.size() && start < b.size() && lineOf(a) == lineOf(b);
    return spot;
}

// The lines of a text shown: around a line marked (a few before and after), or its first
// ones; the rest counted.
struct Excerpt {
    struct Row {
        std::string text;  // as it stands, not yet made visible; a long line cut short
        // False only for a last line that has no newline after it.
        bool ended = true;
        bool marked = false;
        std::size_t column = 0;  // of the mark in text
        bool atEnd = false;      // the mark is on its line end
    };
    std::vector<Row> rows;
    std::size_t before = 0;  // lines left out before the rows
    std::size_t after = 0;   // and after
    bool endMarked = false;  // the mark is past the last line: where the text ends
};

constexpr std::size_t Around = 3;      // lines shown before and after a difference
constexpr std::size_t MostShown = 60;  // lines of a program, an input or a listing shown

// The rows of text around the line of spot; in an output, a long line cut around its column
// (or its start). A program, an input or a listing is shown whole, as it can be run again.
Excerpt excerpt(const std::string& text, const Spot& spot, bool output) {
    const long mark = spot.line;
    std::vector<Excerpt::Row> all;
    // A newline ends a row and does not open another, so "a\n" is one row and an empty text has
    // none, in step with lineCount.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        const bool ended = end != std::string::npos;
        if (!ended) end = text.size();
        const bool marked = static_cast<long>(all.size()) == mark;
        const std::string line = text.substr(at, end - at);
        // The mark is on the line end where the lines differ only there, or this one ends first.
        const bool atEnd = marked && (spot.lineEnd || spot.column >= line.size());
        std::size_t column = marked ? (atEnd ? line.size() : spot.column) : 0;
        std::string shown = output ? around(line, column) : line;
        // No row is marked yet; the mark is set below, once it is known whether the text reaches
        // that line at all.
        all.push_back({std::move(shown), ended, false, column, atEnd});
        at = end + 1;
    }
    // Without a mark the first MostShown lines are taken.
    std::size_t from = 0;
    std::size_t to = std::min(all.size(), MostShown);
    Excerpt e;
    if (mark >= 0) {
        const auto m = static_cast<std::size_t>(mark);
        from = m > Around ? m - Around : 0;
        to = std::min(all.size(), m + Around + 1);
        // The marked line can equal the number of rows, when this text ends where the other one
        // goes on. There is then no row to mark, and endMarked tells the callers to put the mark
        // after the last one.
        if (m < all.size()) all[m].marked = true;
        else e.endMarked = true;
    }
    e.before = from;
    e.after = all.size() - std::min(all.size(), to);
    e.rows.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                  all.begin() + static_cast<std::ptrdiff_t>(std::min(to, all.size())));
    return e;
}

std::string moreLines(std::size_t n) { return "\u2026 " + std::to_string(n) + (n == 1 ? " more line" : " more lines"); }

// A text in the terminal's report, around the spot of its difference (line -1: from the start).
void indented(std::FILE* out, const std::string& text, const Spot& spot = {}, bool output = false) {
    if (text.empty()) {
        std::fputs("     (nothing)\n", out);
        if (spot.line == 0) std::fputs("     ^ the output ends here\n", out);
        return;
    }
    const Excerpt e = excerpt(text, spot, output);
    if (e.before > 0) std::fprintf(out, "     %s\n", moreLines(e.before).c_str());
    for (const Excerpt::Row& row : e.rows) {
        // The line end is drawn only when the mark points at it, so that the caret has something
        // to stand under; a missing line end is told in words on any row.
        const std::string end = row.ended ? (row.atEnd ? "\u23ce" : "") : "  (no line end)";
        std::fprintf(out, "     | %s%s\n", visible(row.text).c_str(), end.c_str());
        if (row.marked) {
            // The caret is placed by what is printed, not by the raw column: a control character
            // before the mark takes four columns as \x01, and a two-byte letter takes one. The
            // seven spaces below match the width of the "     | " before the row.
            const std::size_t column = columns(visible(row.text.substr(0, row.column)));
            std::fprintf(out, "       %s^\n", std::string(column, ' ').c_str());
        }
    }
    if (e.endMarked) std::fputs("     ^ the output ends here\n", out);
    if (e.after > 0) std::fprintf(out, "     %s\n", moreLines(e.after).c_str());
}

// Needs at least one topic, as the first one opens the line. The others are listed at the end,
// after the number of cases that were folded into this failure.
std::string summary(const Failure& f) {
    std::string s = f.topics.front() + ": " +
                    (f.decision.empty() ? "" : "differs where pelunk decided: " + f.decision + "; ") +
                    className(f.verdict.kind) + " (" + f.from;
    if (!f.alike.empty()) s += ", and " + std::to_string(f.alike.size()) + " more cases like it";
    if (f.topics.size() > 1) {
        s += "; also in";
        for (std::size_t i = 1; i < f.topics.size(); ++i) s += " " + f.topics[i];
    }
    return s + ")";
}

// A last line without a newline counts too: "a\nb" is 2, "a\n" is 1 and an empty text is 0.
std::size_t lineCount(const std::string& text) {
    std::size_t n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return n + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// A cell of the class table: passed/failed/where pelunk decided.
std::string cell(const TopicCount& t) {
    return std::to_string(t.passed) + "/" + std::to_string(t.failed) + "/" + std::to_string(t.decided);
}

// A difference explained by one of pelunk's decisions counts as a failure only in a strict report.
// The JSON gives this as "counted".
bool counts(const Report& r, const Failure& f) { return f.decision.empty() || r.strict; }

// A text in the page, around the spot of its difference, the first differing character
// marked.
std::string markedPre(const std::string& text, const Spot& spot = {}, bool output = false) {
    // Builds from the same excerpt as indented, so the page and the terminal show the same lines.
    std::string html = "<pre>";
    const Excerpt e = excerpt(text, spot, output);
    if (e.before > 0) html += "<i>" + moreLines(e.before) + "</i>\n";
    for (const Excerpt::Row& row : e.rows) {
        if (!row.marked) {
            html += escapeMarkup(visible(row.text)) + (row.ended ? "\n" : "<i> (no line end)</i>\n");
            continue;
        }
        const std::size_t at = row.atEnd ? row.text.size() : std::min(row.column, row.text.size());
        const std::string end = row.ended ? "\u23ce" : " (no line end)";
        // The row is split at the raw column first, and each piece is then made visible and
        // escaped by itself. Doing either before the split would shift the column, as one
        // character may become several.
        html += escapeMarkup(visible(row.text.substr(0, at)));
        if (at < row.text.size())
            html += "<mark>" + escapeMarkup(visible(row.text.substr(at, 1))) + "</mark>" +
                    escapeMarkup(visible(row.text.substr(at + 1))) + (row.ended ? "" : "<i> (no line end)</i>");
        else html += "<mark>" + escapeMarkup(end) + "</mark>";
        html += "\n";
    }
    if (e.endMarked || (text.empty() && spot.line == 0)) html += "<mark>(the output ends here)</mark>\n";
    if (e.after > 0) html += "<i>" + moreLines(e.after) + "</i>\n";
    return html + "</pre>";
}

}  // namespace

// Cases counted as decided do not make a report fail here; only the failed counts do. A program
// that could not be started fails whatever its topics hold.
bool Report::failed() const {
    if (!notStarted.empty()) return true;
    for (const TopicCount& t : topics)
        if (t.failed > 0) return true;
    return false;
}

void writeText(const Report& r, std::FILE* out) {
    std::fprintf(out, "pelunk-check: %s against %s (%d-bit), seed %u, isolation: %s\n", r.command.c_str(),
                 r.reference.c_str(), r.bits, r.seed, r.isolation.c_str());
    if (!r.notStarted.empty()) {
        std::fprintf(out, "could not be started: %s\n", r.notStarted.c_str());
        return;
    }
    for (const TopicCount& t : r.topics) {
        std::fprintf(out, "  %-13s %4u passed, %4u failed", t.topic.c_str(), t.passed, t.failed);
        if (t.decided > 0) std::fprintf(out, ", %u where pelunk decided", t.decided);
        std::fputc('\n', out);
    }
    if (r.failures.empty()) {
        std::fputs("No difference.\n", out);
        return;
    }
    unsigned n = 0;
    bool apart = false;
    for (const Failure& f : r.failures) {
        // The heading is printed once, before the first failure that has a decision. The list must
        // therefore hold the plain failures first: one that came later would be read as standing
        // under this heading.
        if (!f.decision.empty() && !apart) {
            apart = true;
            std::fprintf(out, "\nWhere pelunk decided a point its language leaves open%s:\n",
                         r.strict ? "" : " (not failures without --strict)");
        }
        std::fprintf(out, "\n%u. %s\n   %s\n", ++n, summary(f).c_str(), f.verdict.detail.c_str());
        std::fprintf(out, "   shrunk from %zu to %zu lines in %u runs (%.1f s)\n", f.linesBefore,
                     lineCount(f.shrunk.source), f.shrinkRuns, f.shrinkSeconds);
        std::fputs("   program:\n", out);
        indented(out, f.shrunk.source);
        std::fputs("   input:\n", out);
        indented(out, f.shrunk.input);
        // Both outputs are shown around the same spot, so their excerpts cover the same line
        // numbers. If the outputs are equal and only the way the runs ended differs, both are
        // shown from the start without a mark.
        const Spot spot = firstDifference(f.reference.out, f.other.out);
        std::fprintf(out, "   pelunk (%s):\n", statusText(f.reference).c_str());
        indented(out, f.reference.out, spot, true);
        std::fprintf(out, "   %s (%s):\n", r.name.c_str(), statusText(f.other).c_str());
        indented(out, f.other.out, spot, true);
        std::fputs("   pelunk --list=source:\n", out);
        indented(out, f.listing);
    }
}

namespace {

// Holds either "signal" or "status", not both, so a reader has to test which key is there. The
// output goes through utf8 because the library's dump() throws on a string that is not UTF-8.
nlohmann::ordered_json runJson(const RunResult& run) {
    nlohmann::ordered_json j;
    j["output"] = utf8(run.out);
    if (run.signal != 0) j["signal"] = run.signal;
    else j["status"] = run.status;
    j["timed_out"] = run.timedOut;
    j["flooded"] = run.flooded;
    return j;
}

nlohmann::ordered_json reportJson(const Report& r) {
    nlohmann::ordered_json j;
    j["name"] = utf8(r.name);
    j["command"] = utf8(r.command);
    j["reference"] = utf8(r.reference);
    j["bits"] = r.bits;
    j["seed"] = r.seed;
    j["isolation"] = r.isolation;
    j["strict"] = r.strict;
    // Set to an empty object first, since a value that nothing is added to would be written as
    // null; the two lists below start as empty arrays for the same reason.
    j["settings"] = nlohmann::ordered_json::object();
    for (const auto& [name, value] : r.settings) j["settings"][name] = value;
    // A default-made value is null, so the key is present in every report and null means that the
    // program was started; "decision" below works the same way.
    j["not_started"] = r.notStarted.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(utf8(r.notStarted));
    j["agree"] = !r.failed();
    j["topics"] = nlohmann::ordered_json::array();
    for (const TopicCount& t : r.topics)
        j["topics"].push_back({{"topic", t.topic}, {"passed", t.passed}, {"failed", t.failed}, {"decided", t.decided}});
    j["failures"] = nlohmann::ordered_json::array();
    for (const Failure& f : r.failures) {
        nlohmann::ordered_json one;
        one["topic"] = f.topics.front();
        one["topics"] = f.topics;
        one["class"] = className(f.verdict.kind);
        one["detail"] = utf8(f.verdict.detail);
        one["decision"] = f.decision.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.decision);
        one["counted"] = counts(r, f);
        one["case"] = f.from;
        one["alike"] = f.alike;
        one["source"] = utf8(f.shrunk.source);
        one["input"] = utf8(f.shrunk.input);
        one["pelunk"] = runJson(f.reference);
        one["other"] = runJson(f.other);
        one["listing"] = utf8(f.listing);
        one["lines_before"] = f.linesBefore;
        one["lines"] = lineCount(f.shrunk.source);
        one["shrink_runs"] = f.shrinkRuns;
        one["shrink_seconds"] = f.shrinkSeconds;
        j["failures"].push_back(one);
    }
    return j;
}

}  // namespace

// For a single run the report itself is the top-level object, and there must be one, as front() is
// taken unchecked. For a class the reports go into an array under "submissions", which may be
// empty.
std::string toJson(const std::vector<Report>& reports, bool classRun) {
    if (!classRun) return reportJson(reports.front()).dump(2) + "\n";
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const Report& r : reports) all.push_back(reportJson(r));
    return nlohmann::ordered_json{{"submissions", all}}.dump(2) + "\n";
}

std::string toHtml(const std::vector<Report>& reports) {
    std::string h = std::string("<!DOCTYPE html>\n") + HtmlMarker +
                    "\n<html><head><meta charset=\"utf-8\"><title>pelunk-check</title><style>"
                    "body{font-family:sans-serif;margin:2em}pre{background:#f6f6f6;padding:.5em;overflow:auto}"
                    "mark{background:#fc6}table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .6em;"
                    "vertical-align:top}.side td{width:50%}.bad{color:#a00}</style></head><body>\n";
    // The table comes only with two reports or more. Its headings are taken from the first report,
    // so all reports need the same topics in the same order for the cells to stand under the right
    // ones.
    if (reports.size() > 1) {
        h += "<h1>The class</h1>\n<p>Each cell: cases passed/failed/differing where pelunk decided.</p>\n"
             "<table><tr><th>name</th>";
        for (const TopicCount& t : reports.front().topics) h += "<th>" + t.topic + "</th>";
        h += "</tr>\n";
        for (std::size_t k = 0; k < reports.size(); ++k) {
            const Report& r = reports[k];
            // The link goes by position ("#s0", "#s1"), matching the id of the heading written
            // further down, so two reports of the same name still have links of their own.
            h += "<tr><td><a href=\"#s" + std::to_string(k) + "\">" + escapeMarkup(r.name) + "</a></td>";
            if (!r.notStarted.empty())
                h += "<td class=\"bad\" colspan=\"" + std::to_string(r.topics.size()) +
                     "\">could not be started: " + escapeMarkup(r.notStarted) + "</td>";
            for (const TopicCount& t : r.topics)
                if (r.notStarted.empty())
                    h += std::string("<td") + (t.failed ? " class=\"bad\"" : "") + ">" + cell(t) + "</td>";
            h += "</tr>\n";
        }
        h += "</table>\n";
    }
    for (std::size_t k = 0; k < reports.size(); ++k) {
        const Report& r = reports[k];
        h += "<h1 id=\"s" + std::to_string(k) + "\">" + escapeMarkup(r.name) + "</h1>\n";
        if (!r.notStarted.empty()) {
            h += "<p class=\"bad\">could not be started: " + escapeMarkup(r.notStarted) + "</p>\n";
            continue;
        }
        h += "<p>" + escapeMarkup(r.command) + " against " + escapeMarkup(r.reference) + " (" + std::to_string(r.bits) +
             "-bit), seed " + std::to_string(r.seed) + ", isolation: " + r.isolation +
             "</p>\n<table><tr><th>topic</th><th>passed</th><th>failed</th><th>where pelunk decided</th></tr>\n";
        for (const TopicCount& t : r.topics)
            h += "<tr><td>" + t.topic + "</td><td>" + std::to_string(t.passed) + "</td><td" +
                 (t.failed ? " class=\"bad\"" : "") + ">" + std::to_string(t.failed) + "</td><td>" +
                 std::to_string(t.decided) + "</td></tr>\n";
        h += "</table>\n";
        if (r.failures.empty()) h += "<p>No difference.</p>\n";
        unsigned n = 0;
        for (const Failure& f : r.failures) {
            const Spot spot = firstDifference(f.reference.out, f.other.out);
            h += "<h2>" + std::to_string(++n) + ". " + escapeMarkup(summary(f)) + "</h2>\n<p>" +
                 escapeMarkup(f.verdict.detail) + "</p>\n<h3>Program</h3>" + markedPre(f.shrunk.source) +
                 "<h3>Input</h3>" + markedPre(f.shrunk.input) + "<table class=\"side\"><tr><th>pelunk (" +
                 statusText(f.reference) + ")</th><th>" + escapeMarkup(r.name) + " (" + statusText(f.other) +
                 ")</th></tr><tr><td>" + markedPre(f.reference.out, spot, true) + "</td><td>" +
                 markedPre(f.other.out, spot, true) + "</td></tr></table>\n<h3>pelunk --list=source</h3>" +
                 markedPre(f.listing) + "\n";
        }
    }
    return h + "</body></html>\n";
}

std::string toJunit(const std::vector<Report>& reports) {
    std::string x = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + JunitMarker + "\n<testsuites>\n";
    // A program that could not be started becomes a suite with one failed test named "start", so
    // that a reader of JUnit files sees a failure rather than an empty result.
    for (const Report& r : reports) {
        if (!r.notStarted.empty()) {
            const std::string name = escapeMarkup(r.name);
            x.append("<testsuite name=\"")
                .append(name)
                .append("\" tests=\"1\" failures=\"1\">\n  <testcase classname=\"");
            x.append(name).append("\" name=\"start\"><failure type=\"could not be started\" message=\"");
            x.append(escapeMarkup(r.notStarted)).append("\"/></testcase>\n</testsuite>\n");
            continue;
        }
        for (const TopicCount& t : r.topics) {
            x += "<testsuite name=\"" + escapeMarkup(r.name + "." + t.topic) + "\" tests=\"" +
                 std::to_string(t.passed + t.failed + t.decided) + "\" failures=\"" + std::to_string(t.failed) +
                 "\">\n";
            // The cases are gone through once for each topic, as each topic is a suite of its own.
            // A case is written only if its topic is among the report's topics, and the totals in
            // the suite's tag come from the topic's counts, not from this loop.
            for (const CaseResult& c : r.cases) {
                if (c.topic != t.topic) continue;
                x += "  <testcase classname=\"" + escapeMarkup(r.name + "." + t.topic) + "\" name=\"" +
                     escapeMarkup(c.name) + "\" time=\"" + std::to_string(c.seconds) + "\"";
                if (c.verdict.kind == Class::Agree) {
                    x += "/>\n";
                } else if (!c.decision.empty() && !r.strict) {
                    x += "><skipped message=\"" + escapeMarkup("differs where pelunk decided: " + c.decision) +
                         "\"/></testcase>\n";
                } else {
                    x += "><failure type=\"" + std::string(className(c.verdict.kind)) + "\" message=\"" +
                         escapeMarkup(c.verdict.detail) + "\"/></testcase>\n";
                }
            }
            x += "</testsuite>\n";
        }
    }
    return x + "</testsuites>\n";
}

void writeClassTable(const std::vector<Report>& reports, std::FILE* out) {
    if (reports.empty()) return;
    // Starts at the length of the heading "name", so the first column is wide enough for it even
    // when all the names are shorter.
    std::size_t width = 4;
    for (const Report& r : reports) width = std::max(width, r.name.size());
    std::fputs("Each cell: cases passed/failed/differing where pelunk decided.\n", out);
    std::fprintf(out, "%-*s", static_cast<int>(width), "name");
    for (const TopicCount& t : reports.front().topics) std::fprintf(out, " %12s", t.topic.c_str());
    std::fputc('\n', out);
    for (const Report& r : reports) {
        std::fprintf(out, "%-*s", static_cast<int>(width), r.name.c_str());
        if (!r.notStarted.empty()) std::fprintf(out, " could not be started: %s", r.notStarted.c_str());
        else
            for (const TopicCount& t : r.topics) std::fprintf(out, " %12s", cell(t).c_str());
        std::fputc('\n', out);
    }
}

std::string classCsv(const std::vector<Report>& reports) {
    // Every field given to this is quoted, so commas and line breaks in a name do no harm to the
    // columns; a quote inside is doubled, a"b becoming "a""b".
    auto field = [](const std::string& s) {
        std::string q = "\"";
        for (const char c : utf8(s)) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    std::string csv = std::string(CsvMarker) + "\nname,started";
    if (!reports.empty())
        for (const TopicCount& t : reports.front().topics)
            csv += "," + t.topic + " passed," + t.topic + " failed," + t.topic + " decided";
    csv += "\n";
    for (const Report& r : reports) {
        csv += field(r.name) + "," + field(r.notStarted.empty() ? "yes" : "could not be started: " + r.notStarted);
        // The counts are written for a program that was not started too, so its row keeps the
        // columns of the others.
        for (const TopicCount& t : r.topics)
            csv += "," + std::to_string(t.passed) + "," + std::to_string(t.failed) + "," + std::to_string(t.decided);
        csv += "\n";
    }
    return csv;
}

// Replaces the file only if it is missing, empty or carries the marker near its start, so a
// mistyped path does not cost the user another file. The content goes to a temporary file that is
// then renamed over the path: until that last step an earlier report stays whole, and a failure on
// the way leaves it as it was. On false, error says why.
bool writeOwnFile(const std::string& path, const std::string& content, const std::string& marker, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = path + " is not a regular file";
            return false;
        }
        if (st.st_size > 0) {
            std::ifstream in(path, std::ios::binary);
            std::string head(512, '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            // Cut to what was read, so only bytes of the file are searched. A file that cannot be
            // opened gives no bytes, hence no marker, and is refused.
            head.resize(static_cast<std::size_t>(in.gcount()));
            if (head.find(marker) == std::string::npos) {
                error = path + " exists and is not a report of pelunk-check: not overwritten";
                return false;
            }
        }
    }
    // Beside the target, because rename works only within one file system. mkstemp replaces the
    // X's in place, so temp holds the real name afterwards.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        // write may take only part of the content, so the loop goes on from done. An interrupted
        // call is simply tried again; any other error, or no progress at all, ends the loop with
        // ok false.
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // Kept now, because the calls that follow may change errno before the message is made.
    const int saved = errno;
    // mkstemp creates the file readable by its owner alone; a report is given the usual rights
    // instead.
    fchmod(fd, 0644);
    // close stands first so that it runs even after a failed write; its own failure counts too, as
    // some write errors are reported only there.
    ok = close(fd) == 0 && ok;
    // The rename is tried only when everything was written. If it fails, ok is still true and
    // errno is its own; after a failed write the saved value is used. Either way the temporary
    // file is removed.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
        unlink(temp.c_str());
        return false;
    }
    return true;
}
