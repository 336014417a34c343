// The interpreter, on hand-built code stores: typed arithmetic through single precision,
// loads and stores with their type rules, jumps, output, input, the run-time diagnostics and
// code the translator never emits. The store and the memory are global; every test starts
// them over.
#include "vm/vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/image.h"
#include "tests/test_support.h"

namespace {

// Every case runs through the plain reference loop, through Run with the fast path (the
// pre-decoded form wherever it applies) and through Run with native code (where it is built
// and compiles the store).
void runFast() {
    RunEngine = Engine::Fast;
    Run();
    RunEngine = Engine::Automatic;
}

void runNative() {
    RunEngine = Engine::Native;
    Run();
    RunEngine = Engine::Automatic;
}

void (*theRun)() = runFast;

// Which loop Run takes for a store: the pre-decoded form, or the plain loop after all,
// because the decoder refuses the store (a flag, an operand or a stack the translator never
// leaves). Each store says which; through Run it is checked, so a store meant for the fast
// path cannot quietly run in the plain loop.
enum Path { Decoded, Refused };

void expectPath(Path path) {
    if (theRun == &RunPlain) return;
    EXPECT_EQ(FastDecodes(), path == Decoded) << "the decoder's verdict on the store";
}

class Interpreter : public testing::TestWithParam<void (*)()> {
protected:
    void SetUp() override { theRun = GetParam(); }
};
class InterpreterDeathTest : public Interpreter {};

std::string pathName(const testing::TestParamInfo<void (*)()>& param) {
    return param.param == &RunPlain ? "Plain" : param.param == &runFast ? "Fast" : "Native";
}

constexpr PlatInt MinInt = std::numeric_limits<PlatInt>::min();
constexpr PlatInt MaxInt = std::numeric_limits<PlatInt>::max();

// An empty store and a memory of integer cells holding 0.
void freshMachine() {
    ic = 0;
    for (cislo& c : m) c = cislo{};
}

void realVariable(PlatInt adr, float value = 0.0f) {
    m[adr].typ = 1;
    m[adr].hodn.real = value;
}

// An operand pushed by TC (an integer) or TCF (a real).
struct Value {
    bool isReal;
    PlatInt i;
    float r;
};
Value I(PlatInt i) { return {false, i, 0.0f}; }
Value R(float r) { return {true, 0, r}; }

void emitPush(const Value& x) {
    if (x.isReal) GenerF(TCF, x.r);
    else Gener(TC, x.i);
}

void emitPrint(PlatInt adr) {
    Gener(TA, adr);
    Gener(DR, 0);
    Gener(WRT, 1);
}

// Runs the store (which must end in STOP) on the path it names and gives what it printed.
std::string run(Path path) {
    expectPath(path);
    return stdoutOf(theRun);
}

struct BinaryCase {
    Value left;
    Value right;
    Operator op;
    const char* printed;
    Path path;
};

void expectBinary(const std::vector<BinaryCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << oopp[c.op] << " -> " << c.printed);
        freshMachine();
        emitPush(c.left);
        emitPush(c.right);
        Gener(BOP, static_cast<PlatInt>(c.op));
        Gener(WRT, 1);
        Gener(STOP, 0);
        EXPECT_EQ(run(c.path), c.printed);
        EXPECT_EQ(v, -1);
    }
}

}  // namespace

TEST_P(Interpreter, Arithmetic) {
    expectBinary({
        {I(2), I(3), Plus, "5", Decoded},
        {I(3), I(10), Minus, "-7", Decoded},  // the right operand is the one pushed last
        {I(2), I(3), Times, "6", Decoded},
        {I(-4), I(3), Times, "-12", Decoded},
        {I(2), R(3.0f), Times, "6.000000", Decoded},
        {R(2.5f), I(1), Plus, "3.500000", Decoded},
        {I(1), R(0.25f), Minus, "0.750000", Decoded},
        {R(1.5f), R(-2.0f), Times, "-3.000000", Decoded},
        {I(7), I(2), Divide, "3.500000", Decoded},
        {I(4), I(2), Divide, "2.000000", Decoded},  // a quotient is always real
        {I(1), I(4), Divide, "0.250000", Decoded},
        {I(-7), R(2.0f), Divide, "-3.500000", Decoded},
        {R(0.1f), R(0.1f), Plus, "0.200000", Decoded},
    });
}

