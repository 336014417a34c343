// The symbol table: addresses in declaration order, the newest-first list, lookups and the
// two diagnostics. The table is global and never emptied, so every test declares names of
// its own (or declares inside a death test, whose child throws its table away).
#include "symbols/symbols.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

TEST(SymbolTable, FreshTableHandsOutAddressesFromZero) {
    // Re-executed in a new process, so the table is empty whatever ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        [] {
            deklProm("a");
            deklProm("b");
            const PrvekTab* b = TabSym;
            const PrvekTab* a = hledejId("a");
            const bool ok = a != nullptr && b == hledejId("b") && a->hodn == 0 && b->hodn == 1 && b->dalsi == a &&
                            a->dalsi == nullptr && a->druh == Nedef && b->druh == Nedef && tmpTab == nullptr;
            std::exit(ok ? 0 : 2);
        }(),
        ::testing::ExitedWithCode(0), "");
}

TEST(SymbolTable, AddressesFollowDeclarationOrder) {
    const std::string stem = uniqueName("order");
    const auto name = [&](int i) { return stem + "_" + std::to_string(i); };
    deklProm(name(0).c_str());
    const PlatInt first = adrProm(name(0).c_str());
    // Far beyond the 100 cells of the memory: the table itself sets no limit.
    for (int i = 1; i <= 120; ++i) deklProm(name(i).c_str());
    EXPECT_EQ(adrProm(name(1).c_str()), first + 1);
    EXPECT_EQ(adrProm(name(100).c_str()), first + 100);
    EXPECT_EQ(TabSym, hledejId(name(120).c_str()));
    EXPECT_EQ(TabSym->hodn, first + 120);

    // Newest first: read from the head, each entry is the one declared just before.
    const PrvekTab* e = TabSym;
    for (int i = 120; i >= 1; --i, e = e->dalsi) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ident, name(i));
        EXPECT_EQ(e->hodn, first + i);
    }
    EXPECT_EQ(e, hledejId(name(0).c_str()));
}

TEST(SymbolTable, LookUpComparesWholeTextsExactly) {
    const std::string base = uniqueName("long") + std::string(600, 'w');
    deklProm((base + "a").c_str());
    deklProm((base + "b").c_str());
    const PrvekTab* a = hledejId((base + "a").c_str());
    const PrvekTab* b = hledejId((base + "b").c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->ident, base + "a");
    EXPECT_EQ(b->hodn, a->hodn + 1);
    EXPECT_EQ(hledejId(base.c_str()), nullptr);
    EXPECT_EQ(hledejId((base + "ab").c_str()), nullptr);
    std::string upper = base + "a";
    upper[0] = 'L';
    EXPECT_EQ(hledejId(upper.c_str()), nullptr);  // the scanner lower-cases, the table does not
}

TEST(SymbolTable, EntriesOwnTheirTexts) {
    const std::string name = uniqueName("owned");
    std::string buffer = name;  // stands for LexAIdent, overwritten by the next token
    deklProm(buffer.c_str());
    buffer[0] = 'x';
    ASSERT_NE(hledejId(name.c_str()), nullptr);
    EXPECT_EQ(hledejId(buffer.c_str()), nullptr);
}

TEST(SymbolTable, IdPromGivesKindAndAddress) {
    const std::string name = uniqueName("kind");
    deklProm(name.c_str());
    PrvekTab* entry = TabSym;
    entry->druh = Real;  // as the typing of a declaration group does
    PlatInt adr = -7;
    EXPECT_EQ(idProm(name.c_str(), &adr), Real);
    EXPECT_EQ(adr, entry->hodn);
    EXPECT_EQ(idProm(name.c_str(), nullptr), Real);

    entry->druh = Int;
    EXPECT_EQ(idProm(name.c_str(), nullptr), Int);

    adr = -7;
    EXPECT_EQ(idProm("kind_nowhere", &adr), Nedef);
    EXPECT_EQ(adr, -7);
    EXPECT_EQ(idProm("kind_nowhere", nullptr), Nedef);
}

TEST(SymbolTableDeathTest, SecondDeclaration) {
    EXPECT_DIAGNOSTIC((deklProm("x"), deklProm("x")), "^identifikator x: druha deklarace\n\n$");
    EXPECT_DIAGNOSTIC((deklProm("x"), deklProm("y"), deklProm("x")), "^identifikator x: druha deklarace\n\n$");
}

TEST(SymbolTableDeathTest, UndeclaredAddress) {
    EXPECT_DIAGNOSTIC(adrProm("nowhere"), "^identifikator nowhere: neni deklarovan\n\n$");
}
