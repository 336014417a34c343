// The table of explained diagnostics: the manual page's DIAGNOSTICS entries are its
// sentences, and a diagnostic finds its row however it is printed. (That every message the
// sources can print has a row is checked with the scan of man_diagnostics.cmake.)
#include "recorders/explain.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "report/report.h"
#include "tests/files.h"

namespace {

// roff text as it reads: the escapes the entries use, undone.
std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> escapes[] = {
        {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\e", "\\"}};
    for (const auto& [from, to] : escapes)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::string(from).size(), to);
    return text;
}

// The entries of a section of the page (DIAGNOSTICS, or one of its subsections): ".TP",
// ".B "message"", then text lines, paragraphs apart by ".br"; each paragraph joined into
// one line.
std::map<std::string, std::vector<std::string>> pageEntries(const std::string& heading = ".SH DIAGNOSTICS") {
    std::istringstream page(readFile(PELUNK_MANUAL));
    std::map<std::string, std::vector<std::string>> entries;
    std::string line;
    std::string previous;
    bool inSection = false;
    std::vector<std::string>* entry = nullptr;
    while (std::getline(page, line)) {
        if (line.starts_with(".SH") || line.starts_with(".SS")) inSection = line == heading;
        if (!inSection) continue;
        if (previous == ".TP" && line.starts_with(".B \"") && line.ends_with("\"")) {
            entry = &entries[unescaped(line.substr(4, line.size() - 5))];
            entry->emplace_back();
        } else if (entry != nullptr && line == ".br") {
            entry->emplace_back();
        } else if (entry != nullptr && !line.starts_with(".")) {
            std::string& paragraph = entry->back();
            paragraph += (paragraph.empty() ? "" : " ") + unescaped(line);
        } else {
            entry = nullptr;
        }
        previous = line;
    }
    return entries;
}

TEST(Explanations, TheManualPageSaysTheSame) {
    std::map<std::string, std::vector<std::string>> table;
    for (const Explanation& e : explanations()) {
        std::vector<std::string>& rows = table[e.message];
        EXPECT_EQ(rows.empty(), e.token == nullptr) << e.message << ": the general row comes first, once";
        rows.push_back(e.token == nullptr ? e.text : std::string("At \"") + e.token + "\": " + e.text);
    }
    EXPECT_EQ(pageEntries(), table);
}

TEST(Explanations, TheScannersCausesAreThePagesToo) {
    std::map<std::string, std::vector<std::string>> causes;
    for (const ScannerCause& c : scannerCauses()) causes[c.what].push_back(c.text);
    EXPECT_EQ(causes.size(), scannerCauses().size());
    EXPECT_EQ(pageEntries(".SS What the scanner cannot read"), causes);
}

// A diagnostic finds its row by its message (and the token), whatever line or identifier it
// names, and is printed as the program prints it.
TEST(Explanations, FoundByTheMessageAndPrintedWhole) {
    const struct {
        Diagnostic diagnostic;
        const char* said;  // as printed
        const char* token;
        const char* row;  // its message and token, or null for none
        const char* rowToken;
    } cases[] = {
        {{"ocekavam end", 4, nullptr}, "ocekavam end (radek 4)", "b", "ocekavam end", nullptr},
        {{"ocekavam end", 3, nullptr}, "ocekavam end (radek 3)", "ELSE", "ocekavam end", "else"},  // as written
        {{"ocekavam .", 7, nullptr}, "ocekavam . (radek 7)", "", "ocekavam .", nullptr},
        {{"ocekavam .", -32768, nullptr}, "ocekavam . (radek -32768)", "", "ocekavam .", nullptr},  // wrapped
        {{"neni deklarovan", 0, "writln"},
         "identifikator writln: neni deklarovan",
         "writln",
         "neni deklarovan",
         nullptr},
        {{"Zadej jako parametr nazev souboru. (implicitne test.pas)", 0, nullptr},
         "Zadej jako parametr nazev souboru. (implicitne test.pas)",
         "",
         "Zadej jako parametr nazev souboru. (implicitne test.pas)",
         nullptr},
        {{"deleni nulou", 0, nullptr}, "deleni nulou", "", "deleni nulou", nullptr},
        {{"chyba v syntaxy", 2, nullptr}, "chyba v syntaxy (radek 2)", "-", "chyba v syntaxy", "-"},
        {{"ocekavam nic", 2, nullptr}, "ocekavam nic (radek 2)", "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(printed(c.diagnostic), c.said);
        const char* expected = nullptr;
        for (const Explanation& e : explanations())
            if (c.row != nullptr && std::string(e.message) == c.row &&
                (e.token == nullptr ? c.rowToken == nullptr
                                    : c.rowToken != nullptr && std::string(e.token) == c.rowToken))
                expected = e.text;
        EXPECT_EQ(explanationOf(c.diagnostic.message, c.token), expected);
    }
}

// The names of the statement kinds and the decisions are those of the events
// (docs/events.md); the tables follow their enums (static_asserts in base/recorder.h).
TEST(Recorder, NamesOfTheEvents) {
    const std::string events = readFile(PELUNK_SOURCE_DIR "/docs/events.md");
    for (const char* name : statementNames)
        EXPECT_NE(events.find(std::string("`") + name + "`"), std::string::npos) << name;
    for (const char* name : decisionNames)
        EXPECT_NE(events.find(std::string("| `") + name + "` |"), std::string::npos) << name;
    EXPECT_STREQ(nameOf(StatementKind::Assign), "assign");
    EXPECT_STREQ(nameOf(Decision::LineWrap), "line-wrap");
}

}  // namespace