TEST_P(Interpreter, Comparisons) {
    expectBinary({
        {I(1), R(1.0f), Eq, "1", Decoded},
        {I(1), R(1.0f), NotEq, "0", Decoded},
        {I(1), I(2), Eq, "0", Decoded},
        {I(1), I(2), NotEq, "1", Decoded},
        {I(2), I(3), Less, "1", Decoded},
        {I(3), I(2), Less, "0", Decoded},
        {I(2), I(2), Less, "0", Decoded},
        {I(3), I(2), Greater, "1", Decoded},
        {I(2), I(3), Greater, "0", Decoded},
        {I(2), I(2), LessOrEq, "1", Decoded},
        {I(3), I(2), LessOrEq, "0", Decoded},
        {I(2), I(2), GreaterOrEq, "1", Decoded},
        {I(2), I(3), GreaterOrEq, "0", Decoded},
        {R(2.5f), I(2), Greater, "1", Decoded},
        {R(-0.0f), I(0), Eq, "1", Decoded},
        {R(1.0f), R(1.00000012f), Eq, "0", Decoded},  // exact, no tolerance
        {I(-3), R(-2.5f), Less, "1", Decoded},
    });
}

TEST_P(Interpreter, IntegersPassThroughSinglePrecision) {
#if PELUNK_INT_BITS == 16
    expectBinary({
        {I(32767), I(1), Plus, "-32768", Decoded},
        {I(-32768), I(1), Minus, "32767", Decoded},
        {I(300), I(300), Times, "24464", Decoded},
        {I(200), I(200), Times, "-25536", Decoded},
        {I(32767), I(32767), Times, "0", Decoded},  // rounds to 1073676288, whose low 16 bits are 0
        {I(-32768), I(-1), Times, "-32768", Decoded},
        {I(-32768), I(-32768), Times, "0", Decoded},
        {I(32767), I(-32768), Less, "0", Decoded},
    });
#else
    expectBinary({
        {I(16777216), I(1), Plus, "16777216", Decoded},
        {I(16777217), I(0), Plus, "16777216", Decoded},
        {I(16777219), I(0), Plus, "16777220", Decoded},  // ties to even
        {I(-16777217), I(0), Minus, "-16777216", Decoded},
        {I(16777216), I(16777217), Eq, "1", Decoded},
        {I(16777216), I(16777217), Less, "0", Decoded},
    });
#endif
}

TEST_P(Interpreter, Negation) {
    const struct {
        Value top;
        std::string printed;
    } cases[] = {
        {I(5), "-5"},
        {I(-5), "5"},
        {I(0), "0"},
        {R(2.5f), "-2.500000"},
        {R(0.0f), "-0.000000"},
        {I(MaxInt), std::to_string(-static_cast<long long>(MaxInt))},
        {I(MinInt), std::to_string(MinInt)},  // two's complement: stays the least integer
    };
    // A pushed constant the decoder negates itself; a loaded variable the run negates.
    for (const bool loaded : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.printed + (loaded ? " loaded" : " pushed"));
            freshMachine();
            if (loaded) {
                if (c.top.isReal) realVariable(0, c.top.r);
                else m[0].hodn.cele = c.top.i;
                Gener(TA, 0);
                Gener(DR, 0);
            } else {
                emitPush(c.top);
            }
            Gener(UNM, 0);
            Gener(WRT, 1);
            Gener(STOP, 0);
            EXPECT_EQ(run(Decoded), c.printed);
        }
    }
}

