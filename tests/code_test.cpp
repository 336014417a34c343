// The code store: emission, back-patching, its limit and the listing. The store is global;
// every test starts it over by setting ic to 0.
#include "code/code.h"

#include <gtest/gtest.h>

#include <string>

#include "symbols/symbols.h"
#include "tests/test_support.h"

// Each emission returns the index of the slot it filled, and ic stands one past it, so three
// emissions return 0, 1, 2 and leave ic at 3.
TEST(CodeStore, EmissionsTakeConsecutiveSlots) {
    ic = 0;
    EXPECT_EQ(GenerF(TCF, 2.5f), 0);
    EXPECT_EQ(Gener(TC, -5), 1);
    EXPECT_EQ(Gener(BOP, Times), 2);
    EXPECT_EQ(ic, 3);
    // Reading the counter through GetIC must not advance it, which is why ic is checked again
    // afterwards.
    EXPECT_EQ(GetIC(), 3);
    EXPECT_EQ(ic, 3);

    EXPECT_EQ(p[0].typ, TCF);
    EXPECT_EQ(p[0].opd.hodn.real, 2.5f);
    EXPECT_EQ(p[0].opd.typ, 1);
    EXPECT_EQ(p[1].typ, TC);
    EXPECT_EQ(p[1].opd.hodn.cele, -5);
    EXPECT_EQ(p[1].opd.typ, 0);
    EXPECT_EQ(p[2].typ, BOP);
    EXPECT_EQ(p[2].opd.hodn.cele, Times);

    // Writing over a slot that held a real operand makes it an integer one again.
    ic = 0;
    // Slot 0 still has operand kind 1 from the TCF above; Gener has to set the kind back to 0 as
    // well as store the 4, or the integer would be taken for a real.
    EXPECT_EQ(Gener(TA, 4), 0);
    EXPECT_EQ(p[0].typ, TA);
    EXPECT_EQ(p[0].opd.hodn.cele, 4);
    EXPECT_EQ(p[0].opd.typ, 0);
}

TEST(CodeStore, PutICPatchesTheOperandOnly) {
    ic = 0;
    for (int i = 0; i < 3; ++i) Gener(TA, 0);
    const PlatInt jump = Gener(IFJ, 0);
    const PlatInt loop = Gener(JU, 0);
    while (ic < 17) Gener(DEL, 0);
    // The three TA fill slots 0 to 2, the jumps take 3 and 4, and the DELs run up to slot 16.
    // Patching slot 3 therefore stores 17, the slot the next emission would take; opcode and
    // operand kind stay as they were.
    PutIC(jump);
    EXPECT_EQ(jump, 3);
    EXPECT_EQ(p[3].typ, IFJ);
    EXPECT_EQ(p[3].opd.hodn.cele, 17);
    EXPECT_EQ(p[3].opd.typ, 0);
    EXPECT_EQ(p[loop].opd.hodn.cele, 0);  // only the slot named
    EXPECT_EQ(ic, 17);
}

TEST(CodeStore, HoldsAtMost499Instructions) {
    ic = 0;
    // Slots 0 to 497 are filled here, so the STOP takes 498, the last usable slot, and ic reaches
    // 499.
    for (PlatInt i = 0; i < 498; ++i) Gener(TA, i);
    EXPECT_EQ(Gener(STOP, 0), 498);
    EXPECT_EQ(ic, 499);
    EXPECT_DIAGNOSTIC(Gener(STOP, 0), "^Prilis dlouhy program\n$");
    EXPECT_DIAGNOSTIC(GenerF(TCF, 1.0f), "^Prilis dlouhy program\n$");
    EXPECT_EQ(ic, 499);
}

TEST(CodeStore, GenTRLoadsADeclaredVariable) {
    // The symbol table outlives a single test and deklProm ends with a diagnostic on a second
    // declaration, so the name must be new. The address is read back with adrProm because it
    // depends on how many variables were declared before.
    const std::string name = uniqueName("code_var");
    deklProm(name.c_str());
    const PlatInt adr = adrProm(name.c_str());
    ic = 0;
    // Occupies slot 0, so that the address and the DR that follows it are seen to be appended at 1
    // and 2.
    Gener(TC, 1);
    GenTR(name.c_str());
    EXPECT_EQ(ic, 3);
    EXPECT_EQ(p[1].typ, TA);
    EXPECT_EQ(p[1].opd.hodn.cele, adr);
    EXPECT_EQ(p[2].typ, DR);
    EXPECT_EQ(p[2].opd.hodn.cele, 0);
}

