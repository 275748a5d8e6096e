#pragma once

#include "host/gs/Gif.h"

#include <cstdint>

// Vector unit 1 as the renderer's microprograms see it: 16 KiB of data memory, 16 KiB of micro memory, the integer
// and float registers, and a decoder for the few control instructions that composed programs are made of.
//
// The modules of those programs are the system's own C++ routines. Each sits in micro memory as a reserved
// instruction, the host call, that runs the routine registered under its number; the composed programs around them
// (calls of resident modules, shared bodies, the end) are real instruction words, decoded here:
// - lower words: NOP, IADDIU, BAL, JALR, JR and the host call; every branch has one delay slot;
// - upper words: NOP with the E bit (the program ends after the next instruction), the T, D and M bits (no effect
//   here) and the I bit (the lower word is a float for the I register, not an instruction).
// Anything else is reported and ends the program, as does a program that runs kVu1MaxSteps instructions without
// ending.
//
// Registers and both memories persist from one program start to the next.

constexpr uint32_t kVu1DataQwords = 1024;
constexpr uint32_t kVu1MicroInstructions = 2048;
constexpr uint32_t kVu1MaxSteps = 1u << 20;

// Instruction words (an instruction is a 64-bit pair: the lower word at the lower address, then the upper word).
constexpr uint32_t kVuLowerNop = 0x8000033C;
constexpr uint32_t kVuUpperNop = 0x000002FF;
constexpr uint32_t kVuUpperIBit = 0x80000000;
constexpr uint32_t kVuUpperEBit = 0x40000000;
constexpr uint32_t kVuUpperMBit = 0x20000000;
constexpr uint32_t kVuUpperDBit = 0x10000000;
constexpr uint32_t kVuUpperTBit = 0x08000000;
// The host call: a lower word of an opcode the unit does not have, with the routine's number in its low bits.
constexpr uint32_t kVuHostCallBase = 0xFF000000;
constexpr uint32_t kVu1HostCallCount = 4096;

constexpr uint32_t VuHostCallWord(uint32_t id)
{
    return kVuHostCallBase | id;
}
// IADDIU it, is, imm (15-bit unsigned immediate).
constexpr uint32_t VuIaddiuWord(uint32_t it, uint32_t is, uint32_t imm)
{
    return 0x10000000 | ((imm >> 11) & 0xF) << 21 | (it & 31) << 16 | (is & 31) << 11 | (imm & 0x7FF);
}
// BAL it, offset (in instructions from the instruction after the branch; 11-bit signed).
constexpr uint32_t VuBalWord(uint32_t it, int32_t offset)
{
    return 0x42000000 | (it & 31) << 16 | (uint32_t(offset) & 0x7FF);
}
// JALR it, is.
constexpr uint32_t VuJalrWord(uint32_t it, uint32_t is)
{
    return 0x4A000000 | (it & 31) << 16 | (is & 31) << 11;
}
// JR is.
constexpr uint32_t VuJrWord(uint32_t is)
{
    return 0x48000000 | (is & 31) << 11;
}

struct VuVector
{
    float x;
    float y;
    float z;
    float w;
};

class Vu1;
using Vu1HostCall = void (*)(Vu1& vu);

class Vu1
{
public:
    explicit Vu1(Gif& gif);
    Vu1(const Vu1&) = delete;
    Vu1& operator=(const Vu1&) = delete;

    // The routines behind the host call, one table for every VU1 (the code they stand for is built into the
    // program). False for a number outside the table; null removes the routine.
    static bool RegisterHostCall(uint32_t id, Vu1HostCall routine);
    static Vu1HostCall GetHostCall(uint32_t id);

    // MSCAL: runs the program at the instruction address (modulo the micro memory) with the TOP and ITOP values
    // that VIF1 hands over, until it ends. False when it stopped on a fault (reported).
    bool Start(uint32_t address, uint32_t top, uint32_t itop);

    // Data memory; addresses are quadwords, modulo the memory size.
    Qword& Data(uint32_t address) { return mData[address & (kVu1DataQwords - 1)]; }
    const Qword& Data(uint32_t address) const { return mData[address & (kVu1DataQwords - 1)]; }
    float GetFloat(uint32_t address, int field) const;
    void SetFloat(uint32_t address, int field, float value);
    VuVector GetVector(uint32_t address) const;
    void SetVector(uint32_t address, const VuVector& value);
    const Qword* GetDataMemory() const { return mData; }

    // Micro memory; addresses are instructions, modulo the memory size.
    void SetInstruction(uint32_t address, uint32_t lower, uint32_t upper);
    uint32_t GetLower(uint32_t address) const { return mMicro[2 * (address & (kVu1MicroInstructions - 1))]; }
    uint32_t GetUpper(uint32_t address) const { return mMicro[2 * (address & (kVu1MicroInstructions - 1)) + 1]; }
    // One 32-bit word of micro memory (word 2i is instruction i's lower word), as MPG writes it.
    void SetMicroWord(uint32_t index, uint32_t value)
    {
        mMicro[index & (2 * kVu1MicroInstructions - 1)] = value;
        mNopRunsValid = false;
    }

    // Runs of instructions that do nothing (lower NOP, upper NOP with at most the T, D and M bits), such as the
    // padding that keeps a module's size, are stepped over at once rather than decoded one by one; on by default.
    // Programs behave the same either way, the step limit included.
    void SetNopSkip(bool on) { mNopSkip = on; }
    bool GetNopSkip() const { return mNopSkip; }

    // Registers. vi0 reads 0 and vf0 (0, 0, 0, 1); writes to them are dropped. Integer registers hold 16 bits.
    uint32_t GetVi(uint32_t index) const { return mVi[index & 15]; }
    void SetVi(uint32_t index, uint32_t value);
    const VuVector& GetVf(uint32_t index) const { return mVf[index & 31]; }
    void SetVf(uint32_t index, const VuVector& value);
    float GetI() const { return mI; }
    // XTOP and XITOP: the values of this program start.
    uint32_t GetTop() const { return mTop; }
    uint32_t GetItop() const { return mItop; }

    // XGKICK: sends the GIF packet at the quadword address to GIF PATH1.
    void Xgkick(uint32_t address);

    // Program starts and faults since construction or the last Reset.
    uint32_t GetStartCount() const { return mStartCount; }
    uint32_t GetErrorCount() const { return mErrorCount; }

    // Registers and both memories to 0.
    void Reset();

private:
    bool Fault(uint32_t pc, const char* what, uint32_t word);
    // The instructions from address on that do nothing, up to the end of micro memory.
    uint32_t NopRun(uint32_t address);

    Gif& mGif;
    Qword mData[kVu1DataQwords];
    uint32_t mMicro[2 * kVu1MicroInstructions];
    // NopRun's answers, found again after micro memory changes.
    uint16_t mNopRuns[kVu1MicroInstructions] = {};
    bool mNopRunsValid = false;
    bool mNopSkip = true;
    uint16_t mVi[16];
    VuVector mVf[32];
    float mI = 0.0f;
    uint32_t mTop = 0;
    uint32_t mItop = 0;
    uint32_t mStartCount = 0;
    uint32_t mErrorCount = 0;
};