TEST_P(Interpreter, MovesIntegersExactly) {
    // TC, CP, DR and WRT never round, whatever the width.
    freshMachine();
    m[5].hodn.cele = MaxInt;
    Gener(TC, MaxInt);
    Gener(CP, 0);
    Gener(WRT, 1);
    Gener(WRT, 0);
    Gener(WRT, 1);
    Gener(WRT, 0);
    emitPrint(5);
    Gener(STOP, 0);
    const std::string max = std::to_string(MaxInt);
    EXPECT_EQ(run(Decoded), max + "\n" + max + "\n" + max);
#if PELUNK_INT_BITS == 32
    freshMachine();
    Gener(TC, 16777217);
    Gener(WRT, 1);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "16777217");
#endif
}

TEST_P(Interpreter, StackInstructions) {
    freshMachine();
    GenerF(TCF, 2.5f);
    Gener(CP, 0);  // copies the type flag with the value
    Gener(BOP, Plus);
    Gener(WRT, 1);
    Gener(WRT, 0);
    Gener(TC, 1);
    Gener(TC, 2);
    Gener(DEL, 0);
    Gener(WRT, 1);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "5.000000\n1");
    EXPECT_EQ(v, -1);

    // The operand's own type flag is not consulted: the opcode says what it holds. The
    // translator never sets another flag, and the decoder refuses one.
    freshMachine();
    Gener(TC, 5);
    p[ic - 1].opd.typ = 1;
    Gener(WRT, 1);
    Gener(WRT, 0);
    GenerF(TCF, 0.5f);
    p[ic - 1].opd.typ = 0;
    Gener(WRT, 1);
    Gener(STOP, 0);
    EXPECT_EQ(run(Refused), "5\n0.500000");
    EXPECT_EQ(v, -1);
}

// A store as the translator emits it (TA a, value, ST) and a load (TA a, DR). An integer
// cell takes an integer, a real cell any number, as a real. Any flag but 0 makes a real
// cell; the decoder knows 0 and 1 only and leaves the others to the plain loop.
TEST_P(Interpreter, LoadAndStore) {
    const struct {
        PlatInt flag;  // of cell 4
        Value stored;
        const char* printed;
        Path path;
    } cases[] = {
        {0, I(7), "7", Decoded},
        {1, I(3), "3.000000", Decoded},  // an integer into a real cell becomes a
                                         // real
        {1, R(2.5f), "2.500000", Decoded},
        {2, R(2.5f), "2.500000", Refused},
        {2, I(3), "3.000000", Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << " -> " << c.printed);
        freshMachine();
        m[4].typ = c.flag;
        Gener(TA, 4);
        emitPush(c.stored);
        Gener(ST, 0);
        emitPrint(4);
        Gener(STOP, 0);
        EXPECT_EQ(run(c.path), c.printed);
        EXPECT_EQ(v, -1);
        EXPECT_EQ(m[4].typ, c.flag);  // the store keeps the cell's flag
    }

    // Cells never stored hold 0 of their type.
    freshMachine();
    realVariable(1);
    emitPrint(0);
    Gener(WRT, 0);
    emitPrint(1);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "0\n0.000000");

    // A load gives the stack cell the flag 1 or 0, not the memory's flag; the run ends with
    // both values on the stack.
    for (const auto& [flag, path] : {std::pair{PlatInt{1}, Decoded}, std::pair{PlatInt{2}, Refused}}) {
        SCOPED_TRACE(flag);
        freshMachine();
        m[0].hodn.cele = 7;
        realVariable(2, 2.5f);
        m[2].typ = flag;
        Gener(TA, 2);
        Gener(DR, 0);
        Gener(TA, 0);
        Gener(DR, 0);
        Gener(STOP, 0);
        EXPECT_EQ(run(path), "");
        ASSERT_EQ(v, 1);
        EXPECT_EQ(z[0].typ, 1);
        EXPECT_EQ(z[0].hodn.real, 2.5f);
        EXPECT_EQ(z[1].typ, 0);
        EXPECT_EQ(z[1].hodn.cele, 7);
    }
}

