#pragma once

#include "host/gs/Gif.h"

#include <cstddef>
#include <cstdint>

class Vu1;
struct HostGsRegisters;

// Watches the VIF1 commands as they are decoded (the display-list tracer).
class Vif1Observer
{
public:
    virtual ~Vif1Observer() = default;
    virtual void OnVifCode(uint32_t code) = 0;
};

// VIF1: decodes the word stream that the VIF1 DMA channel delivers. It is a state machine over the words, not over
// DMA tags: a command's data may continue in the next tag, or be the VIF words of the next tag.
//
// Commands: NOP, STCYCL, OFFSET, BASE, ITOP, STMOD, STMASK, STROW, STCOL, MARK, FLUSH, FLUSHE, FLUSHA (nothing to wait
// for: every stage runs to its end at once), MSCAL, MPG (into the micro memory), DIRECT (to GIF PATH2) and UNPACK in
// every format, with sign or zero extension, masking, the addition modes and the write cycle. The interrupt bit of a
// code is not acted on. Any other command, and the undefined UNPACK formats, are reported and stop the transfer.
//
// Double buffering: OFFSET clears DBF and sets TOPS = BASE; each MSCAL hands TOPS to the program as TOP, then flips
// DBF and sets TOPS = BASE + OFFSET (DBF set) or BASE. UNPACK with the FLG bit adds TOPS to its address.
//
// The fields the console leaves undefined are written as: V2 formats z = x and w = y; V3 formats w = 0. In a filling
// write (write length above cycle length) the quadwords beyond the cycle length take the row registers where the mask
// says "data" (or everywhere when the UNPACK is not masked), without the addition modes.
class Vif1
{
public:
    // The status word is mirrored into the register block (VIF1_STAT: DBF, MARK, waiting for data).
    Vif1(Vu1& vu1, Gif& gif, HostGsRegisters& registers);
    Vif1(const Vif1&) = delete;
    Vif1& operator=(const Vif1&) = delete;

    // Feeds words; false when a fault stopped the stream (reported; the command in progress is dropped).
    bool Write(const uint32_t* words, size_t count);

    // The transfer feeding VIF1 has ended. A command still waiting for data is reported and dropped (false), and
    // GIF PATH2 is told that its source ended.
    bool EndTransfer();

    // True between commands.
    bool IsIdle() const { return mCommand == kIdle; }

    // Registers to their reset values, the command in progress dropped.
    void Reset();

    // FBRST: bit 0 resets VIF1 (Reset); bit 3 (stall cancel) clears a stall, the error a fault left in the status.
    // Force break (bit 1) and stop (bit 2) find nothing to stop: a transfer runs to its end when it is started.
    void WriteFbrst(uint32_t value);
    // True from a fault that stopped the stream until stall cancel or a reset. The next transfer is taken anyway.
    bool IsStalled() const { return mStalled; }

    void SetObserver(Vif1Observer* observer) { mObserver = observer; }

    uint32_t GetTops() const { return mTops; }
    uint32_t GetTop() const { return mTop; }
    uint32_t GetBase() const { return mBase; }
    uint32_t GetOffset() const { return mOffset; }
    bool GetDbf() const { return mDbf; }
    uint32_t GetItops() const { return mItops; }
    uint32_t GetItop() const { return mItop; }
    uint32_t GetMark() const { return mMark; }
    uint32_t GetMask() const { return mMask; }
    uint32_t GetMode() const { return mMode; }
    uint32_t GetCycleLength() const { return mCycleLength; }
    uint32_t GetWriteLength() const { return mWriteLength; }
    uint32_t GetRow(int i) const { return mRow[i & 3]; }
    uint32_t GetCol(int i) const { return mCol[i & 3]; }
    uint32_t GetErrorCount() const { return mErrorCount; }

    // Unpacks that write their elements as they are (no mask field set, no addition mode, no filling write) go a
    // run of whole elements at a time rather than quadword by quadword through the general write; on by default.
    // The results are the same either way.
    void SetBulkUnpack(bool on) { mBulkUnpack = on; }
    bool GetBulkUnpack() const { return mBulkUnpack; }

private:
    static constexpr uint32_t kIdle = 0xFFFFFFFF;

    // Starts the command of the code; false on a fault.
    bool BeginCommand(uint32_t code);
    // Each takes words of the current command's data and returns how many it used; false on a fault.
    bool TakeData(const uint32_t* words, size_t count, size_t& used);
    size_t TakeUnpack(const uint32_t* words, size_t count);
    size_t TakeDirect(const uint32_t* words, size_t count);
    bool StartMicroprogram(uint32_t address);
    void UnpackElement(const uint8_t* bytes);
    // True when the current unpack's elements may go through UnpackElements.
    bool CanUnpackInBulk() const;
    // count whole elements, none split, all read from the input and written as they are.
    void UnpackElements(const uint8_t* bytes, uint32_t count);
    void UnpackFill();
    void WriteUnpacked(const uint32_t data[4], bool fromInput);
    bool UnpackReadsInput(uint32_t index) const;
    uint32_t UnpackAddress(uint32_t index) const;
    void EndCommand();
    bool Fault(const char* text, uint32_t code);
    void UpdateStatus();

    Vu1& mVu1;
    Gif& mGif;
    HostGsRegisters& mRegisters;
    Vif1Observer* mObserver = nullptr;

    // Registers.
    uint32_t mRow[4] = {};
    uint32_t mCol[4] = {};
    uint32_t mMask = 0;
    uint32_t mMode = 0;
    bool mBulkUnpack = true;
    uint32_t mCycleLength = 0;
    uint32_t mWriteLength = 0;
    uint32_t mBase = 0;
    uint32_t mOffset = 0;
    uint32_t mTops = 0;
    uint32_t mTop = 0;
    bool mDbf = false;
    uint32_t mItops = 0;
    uint32_t mItop = 0;
    uint32_t mMark = 0;
    bool mMarked = false;
    bool mStalled = false;

    // The command in progress: its code's command byte (kIdle between commands), its code, and the data words it
    // still takes.
    uint32_t mCommand = kIdle;
    uint32_t mCode = 0;
    uint32_t mWordsLeft = 0;
    uint32_t mWordIndex = 0;

    // DIRECT: a quadword being assembled from words that did not arrive aligned.
    Qword mPartialQword = {};
    uint32_t mPartialWords = 0;

    // UNPACK.
    struct Unpack
    {
        uint32_t mComponents; // 1 to 4
        uint32_t mBits;       // per component: 32, 16, 8, or 5 (V4-5)
        uint32_t mElementBytes;
        bool mUnsigned;
        bool mMasked;
        uint32_t mAddress;
        uint32_t mCount; // quadwords to write
        uint32_t mDone;
        uint32_t mBytesLeft; // input bytes still to come, padding included
        uint8_t mPartial[16];
        uint32_t mPartialBytes;
    } mUnpack = {};

    uint32_t mErrorCount = 0;
};
