#include "tests/host/gs/GsPathFixture.h"
#include "tests/host/gs/GsTestSupport.h"

#include <gtest/gtest.h>

using namespace gstest;

namespace
{
// Host-call numbers of this test: each routine records its letter.
constexpr uint32_t kCallBase = 4010;
std::string sCalls;

template <char Letter>
void Record(Vu1&)
{
    sCalls += Letter;
}

constexpr uint32_t kCallR = kCallBase + 0;
constexpr uint32_t kCallS = kCallBase + 1;
constexpr uint32_t kCallT = kCallBase + 2;
constexpr uint32_t kCallX = kCallBase + 3;
constexpr uint32_t kCallY = kCallBase + 4;
constexpr uint32_t kCallZ = kCallBase + 5;
constexpr uint32_t kCallKick = kCallBase + 6;
constexpr uint32_t kCallRegisters = kCallBase + 7;

void RegisterCalls()
{
    Vu1::RegisterHostCall(kCallR, Record<'R'>);
    Vu1::RegisterHostCall(kCallS, Record<'S'>);
    Vu1::RegisterHostCall(kCallT, Record<'T'>);
    Vu1::RegisterHostCall(kCallX, Record<'X'>);
    Vu1::RegisterHostCall(kCallY, Record<'Y'>);
    Vu1::RegisterHostCall(kCallZ, Record<'Z'>);
    sCalls.clear();
}

// Writes instruction pairs from an address on.
class CodeWriter
{
public:
    CodeWriter(Vu1& vu, uint32_t address) : mVu(vu), mAddress(address) {}
    void Pair(uint32_t lower, uint32_t upper = kVuUpperNop) { mVu.SetInstruction(mAddress++, lower, upper); }
    void Nop() { Pair(kVuLowerNop); }
    // A module as the code block holds it: the host call, then NOP pairs up to its size.
    void Module(uint32_t call, uint32_t size)
    {
        Pair(VuHostCallWord(call));
        for (uint32_t i = 1; i < size; ++i)
        {
            Nop();
        }
    }
    uint32_t GetAddress() const { return mAddress; }

private:
    Vu1& mVu;
    uint32_t mAddress;
};

class Vu1Test : public testing::Test
{
protected:
    void SetUp() override
    {
        mPath = MakePath();
        RegisterCalls();
    }
    Vu1& Vu() { return mPath->vu1; }
    std::unique_ptr<Path> mPath;
    ReportCapture mReports;
};
} // namespace

// A program composed as the renderer composes them: a resident module called with IADDIU/JALR (returning through
// the JR vi15 behind it), a module used twice kept once as a shared body (BAL/IADDIU on first use, JR vi15 at its
// end, a BAL to it the second time), a short module copied twice, and the E-bit end. The host calls run in list
// order.
TEST_F(Vu1Test, ComposedProgramRunsItsModulesInOrder)
{
    // Resident module R (3 instructions) at 10, with the two spare instructions that return.
    CodeWriter resident(Vu(), 10);
    resident.Module(kCallR, 3);
    resident.Pair(VuJrWord(15));
    resident.Nop();

    const uint32_t kSharedSize = 5;
    CodeWriter code(Vu(), 999);
    auto callResident = [&]
    {
        code.Pair(VuIaddiuWord(1, 0, 10));
        code.Pair(VuJalrWord(15, 1));
        code.Nop();
    };
    callResident();
    code.Pair(VuBalWord(15, 1));
    code.Pair(VuIaddiuWord(15, 15, kSharedSize + 2));
    uint32_t body = code.GetAddress();
    code.Module(kCallS, kSharedSize);
    code.Pair(VuJrWord(15));
    code.Nop();
    code.Module(kCallT, 2);
    code.Pair(VuBalWord(15, int32_t(body) - int32_t(code.GetAddress() + 1)));
    code.Nop();
    code.Module(kCallT, 2);
    callResident();
    code.Pair(kVuLowerNop, kVuUpperNop | kVuUpperEBit);
    code.Nop();
    // A stray module after the end must not run.
    code.Module(kCallZ, 1);

    ASSERT_TRUE(Vu().Start(999, 0, 0));
    EXPECT_EQ(sCalls, "RSTSTR");
    EXPECT_EQ(Vu().GetErrorCount(), 0u);

    // Nothing of the run is left behind: the same program runs the same way again.
    sCalls.clear();
    ASSERT_TRUE(Vu().Start(999, 0, 0));
    EXPECT_EQ(sCalls, "RSTSTR");
    EXPECT_EQ(Vu().GetStartCount(), 2u);
}