#if PELUNK_INT_BITS == 32
TEST_P(Interpreter, StoreRoundsLargeIntegers) {
    freshMachine();
    realVariable(1);
    Gener(TA, 0);
    Gener(TC, 16777219);
    Gener(ST, 0);
    Gener(TA, 1);
    Gener(TC, 16777217);
    Gener(ST, 0);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "");
    EXPECT_EQ(m[0].hodn.cele, 16777220);
    EXPECT_EQ(m[1].hodn.real, 16777216.0f);
}
#endif

TEST_P(Interpreter, Jumps) {
    freshMachine();
    Gener(TC, 0);
    const PlatInt skip = Gener(IFJ, 0);  // taken
    Gener(TC, 111);
    Gener(WRT, 1);
    PutIC(skip);
    Gener(TC, 2);
    const PlatInt stay = Gener(IFJ, 0);  // any value but 0 goes on
    Gener(TC, 222);
    Gener(WRT, 1);
    PutIC(stay);
    const PlatInt over = Gener(JU, 0);
    Gener(TC, 333);
    Gener(WRT, 1);
    PutIC(over);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "222");
    EXPECT_EQ(v, -1);
}

TEST_P(Interpreter, CountingLoop) {
    // i := 3; while i > 0 do begin write(i); i := i - 1 end
    freshMachine();
    Gener(TA, 0);
    Gener(TC, 3);
    Gener(ST, 0);
    const PlatInt head = GetIC();
    Gener(TA, 0);
    Gener(DR, 0);
    Gener(TC, 0);
    Gener(BOP, Greater);
    const PlatInt done = Gener(IFJ, 0);
    emitPrint(0);
    Gener(TA, 0);
    Gener(TA, 0);
    Gener(DR, 0);
    Gener(TC, 1);
    Gener(BOP, Minus);
    Gener(ST, 0);
    Gener(JU, head);
    PutIC(done);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "321");
    EXPECT_EQ(m[0].hodn.cele, 0);
    EXPECT_EQ(v, -1);
}

TEST_P(Interpreter, WritesItemsWithoutSeparators) {
    freshMachine();
    string[0] = "Ahoj {x} ";
    string[3] = "!";
    Gener(TA, 0);
    Gener(WRT, 2);
    Gener(TC, -7);
    Gener(WRT, 1);
    GenerF(TCF, 2.5f);
    Gener(WRT, 1);
    Gener(WRT, 0);
    Gener(TA, 3);
    Gener(WRT, 2);
    Gener(WRT, 0);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "Ahoj {x} -72.500000\n!\n");
    EXPECT_EQ(v, -1);
}

TEST_P(Interpreter, StartsAtZeroWithAnEmptyStack) {
    freshMachine();
    for (int i = 0; i < 10; ++i) Gener(TC, 4);
    Gener(WRT, 1);
    Gener(STOP, 0);
    ic = 7;
    v = 95;  // left over would overflow the stack
    EXPECT_EQ(run(Decoded), "4");
}

TEST_P(Interpreter, FullStackBelowTheLimit) {
    freshMachine();
    for (int i = 0; i < 99; ++i) Gener(TC, 1);
    for (int i = 0; i < 98; ++i) Gener(BOP, Plus);
    Gener(WRT, 1);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "99");
}

TEST_P(Interpreter, RealOverflowGoesOn) {
    freshMachine();
    GenerF(TCF, 1e30f);
    GenerF(TCF, 1e30f);
    Gener(BOP, Times);
    Gener(WRT, 1);
    GenerF(TCF, -1e30f);
    GenerF(TCF, 1e30f);
    Gener(BOP, Times);
    Gener(WRT, 1);
    Gener(TC, 1);
    Gener(WRT, 1);
    Gener(STOP, 0);
    EXPECT_EQ(run(Decoded), "inf-inf1");
}

