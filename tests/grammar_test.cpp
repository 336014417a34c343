// The grammar table, and the two texts that repeat it: the comment above each rule's
// function in translator/, and docs/grammar.md.
#include "translator/grammar.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.h"

namespace {

// Renders each row of the grammar() table anew and compares the result with the places that repeat
// it. One test takes the lines directly above each matching function in three translator sources
// and compares their start with what comment() builds. The other searches the document for the
// text section() builds, row after row. Both also look the other way, so a Rule without a row or a
// surplus heading in the document fails as well.
const std::string root = PELUNK_SOURCE_DIR;

// The lines of text.
std::vector<std::string> linesOf(const std::string& text) {
    // A newline at the end of the text adds no empty last line, and empty text gives no lines, so
    // a row without code adds nothing in comment() or section().
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The row as the comment above the rule's function begins: the name with its gloss and the
// production (broken before a " | " where it would pass 120 columns), then the code.
std::vector<std::string> comment(const GrammarRule& g) {
    std::vector<std::string> lines;
    const std::string head = std::string("// ") + g.name + " (" + g.gloss + ") -> ";
    std::string line = head + g.production;
    while (line.size() > 120) {
        const std::size_t cut = line.rfind(" | ", 120 - 3);  // the whole " | " within the 120
        lines.push_back(line.substr(0, cut));
        // The bar lands under the first character of the production: with a head of 20 characters,
        // "//", 17 spaces and the blank before the bar fill columns 0 to 19.
        line = "//" + std::string(head.size() - 3, ' ') + line.substr(cut);
    }
    lines.push_back(line);
    for (const std::string& code : linesOf(g.code)) lines.push_back("//   " + code);
    return lines;
}

// The row as docs/grammar.md shows it.
std::string section(const GrammarRule& g) {
    std::string text = std::string("### `") + g.name + "`: " + g.gloss + "\n\n    " + g.name + " -> " + g.production +
                       "\n\nEmits:\n\n";
    for (const std::string& code : linesOf(g.code)) text += "    " + code + "\n";
    return text;
}

TEST(Grammar, EachRulesCommentBeginsWithItsRow) {
    std::set<std::string> rows;
    for (const GrammarRule& g : grammar()) rows.insert(g.name);
    std::set<std::string> defined;
    const std::regex definition("^(void|Operator|PlatInt) ([A-Za-z]+)\\(.*\\{$");
    const std::regex rule("Rule rule\\(\"([A-Za-z]+)\"\\)");
    for (const char* file : {"declarations.cpp", "statements.cpp", "expressions.cpp"}) {
        const std::vector<std::string> lines = linesOf(readFile(root + "/translator/" + file));
        std::string function;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            if (std::regex_match(lines[i], m, definition)) {
                // Set even for a helper, so that a Rule found in its body is compared with the
                // helper's name and not with that of the rule before it.
                function = m[2];
                if (rows.count(function) == 0) continue;  // a helper, not a rule
                defined.insert(function);
                std::size_t first = i;
                while (first > 0 && lines[first - 1].starts_with("//")) --first;
                // The search cannot end without a match, because function was found in rows, which
                // holds the names of this same table.
                const GrammarRule& g = *std::find_if(grammar().begin(), grammar().end(),
                                                     [&](const GrammarRule& r) { return function == r.name; });
                const std::vector<std::string> want = comment(g);
                const std::vector<std::string> got(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                                   lines.begin() + static_cast<std::ptrdiff_t>(i));
                // The size is tested first because std::equal reads as many lines from got as want
                // has. Further comment lines below the row are allowed.
                EXPECT_TRUE(got.size() >= want.size() && std::equal(want.begin(), want.end(), got.begin()))
                    << file << ": the comment above " << function << " should begin with\n"
                    << [&] {
                           std::string s;
                           for (const std::string& w : want) s += w + "\n";
                           return s;
                       }();
            } else if (std::regex_search(lines[i], m, rule)) {
                EXPECT_EQ(m[1], function) << "a Rule names its own function";
                EXPECT_EQ(rows.count(m[1]), 1U) << m[1] << " has no row";
            }
        }
    }
    // Only names with a row enter defined, so a difference here means a row whose function was not
    // found in the three files.
    EXPECT_EQ(defined, rows) << "every row is a rule of the translator";
}

TEST(Grammar, TheDocumentShowsEveryRowInOrder) {
    const std::string doc = readFile(root + "/docs/grammar.md");
    std::size_t at = 0;
    std::size_t rows = 0;
    for (const GrammarRule& g : grammar()) {
        const std::size_t found = doc.find(section(g), at);
        ASSERT_NE(found, std::string::npos) << "docs/grammar.md should show, after the row before:\n" << section(g);
        // Searching on from behind the start of this section is what enforces the order: a row
        // shown earlier in the document is no longer found.
        at = found + 1;
        ++rows;
    }
    std::size_t headings = 0;
    for (const std::string& line : linesOf(doc))
        if (line.starts_with("### ")) ++headings;
    EXPECT_EQ(headings, rows) << "a rule in docs/grammar.md that the table lacks";
}

}  // namespace