// Every branch has one delay slot: the instruction after it runs, the one after that does not. The E bit ends the
// program after the instruction that follows it.
TEST_F(Vu1Test, DelaySlotsAndTheEndBit)
{
    CodeWriter code(Vu(), 100);
    code.Pair(VuBalWord(5, 2));                                    // 100: to 103
    code.Pair(VuHostCallWord(kCallX));                             // 101: delay slot
    code.Pair(VuHostCallWord(kCallZ));                             // 102: skipped
    code.Pair(VuHostCallWord(kCallY), kVuUpperNop | kVuUpperEBit); // 103
    code.Pair(VuHostCallWord(kCallS));                             // 104: runs after the E bit
    code.Pair(VuHostCallWord(kCallZ));                             // 105: not reached
    ASSERT_TRUE(Vu().Start(100, 0, 0));
    EXPECT_EQ(sCalls, "XYS");
    EXPECT_EQ(Vu().GetVi(5), 102u);
}

// JR and JALR jump to the instruction address in the register; JALR reads it before writing the link, so
// JALR vi15, vi15 returns to the old value. Addresses wrap at the end of the micro memory.
TEST_F(Vu1Test, RegisterJumpsAndWrap)
{
    CodeWriter low(Vu(), 0);
    low.Pair(VuHostCallWord(kCallY), kVuUpperNop | kVuUpperEBit);
    low.Nop();
    CodeWriter code(Vu(), 2046);
    code.Pair(VuIaddiuWord(15, 0, 300)); // 2046
    code.Pair(VuHostCallWord(kCallX));   // 2047, then 0
    CodeWriter far(Vu(), 300);
    far.Pair(VuIaddiuWord(15, 0, 0));
    far.Pair(VuJalrWord(15, 15));
    far.Nop();
    // Starts at 2046, wraps to 0 (Y with E), ends after 1.
    ASSERT_TRUE(Vu().Start(2046, 0, 0));
    EXPECT_EQ(sCalls, "XY");
    sCalls.clear();
    // From 300: vi15 = 0; JALR vi15, vi15 jumps to 0 and leaves the link 303 (after its delay slot) in vi15.
    ASSERT_TRUE(Vu().Start(300, 0, 0));
    EXPECT_EQ(sCalls, "Y");
    EXPECT_EQ(Vu().GetVi(15), 303u);
}

// Integer registers hold 16 bits; vi0 and vf0 cannot be changed; registers keep their values between starts.
TEST_F(Vu1Test, Registers)
{
    Vu().SetVi(3, 0xFFFF);
    CodeWriter code(Vu(), 0);
    code.Pair(VuIaddiuWord(3, 3, 2));
    code.Pair(VuIaddiuWord(0, 0, 5));
    code.Pair(VuIaddiuWord(4, 0, 0x7FFF), kVuUpperNop | kVuUpperEBit);
    code.Nop();
    ASSERT_TRUE(Vu().Start(0, 0, 0));
    EXPECT_EQ(Vu().GetVi(3), 1u);
    EXPECT_EQ(Vu().GetVi(0), 0u);
    EXPECT_EQ(Vu().GetVi(4), 0x7FFFu);
    Vu().SetVf(0, {1, 2, 3, 4});
    EXPECT_EQ(Vu().GetVf(0).w, 1.0f);
    EXPECT_EQ(Vu().GetVf(0).x, 0.0f);
    Vu().SetVf(28, {1, 2, 3, 4});
    ASSERT_TRUE(Vu().Start(0, 0, 0));
    EXPECT_EQ(Vu().GetVf(28).z, 3.0f);
    EXPECT_EQ(Vu().GetVi(3), 3u);
}

// With the I bit the lower word is a number for the I register, not an instruction.
TEST_F(Vu1Test, IBitLowerWordIsAnImmediate)
{
    CodeWriter code(Vu(), 0);
    code.Pair(VuHostCallWord(kCallZ), kVuUpperNop | kVuUpperIBit);
    code.Pair(kVuLowerNop, kVuUpperNop | kVuUpperEBit | kVuUpperTBit);
    code.Nop();
    ASSERT_TRUE(Vu().Start(0, 0, 0));
    EXPECT_EQ(sCalls, "");
    uint32_t bits;
    float value = Vu().GetI();
    std::memcpy(&bits, &value, 4);
    EXPECT_EQ(bits, VuHostCallWord(kCallZ));
}

