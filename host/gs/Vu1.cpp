/*
 * Runs VU1 microprograms from the unit's own micro memory, with C++ routines standing in for some
 * lower instructions. Start steps through the word pairs: it decodes a few control instructions,
 * passes host calls the unit itself, and returns once a program ends or faults. Such routines work
 * on the registers and data memory through the accessors here and can send a GIF packet with
 * Xgkick. The routine table is shared by every unit and outlives Reset, while the table of NOP
 * runs belongs to one unit and must be marked stale whenever its micro memory changes.
 */
#include "host/gs/Vu1.h"

#include "host/system/HostReport.h"

#include <algorithm>
#include <cstring>

namespace
{
// Static storage starts as null, so a number that was never registered makes Start fault instead
// of calling through a wild pointer.
Vu1HostCall gHostCalls[kVu1HostCallCount];

constexpr uint32_t kAddressMask = kVu1MicroInstructions - 1;

// Lower-word opcodes (bits 25-31).
constexpr uint32_t kOpIaddiu = 0x08;
constexpr uint32_t kOpBal = 0x21;
constexpr uint32_t kOpJr = 0x24;
constexpr uint32_t kOpJalr = 0x25;

// The upper word's flag bits that change nothing here.
constexpr uint32_t kUpperFlags = kVuUpperIBit | kVuUpperEBit | kVuUpperMBit | kVuUpperDBit | kVuUpperTBit;
} // namespace

Vu1::Vu1(Gif& gif) : mGif(gif)
{
    Reset();
}

bool Vu1::RegisterHostCall(uint32_t id, Vu1HostCall routine)
{
    if (id >= kVu1HostCallCount)
    {
        return false;
    }
    gHostCalls[id] = routine;
    return true;
}

Vu1HostCall Vu1::GetHostCall(uint32_t id)
{
    return id < kVu1HostCallCount ? gHostCalls[id] : nullptr;
}

void Vu1::Reset()
{
    std::memset(mData, 0, sizeof(mData));
    std::memset(mMicro, 0, sizeof(mMicro));
    // The memset bypasses SetInstruction, so the runs have to be dropped here too.
    mNopRunsValid = false;
    std::memset(mVi, 0, sizeof(mVi));
    std::memset(mVf, 0, sizeof(mVf));
    // SetVf ignores index 0, so the constant 1 in vf0 can only be written directly.
    mVf[0].w = 1.0f;
    mI = 0.0f;
    mTop = 0;
    mItop = 0;
    mStartCount = 0;
    mErrorCount = 0;
}

float Vu1::GetFloat(uint32_t address, int field) const
{
    float value;
    std::memcpy(&value, &Data(address).w[field & 3], sizeof(value));
    return value;
}

void Vu1::SetFloat(uint32_t address, int field, float value)
{
    std::memcpy(&Data(address).w[field & 3], &value, sizeof(value));
}

VuVector Vu1::GetVector(uint32_t address) const
{
    VuVector value;
    std::memcpy(&value, &Data(address), sizeof(value));
    return value;
}

void Vu1::SetVector(uint32_t address, const VuVector& value)
{
    std::memcpy(&Data(address), &value, sizeof(value));
}

void Vu1::SetInstruction(uint32_t address, uint32_t lower, uint32_t upper)
{
    address &= kAddressMask;
    mMicro[2 * address] = lower;
    mMicro[2 * address + 1] = upper;
    mNopRunsValid = false;
}

uint32_t Vu1::NopRun(uint32_t address)
{
    if (!mNopRunsValid)
    {
        constexpr uint32_t kNoEffect = kVuUpperMBit | kVuUpperDBit | kVuUpperTBit;
        uint32_t run = 0;
        // Going backwards lets each entry build on the one after it: NOPs at 5, 6 and 7 before a
        // working instruction at 8 give 3, 2 and 1. A run stops at the end of memory and does not
        // wrap.
        for (uint32_t i = kVu1MicroInstructions; i-- > 0;)
        {
            const bool nothing = mMicro[2 * i] == kVuLowerNop && (mMicro[2 * i + 1] & ~kNoEffect) == kVuUpperNop;
            run = nothing ? run + 1 : 0;
            mNopRuns[i] = uint16_t(run);
        }
        mNopRunsValid = true;
    }
    return mNopRuns[address & kAddressMask];
}

void Vu1::SetVi(uint32_t index, uint32_t value)
{
    index &= 15;
    if (index != 0)
    {
        // Sums wrap at 16 bits: 0xFFFF + 1 is stored as 0.
        mVi[index] = uint16_t(value);
    }
}

void Vu1::SetVf(uint32_t index, const VuVector& value)
{
    index &= 31;
    if (index != 0)
    {
        mVf[index] = value;
    }
}