// Operands that are no NaN can make one: that is the processor's own NaN, whose sign x86
// sets. Of two NaNs the left one comes out, and a NaN compares unequal to everything.
TEST_P(Interpreter, NotANumber) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expectBinary({
        {R(inf), R(inf), Minus, "-nan", Decoded},
        {R(-inf), R(inf), Plus, "-nan", Decoded},
        {R(inf), I(0), Times, "-nan", Decoded},
        {I(0), R(-inf), Times, "-nan", Decoded},
        {R(inf), R(-inf), Divide, "-nan", Decoded},
        {R(nan), R(-nan), Plus, "nan", Decoded},
        {R(-nan), R(nan), Times, "-nan", Decoded},
        {R(nan), R(nan), Eq, "0", Decoded},
        {R(nan), I(1), Less, "0", Decoded},
        {I(1), R(nan), GreaterOrEq, "0", Decoded},
    });
}

TEST_P(Interpreter, Reads) {
    const struct {
        const char* input;
        PlatInt flag;  // of c's cell
        const char* printed;
        Path path;
    } cases[] = {
        // Reads integer a, integer b and real c, starting at 5, 77 and 1.5, then prints them.
        {"12abc", 1, "12 77 1.500000", Decoded},  // abc stops both later reads and stays unread
        {"2.5", 1, "2 77 0.500000", Decoded},     // the integer read leaves .5
        {"", 1, "5 77 1.500000", Decoded},        // end of input: nothing changes
        {"  \n-7\n\n\t+8 3.25e1 ", 1, "-7 8 32.500000", Decoded},
        {"1 2 3", 2, "1 2 3.000000", Refused},  // any flag but 0 reads a real, and stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        feedStdin(c.input);
        freshMachine();
        m[0].hodn.cele = 5;
        m[1].hodn.cele = 77;
        realVariable(2, 1.5f);
        m[2].typ = c.flag;
        string[0] = " ";
        for (PlatInt a = 0; a < 3; ++a) {
            Gener(TA, a);
            Gener(RD, a == 2 ? 1 : 0);
        }
        for (PlatInt a = 0; a < 3; ++a) {
            if (a > 0) {
                Gener(TA, 0);
                Gener(WRT, 2);
            }
            emitPrint(a);
        }
        Gener(STOP, 0);
        EXPECT_EQ(run(c.path), c.printed);
        EXPECT_EQ(m[0].typ, 0);
        EXPECT_EQ(m[2].typ, c.flag);
    }
}

TEST(FloorToPlat, KeepsTheLowBits) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        PlatInt expected;
    } cases[] = {
        {2.5f, 2},
        {-2.5f, -3},
        {-0.0f, 0},
        {0x1p33f + 5120.0f, 5120},
        {-(0x1p33f + 5120.0f), -5120},
        {0x1p63f, 0},  // from here on every float is a multiple of 2^40
        {1e30f, 0},
        {inf, 0},  // infinities and NaN give 0
        {-inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
#if PELUNK_INT_BITS == 16
        {65536.0f, 0},
        {70000.0f, 4464},
        {32768.0f, -32768},
        {-32769.0f, 32767},
        {1073676288.0f, 0},
#else
        {2147483648.0f, MinInt},
        {-2147483648.0f, MinInt},
        {4294967296.0f, 0},
        {2147488256.0f, -2147479040},
        {16777220.0f, 16777220},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(floorToPlat(c.x), c.expected);
    }
}

TEST_P(InterpreterDeathTest, DivisionByZero) {
    // Whatever was printed before comes out ahead of the message.
    for (const Value& left : {I(5), R(5.5f), I(0)}) {
        for (const Value& right : {I(0), R(0.0f), R(-0.0f)}) {
            freshMachine();
            Gener(TC, 7);
            Gener(WRT, 1);
            emitPush(left);
            emitPush(right);
            Gener(BOP, Divide);
            Gener(STOP, 0);
            expectPath(Decoded);
            EXPECT_DIAGNOSTIC(theRun(), "^7deleni nulou\n$");
        }
    }
}