// XGKICK sends the packet at a data-memory address to GIF PATH1; the packet may run over the end of the memory.
TEST_F(Vu1Test, XgkickReachesPath1)
{
    Vu1::RegisterHostCall(kCallKick,
                          [](Vu1& vu)
                          {
                              vu.Data(1022) = {{0x00008002, 0x10000000, 0xE, 0}};
                              vu.Data(1023) = {{6, 0, 0x00, 0}};
                              vu.Data(0) = {{0x11223344, 0x55, 0x4C, 0}};
                              vu.Xgkick(1022 + 1024);
                          });
    CodeWriter code(Vu(), 0);
    code.Pair(VuHostCallWord(kCallKick), kVuUpperNop | kVuUpperEBit);
    code.Nop();
    ASSERT_TRUE(Vu().Start(0, 0, 0));
    auto registers = mPath->recorder.Registers(GifPath::Path1);
    ASSERT_EQ(registers.size(), 2u);
    EXPECT_EQ(registers[0], (std::pair<uint32_t, uint64_t>(0x00, 6)));
    EXPECT_EQ(registers[1], (std::pair<uint32_t, uint64_t>(0x4C, 0x5511223344)));
    EXPECT_TRUE(mPath->recorder.Registers(GifPath::Path2).empty());
}

// The host-call routine sees TOP and ITOP of its start, and works on the data memory at TOP.
TEST_F(Vu1Test, HostCallSeesTopAndItop)
{
    Vu1::RegisterHostCall(kCallRegisters,
                          [](Vu1& vu)
                          {
                              vu.SetFloat(vu.GetTop() + 5, 2, float(vu.GetItop()));
                              vu.SetVi(3, vu.GetTop());
                          });
    CodeWriter code(Vu(), 7);
    code.Pair(VuHostCallWord(kCallRegisters), kVuUpperNop | kVuUpperEBit);
    code.Nop();
    ASSERT_TRUE(Vu().Start(7, 0x200, 42));
    EXPECT_EQ(Vu().GetFloat(0x205, 2), 42.0f);
    EXPECT_EQ(Vu().GetVi(3), 0x200u);
    EXPECT_EQ(Vu().GetTop(), 0x200u);
}

struct BadProgram
{
    const char* mName;
    uint32_t mLower;
    uint32_t mUpper;
    const char* mReport;
};

// Instructions outside the decoded set, a host call without a routine and a program that never ends are reported
// and stopped.
TEST_F(Vu1Test, FaultsStopTheProgram)
{
    const BadProgram kBad[] = {
        {"branch B", 0x40000001, kVuUpperNop, "unsupported lower instruction 40000001"},
        {"XGKICK instruction", 0x800006FC, kVuUpperNop, "unsupported lower instruction 800006FC"},
        {"upper ADD", kVuLowerNop, 0x01EF0028, "unsupported upper instruction 01EF0028"},
        {"unregistered call", VuHostCallWord(4095), kVuUpperNop, "host call without a routine: FF000FFF"},
        {"call beyond the table", VuHostCallWord(0x123456), kVuUpperNop, "host call without a routine: FF123456"},
        {"endless loop", VuBalWord(0, -1), kVuUpperNop, "ran 1048576 instructions without ending"},
    };
    for (const BadProgram& bad : kBad)
    {
        SCOPED_TRACE(bad.mName);
        ReportCapture::Text().clear();
        uint32_t errors = Vu().GetErrorCount();
        CodeWriter code(Vu(), 500);
        code.Pair(bad.mLower, bad.mUpper);
        code.Nop();
        code.Pair(kVuLowerNop, kVuUpperNop | kVuUpperEBit);
        code.Nop();
        EXPECT_FALSE(Vu().Start(500, 0, 0));
        EXPECT_EQ(Vu().GetErrorCount(), errors + 1);
        EXPECT_NE(ReportCapture::Text().find(bad.mReport), std::string::npos) << ReportCapture::Text();
    }
}

TEST(Vu1HostCalls, RegistryBounds)
{
    EXPECT_FALSE(Vu1::RegisterHostCall(kVu1HostCallCount, Record<'Q'>));
    EXPECT_EQ(Vu1::GetHostCall(kVu1HostCallCount), nullptr);
    EXPECT_TRUE(Vu1::RegisterHostCall(4090, Record<'Q'>));
    EXPECT_EQ(Vu1::GetHostCall(4090), &Record<'Q'>);
    EXPECT_TRUE(Vu1::RegisterHostCall(4090, nullptr));
    EXPECT_EQ(Vu1::GetHostCall(4090), nullptr);
}

