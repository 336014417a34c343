// The grammar, one row per rule: its name, an English gloss of the (mostly Czech) name, its
// production and the code it emits. The comment above each rule's function repeats its
// row, docs/grammar.md shows every row, and the events give the rows to the page, whose rule
// stack shows them; a test keeps the comments and the document equal to the table.
#pragma once
#include <span>

struct GrammarRule {
    const char* name;        // the rule's function, as the recorder's enter and leave name it
    const char* gloss;       // "the rest of a term"
    const char* production;  // the right-hand side: { ("*" | "/") Faktor }
    const char* code;        // what it emits, one or more lines apart by "\n"
};

// The rules in the order the translator's files define them: declarations and the program,
// statements, expressions.
std::span<const GrammarRule> grammar();