TEST(CodeStoreDeathTest, GenTROfAnUndeclaredName) {
    ic = 0;
    // Two line ends are expected because Chyba prints an empty line after its message.
    EXPECT_DIAGNOSTIC(GenTR("code_nowhere"), "^identifikator code_nowhere: neni deklarovan\n\n$");
    // With the store full, the name is looked up before anything is appended.
    ic = 499;
    EXPECT_DIAGNOSTIC(GenTR("code_nowhere"), "^identifikator code_nowhere: neni deklarovan\n\n$");
}

TEST(Print, ListsEveryOpcode) {
    ic = 0;
    Gener(WRT, 0);
    Gener(STOP, 0);
    EXPECT_EQ(stdoutOf(Print), "\nVypis programu\n  0: WRT 0\n  1: STOP\n\n");

    ic = 0;
    Gener(TA, 3);
    Gener(TC, -12);
    Gener(BOP, LessOrEq);
    Gener(UNM, 0);
    Gener(DR, 0);
    Gener(ST, 0);
    Gener(IFJ, 17);
    Gener(JU, 2);
    Gener(WRT, 1);
    Gener(RD, 1);
    Gener(CP, 0);
    Gener(DEL, 0);
    GenerF(TCF, 2.5f);
    Gener(BOP, Plus);
    Gener(BOP, GreaterOrEq);
    GenerF(TCF, -0.125f);
    Gener(STOP, 0);
    EXPECT_EQ(stdoutOf(Print),
              "\nVypis programu\n"
              "  0: TA  3\n"
              "  1: TC  -12\n"
              "  2: BOP 8 (LessOrEq)\n"
              "  3: UNM\n"
              "  4: DR\n"
              "  5: ST\n"
              "  6: IFJ 17\n"
              "  7: JU  2\n"
              "  8: WRT 1\n"
              "  9: RD  1\n"
              " 10: CP\n"
              " 11: DEL\n"
              " 12: TCF 2.500000\n"
              " 13: BOP 0 (Plus)\n"
              " 14: BOP 9 (GreaterOrEq)\n"
              " 15: TCF -0.125000\n"
              " 16: STOP\n\n");
    EXPECT_EQ(ic, 17);
}

TEST(Print, UnknownOperator) {
    ic = 0;
    // GreaterOrEq is 9, so 10 and -1 lie just outside the named operators on either side; the
    // number is still listed, with ? as its name.
    Gener(BOP, GreaterOrEq + 1);
    Gener(BOP, -1);
    Gener(STOP, 0);
    EXPECT_EQ(stdoutOf(Print), "\nVypis programu\n  0: BOP 10 (?)\n  1: BOP -1 (?)\n  2: STOP\n\n");
}

TEST(Print, EndsAtTheFirstStop) {
    ic = 0;
    for (PlatInt i = 0; i < 120; ++i) Gener(TC, i);
    Gener(STOP, 0);
    Gener(TC, 999);
    Gener(STOP, 0);
    const std::string listing = stdoutOf(Print);
    EXPECT_TRUE(listing.ends_with("\n119: TC  119\n120: STOP\n\n")) << listing;
    // Indexes are padded to three columns, so the step from 99 to 100 keeps the listing aligned.
    EXPECT_NE(listing.find("\n 99: TC  99\n100: TC  100\n"), std::string::npos);
}

TEST(Print, StopsAtTheLastInstructionWithoutStop) {
    // Slots beyond ic still hold a STOP and a constant from an earlier store.
    ic = 0;
    Gener(TC, 1);
    Gener(TC, 2);
    Gener(TC, 3);
    Gener(STOP, 0);
    // Moving ic back leaves TC 3 in slot 2 and STOP in slot 3, which Print must not reach although
    // it has met no STOP before them.
    ic = 2;
    const std::string listing = stdoutOf(Print);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(listing.rfind("\nVypis programu\n  0: TC  1\n  1: TC  2\n", 0), 0u);
    EXPECT_EQ(listing.find("  2:"), std::string::npos);
    EXPECT_EQ(listing.find("STOP"), std::string::npos);
}