void Vu1::Xgkick(uint32_t address)
{
    mGif.KickPath1(mData, kVu1DataQwords, address & (kVu1DataQwords - 1));
}

bool Vu1::Fault(uint32_t pc, const char* what, uint32_t word)
{
    ++mErrorCount;
    HostReport("VU1: %s %08X at instruction 0x%03X; the program is stopped", what, word, pc);
    return false;
}

bool Vu1::Start(uint32_t address, uint32_t top, uint32_t itop)
{
    ++mStartCount;
    mTop = top;
    mItop = itop;

    uint32_t pc = address & kAddressMask;
    // A branch takes effect after the instruction that follows it (its delay slot).
    bool branchPending = false;
    uint32_t branchTarget = 0;
    // The E bit ends the program after the instruction that follows it.
    bool endAfterThis = false;
    for (uint32_t step = 0; step < kVu1MaxSteps; ++step)
    {
        // With a branch or an end pending, the next instruction must be stepped singly, or the
        // skip would run past the point where control changes.
        if (mNopSkip && !branchPending && !endAfterThis)
        {
            // Nothing pending, so a run of instructions that do nothing only moves the program on; the steps still
            // count towards the limit.
            uint32_t run = std::min(NopRun(pc), kVu1MaxSteps - step);
            if (run > 1)
            {
                pc = (pc + run) & kAddressMask;
                // The loop's own increment counts the last one: a run of 8 at step 0 leaves step
                // at 7, then 8.
                step += run - 1;
                continue;
            }
        }
        uint32_t lower = mMicro[2 * pc];
        uint32_t upper = mMicro[2 * pc + 1];
        uint32_t next = (pc + 1) & kAddressMask;
        // Saved before this instruction's own E bit replaces it, so the end comes one instruction
        // late.
        bool ending = endAfterThis;
        endAfterThis = (upper & kVuUpperEBit) != 0;

        if ((upper & ~kUpperFlags) != kVuUpperNop)
        {
            return Fault(pc, "unsupported upper instruction", upper);
        }

        bool branches = false;
        uint32_t target = 0;
        // Tested first, since the bits of a float could otherwise pass for a host call or a
        // branch.
        if (upper & kVuUpperIBit)
        {
            std::memcpy(&mI, &lower, sizeof(mI));
        }
        else if (lower == kVuLowerNop)
        {
        }
        else if ((lower & 0xFF000000) == kVuHostCallBase)
        {
            uint32_t id = lower & 0x00FFFFFF;
            Vu1HostCall routine = GetHostCall(id);
            if (!routine)
            {
                return Fault(pc, "host call without a routine:", lower);
            }
            routine(*this);
        }
        else
        {
            uint32_t it = (lower >> 16) & 31;
            uint32_t is = (lower >> 11) & 31;
            uint32_t link = (pc + 2) & kAddressMask;
            switch (lower >> 25)
            {
                case kOpIaddiu:
                    // The immediate is split: 0x1234 is held as 2 in bits 21-24 and 0x234 in the
                    // low 11 bits.
                    SetVi(it, GetVi(is) + (((lower >> 21) & 0xF) << 11 | (lower & 0x7FF)));
                    break;
                case kOpBal:
                {
                    // The offset counts from the instruction after the branch.
                    int32_t offset = int32_t(lower << 21) >> 21;
                    // An offset field of 0x7FF is -1, so a branch at 10 counts from 11 and targets
                    // itself.
                    target = uint32_t(int32_t(next) + offset) & kAddressMask;
                    branches = true;
                    SetVi(it, link);
                    break;
                }
                case kOpJr:
                    target = GetVi(is) & kAddressMask;
                    branches = true;
                    break;
                case kOpJalr:
                    // The target is read before the link is written: JALR vi15, vi15 jumps to the old value.
                    target = GetVi(is) & kAddressMask;
                    branches = true;
                    SetVi(it, link);
                    break;
                default:
                    return Fault(pc, "unsupported lower instruction", lower);
            }
        }

        // Checked before the branch, so a jump still pending when the program ends is dropped.
        if (ending)
        {
            return true;
        }
        if (branchPending)
        {
            pc = branchTarget;
            branchPending = false;
        }
        else
        {
            pc = next;
        }
        // Recorded only after an earlier branch has been taken, so a BAL at 10 runs 11 before
        // control reaches its target.
        if (branches)
        {
            branchPending = true;
            branchTarget = target;
        }
    }
    ++mErrorCount;
    HostReport("VU1: the program started at 0x%03X ran %u instructions without ending; it is stopped",
               address & kAddressMask, kVu1MaxSteps);
    return false;
}