namespace
{
// What a run of random programs left: each start's result and the host calls, then the registers and faults.
struct ProgramOutcome
{
    std::string mTrace;
    std::string mReports;
    uint32_t mErrors;

    bool operator==(const ProgramOutcome& other) const
    {
        return mTrace == other.mTrace && mReports == other.mReports && mErrors == other.mErrors;
    }
};

// Fills micro memory with a random program, mostly runs of NOPs (some with the T, D or M bit) between host calls,
// IADDIU, branches and E and I bits, and starts it at random addresses.
ProgramOutcome RunRandomProgram(uint32_t seed, bool nopSkip)
{
    std::unique_ptr<Path> path = MakePath();
    RegisterCalls();
    ReportCapture::Text().clear();
    Vu1& vu = path->vu1;
    vu.SetNopSkip(nopSkip);
    StreamRandom random(seed);
    auto next = [&random] { return random.Next(); };
    const uint32_t calls[] = {kCallR, kCallS, kCallT};
    const uint32_t noEffect[] = {0, kVuUpperTBit, kVuUpperDBit, kVuUpperMBit};
    for (uint32_t address = 0; address < kVu1MicroInstructions; ++address)
    {
        uint32_t roll = next() % 100;
        uint32_t upper = kVuUpperNop | noEffect[next() % 4];
        uint32_t lower = kVuLowerNop;
        if (roll < 6)
        {
            lower = VuHostCallWord(calls[next() % 3]);
        }
        else if (roll < 9)
        {
            lower = VuIaddiuWord(1 + next() % 15, next() % 16, next() & 0x7FFF);
        }
        else if (roll < 11)
        {
            lower = VuBalWord(1 + next() % 15, int32_t(next() % 64) - 16);
        }
        else if (roll < 12)
        {
            lower = next() % 2 == 0 ? VuJrWord(next() % 16) : VuJalrWord(1 + next() % 15, next() % 16);
        }
        else if (roll < 14)
        {
            upper |= kVuUpperEBit;
        }
        else if (roll < 15)
        {
            upper |= kVuUpperIBit;
            lower = next();
        }
        vu.SetInstruction(address, lower, upper);
    }
    ProgramOutcome outcome;
    for (int start = 0; start < 12; ++start)
    {
        sCalls.clear();
        bool ended = vu.Start(next() % kVu1MicroInstructions, start, start + 1);
        outcome.mTrace += (ended ? "ended " : "stopped ") + sCalls + " vi";
        for (uint32_t i = 0; i < 16; ++i)
        {
            outcome.mTrace += " " + std::to_string(vu.GetVi(i));
        }
        outcome.mTrace += " I " + std::to_string(vu.GetI()) + "\n";
    }
    outcome.mReports = ReportCapture::Text();
    outcome.mErrors = vu.GetErrorCount();
    return outcome;
}
} // namespace

// Stepping over runs of instructions that do nothing changes nothing a program does: the host calls in order, the
// registers, the ends, the faults and the step limit, on random programs.
TEST_F(Vu1Test, SkippedNopRunsBehaveAsDecodedOnes)
{
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ProgramOutcome decoded = RunRandomProgram(seed, false);
        ProgramOutcome skipped = RunRandomProgram(seed, true);
        EXPECT_TRUE(skipped == decoded) << "decoded:\n"
                                        << decoded.mTrace << decoded.mReports << "skipped:\n"
                                        << skipped.mTrace << skipped.mReports;
    }
    // Micro memory of NOPs only: the step limit stops the program the same way.
    for (bool nopSkip : {false, true})
    {
        SCOPED_TRACE(nopSkip ? "skipping" : "decoding");
        Vu().SetNopSkip(nopSkip);
        for (uint32_t address = 0; address < kVu1MicroInstructions; ++address)
        {
            Vu().SetInstruction(address, kVuLowerNop, kVuUpperNop);
        }
        ReportCapture::Text().clear();
        EXPECT_FALSE(Vu().Start(7, 0, 0));
        EXPECT_NE(ReportCapture::Text().find("ran 1048576 instructions without ending"), std::string::npos);
    }
}