TEST_P(InterpreterDeathTest, RealIntoIntegerVariable) {
    freshMachine();
    Gener(TA, 0);
    Gener(TC, 4);
    Gener(TC, 2);
    Gener(BOP, Divide);  // 2.0, a real
    Gener(ST, 0);
    Gener(STOP, 0);
    expectPath(Decoded);
    EXPECT_DIAGNOSTIC(theRun(), "^Nekompatibita typu\n$");
}

TEST_P(InterpreterDeathTest, AddressOutsideTheMemory) {
    for (const PlatInt adr : {PlatInt{100}, PlatInt{-1}, MaxInt, MinInt}) {
        SCOPED_TRACE(adr);
        freshMachine();
        Gener(TA, adr);
        Gener(DR, 0);
        Gener(STOP, 0);
        expectPath(Decoded);
        EXPECT_DIAGNOSTIC(theRun(), "^Prilis mnoho promenych\n$");

        freshMachine();
        Gener(TA, adr);
        GenerF(TCF, 1.0f);  // a real: the address is tested before the types
        Gener(ST, 0);
        Gener(STOP, 0);
        expectPath(Decoded);
        EXPECT_DIAGNOSTIC(theRun(), "^Prilis mnoho promenych\n$");

        freshMachine();
        Gener(TA, adr);
        Gener(RD, 0);
        Gener(STOP, 0);
        expectPath(Decoded);
        EXPECT_DIAGNOSTIC((feedStdin("3"), theRun()), "^Prilis mnoho promenych\n$");
    }
}

TEST_P(InterpreterDeathTest, StackOverflow) {
    // 100 cells stop the run before the next instruction, even one that would pop.
    freshMachine();
    for (int i = 0; i < 100; ++i) Gener(TC, 1);
    Gener(DEL, 0);
    Gener(STOP, 0);
    expectPath(Decoded);
    EXPECT_DIAGNOSTIC(theRun(), "^Preteceni zasobniku\n$");

    freshMachine();
    for (int i = 0; i < 99; ++i) Gener(TC, 1);
    Gener(CP, 0);
    Gener(STOP, 0);
    expectPath(Decoded);
    EXPECT_DIAGNOSTIC(theRun(), "^Preteceni zasobniku\n$");
}

// Code the translator never emits: the decoder refuses it, and the plain loop ends the run
// with the one diagnostic for it, whatever the fault.
TEST_P(InterpreterDeathTest, MalformedCode) {
    const struct {
        const char* fault;
        void (*emit)();
    } cases[] = {
        {"opcode 14", [] { Gener(static_cast<TypInstr>(14), 0); }},
        {"opcode 15", [] { Gener(static_cast<TypInstr>(15), 0); }},
        {"jump past the store", [] { Gener(JU, CodeSize); }},
        {"jump before it", [] { Gener(JU, -1); }},
        {"conditional jump past it",
         [] {
             Gener(TC, 0);
             Gener(IFJ, CodeSize);
         }},
        {"run off its end",
         [] {
             p[CodeSize - 1] = Instr{TC, cislo{}};
             Gener(JU, CodeSize - 1);
         }},
        {"operator 10",
         [] {
             Gener(TC, 1);
             Gener(TC, 2);
             Gener(BOP, GreaterOrEq + 1);
         }},
        {"operator -1",
         [] {
             Gener(TC, 1);
             Gener(TC, 2);
             Gener(BOP, -1);
         }},
        {"DEL of nothing", [] { Gener(DEL, 0); }},
        {"WRT 1 of nothing", [] { Gener(WRT, 1); }},
        {"UNM of nothing", [] { Gener(UNM, 0); }},
        {"BOP of one value",
         [] {
             Gener(TC, 1);
             Gener(BOP, Plus);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        freshMachine();
        c.emit();
        Gener(STOP, 0);
        expectPath(Refused);
        EXPECT_DIAGNOSTIC(theRun(), "^Chybny kod\n$");
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Interpreter, testing::Values(&runFast, &runNative, &RunPlain), pathName);
INSTANTIATE_TEST_SUITE_P(Paths, InterpreterDeathTest, testing::Values(&runFast, &runNative, &RunPlain), pathName);
