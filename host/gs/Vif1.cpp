/*
 * Parses the VIF1 code stream and carries out its commands: it unpacks data into VU1 memory, loads
 * and starts microprograms and passes DIRECT data to the GIF. Write alternates between
 * BeginCommand, which decodes a code and sets how many data words it needs, and TakeData, which
 * consumes them until the count reaches zero. Progress lives in members, so a command may be split
 * between calls at any word. EndTransfer belongs after the last Write of a transfer, to catch a
 * command left short and to end the GIF's path. UpdateStatus publishes the state to the shared
 * register block.
 */
#include "host/gs/Vif1.h"

#include "host/gs/Vu1.h"
#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/HostReport.h"

#include <algorithm>
#include <cstring>

namespace
{
// Command bytes (bits 24-30 of a code).
constexpr uint32_t kNop = 0x00;
constexpr uint32_t kStcycl = 0x01;
constexpr uint32_t kOffset = 0x02;
constexpr uint32_t kBase = 0x03;
constexpr uint32_t kItop = 0x04;
constexpr uint32_t kStmod = 0x05;
constexpr uint32_t kMark = 0x07;
constexpr uint32_t kFlushe = 0x10;
constexpr uint32_t kFlush = 0x11;
constexpr uint32_t kFlusha = 0x13;
constexpr uint32_t kMscal = 0x14;
constexpr uint32_t kStmask = 0x20;
constexpr uint32_t kStrow = 0x30;
constexpr uint32_t kStcol = 0x31;
constexpr uint32_t kMpg = 0x4A;
constexpr uint32_t kDirect = 0x50;
constexpr uint32_t kUnpack = 0x60; // 0x60-0x7F

// Wraps quadword addresses by masking, which requires the quadword count to be a power of two.
constexpr uint32_t kAddressMask = kVu1DataQwords - 1;

// VIF1_STAT bits.
constexpr uint32_t kStatWaitingForData = 0x1;
constexpr uint32_t kStatMark = 0x40;
constexpr uint32_t kStatDbf = 0x80;
constexpr uint32_t kStatVifCodeError = 0x2000; // ER1

// FBRST bits.
constexpr uint32_t kFbrstReset = 0x1;
constexpr uint32_t kFbrstStallCancel = 0x8;

// Sign-extends by moving the value's top bit up to bit 31 and shifting back arithmetically: 0x80
// at 8 bits becomes 0xFFFFFF80.
uint32_t Widen(uint32_t value, uint32_t bits, bool isUnsigned)
{
    if (bits == 32 || isUnsigned)
    {
        return value;
    }
    uint32_t shift = 32 - bits;
    return uint32_t(int32_t(value << shift) >> shift);
}
} // namespace

Vif1::Vif1(Vu1& vu1, Gif& gif, HostGsRegisters& registers) : mVu1(vu1), mGif(gif), mRegisters(registers)
{
    Reset();
}

// Returns the parser to idle and drops any half-read command. The error count and the observer are
// left as they are.
void Vif1::Reset()
{
    std::memset(mRow, 0, sizeof(mRow));
    std::memset(mCol, 0, sizeof(mCol));
    mMask = 0;
    mMode = 0;
    mCycleLength = 0;
    mWriteLength = 0;
    mBase = 0;
    mOffset = 0;
    mTops = 0;
    mTop = 0;
    mDbf = false;
    mItops = 0;
    mItop = 0;
    mMark = 0;
    mMarked = false;
    mStalled = false;
    mCommand = kIdle;
    mCode = 0;
    mWordsLeft = 0;
    mWordIndex = 0;
    mPartialWords = 0;
    mUnpack = {};
    UpdateStatus();
}

void Vif1::WriteFbrst(uint32_t value)
{
    if (value & kFbrstReset)
    {
        Reset();
        return;
    }
    if (value & kFbrstStallCancel)
    {
        // Fault has already made the parser idle, so the next word written is read as a new code.
        mStalled = false;
        UpdateStatus();
    }
}

void Vif1::UpdateStatus()
{
    // Rebuilt from the members each time, so code that changes the command, mark, buffer or stall
    // state must call this afterwards.
    uint32_t stat = 0;
    if (mCommand != kIdle)
    {
        stat |= kStatWaitingForData;
    }
    if (mMarked)
    {
        stat |= kStatMark;
    }
    if (mDbf)
    {
        stat |= kStatDbf;
    }
    if (mStalled)
    {
        stat |= kStatVifCodeError;
    }
    mRegisters.mVif1Stat = stat;
}

bool Vif1::Fault(const char* text, uint32_t code)
{
    ++mErrorCount;
    HostReport("VIF1: %s (code %08X); the transfer is stopped", text, code);
    mStalled = true;
    mCommand = kIdle;
    mWordsLeft = 0;
    mPartialWords = 0;
    UpdateStatus();
    return false;
}

void Vif1::EndCommand()
{
    mCommand = kIdle;
    mWordsLeft = 0;
    UpdateStatus();
}

// False means that a fault stopped the stream; the words after it are not read.
bool Vif1::Write(const uint32_t* words, size_t count)
{
    size_t position = 0;
    while (position < count)
    {
        if (mCommand == kIdle)
        {
            if (!BeginCommand(words[position++]))
            {
                return false;
            }
            continue;
        }
        size_t used = 0;
        if (!TakeData(words + position, count - position, used))
        {
            return false;
        }
        position += used;
    }
    return true;
}

bool Vif1::EndTransfer()
{
    bool complete = true;
    if (mCommand != kIdle)
    {
        // Counted and reported, but unlike Fault this does not set the stall bit.
        ++mErrorCount;
        HostReport("VIF1: the transfer ended inside the command %08X, %u data words short; the command is dropped",
                   mCode, mWordsLeft);
        mCommand = kIdle;
        mWordsLeft = 0;
        mPartialWords = 0;
        complete = false;
        UpdateStatus();
    }
    // Path 2 is ended even after a dropped command, and either problem makes the result false.
    if (!mGif.EndPath(GifPath::Path2))
    {
        complete = false;
    }
    return complete;
}

bool Vif1::StartMicroprogram(uint32_t address)
{
    // The program gets the buffer just filled, so both values are latched before the swap. With
    // BASE 0x10 and then OFFSET 0x100, the first start gets TOP 0x10 and leaves TOPS at 0x110; the
    // second gets 0x110 and returns TOPS to 0x10.
    mItop = mItops;
    mTop = mTops;
    if (mDbf)
    {
        mDbf = false;
        mTops = mBase;
    }
    else
    {
        mDbf = true;
        mTops = (mBase + mOffset) & kAddressMask;
    }
    UpdateStatus();
    return mVu1.Start(address, mTop, mItop);
}

bool Vif1::BeginCommand(uint32_t code)
{
    if (mObserver)
    {
        mObserver->OnVifCode(code);
    }
    uint32_t command = (code >> 24) & 0x7F;
    uint32_t num = (code >> 16) & 0xFF;
    uint32_t immediate = code & 0xFFFF;
    mCode = code;
    mWordIndex = 0;

    if (command >= kUnpack)
    {
        uint32_t vn = (command >> 2) & 3;
        uint32_t vl = command & 3;
        if (vl == 3 && vn != 3)
        {
            return Fault("undefined UNPACK format", code);
        }
        Unpack& u = mUnpack;
        u.mComponents = vn + 1;
        // The shift gives 32, 16 or 8 bits; three 16-bit components, for example, take 3 * 16 / 8
        // = 6 bytes.
        u.mBits = vl == 3 ? 5 : 32 >> vl;
        u.mElementBytes = vl == 3 ? 2 : u.mComponents * (32 >> vl) / 8;
        u.mUnsigned = (immediate & 0x4000) != 0;
        u.mMasked = (command & 0x10) != 0;
        u.mAddress = immediate & 0x3FF;
        if (immediate & 0x8000)
        {
            // The sum may pass the end of data memory; UnpackAddress wraps it for each quadword.
            u.mAddress += mTops;
        }
        u.mCount = num == 0 ? 256 : num;
        u.mDone = 0;
        u.mPartialBytes = 0;
        // Elements read from the input: all of them, except in a filling write, which reads cycle-length elements
        // per write-length quadwords.
        uint32_t elements = u.mCount;
        if (mWriteLength != 0 && mCycleLength < mWriteLength)
        {
            // A cycle length of 1 and a write length of 4 with 10 quadwords make two full groups
            // and a rest of 2, so 1 * 2 + 1 = 3 elements are read.
            uint32_t rest = u.mCount % mWriteLength;
            elements = mCycleLength * (u.mCount / mWriteLength) + (rest < mCycleLength ? rest : mCycleLength);
        }
        // Input is rounded up to whole words: three 6-byte elements are 18 bytes, so 5 words
        // arrive and the last 2 bytes are padding.
        uint32_t words = (elements * u.mElementBytes + 3) / 4;
        u.mBytesLeft = words * 4;
        mCommand = kUnpack;
        mWordsLeft = words;
        UpdateStatus();
        // An UNPACK without input (all filled) is done at once.
        size_t used = 0;
        return TakeData(nullptr, 0, used);
    }

    switch (command)
    {
        case kNop:
        case kFlushe:
        case kFlush:
        case kFlusha:
            return true;
        case kStcycl:
            // 0x0104 gives cycle 4 and write 1, which skips 3 quadwords after each one written; a
            // cycle length below the write length fills instead.
            mCycleLength = immediate & 0xFF;
            mWriteLength = immediate >> 8;
            return true;
        case kOffset:
            mOffset = immediate & 0x3FF;
            // OFFSET restarts the double buffering at BASE. BASE alone leaves TOPS as it is until
            // an OFFSET or a buffer swap.
            mDbf = false;
            mTops = mBase;
            UpdateStatus();
            return true;
        case kBase:
            mBase = immediate & 0x3FF;
            return true;
        case kItop:
            mItops = immediate & 0x3FF;
            return true;
        case kStmod:
            mMode = immediate & 3;
            return true;
        case kMark:
            mMark = immediate;
            mMarked = true;
            UpdateStatus();
            return true;
        case kMscal:
            if (!StartMicroprogram(immediate))
            {
                return Fault("the microprogram stopped on a fault", code);
            }
            return true;
        case kStmask:
            mWordsLeft = 1;
            break;
        case kStrow:
        case kStcol:
            mWordsLeft = 4;
            break;
        case kMpg:
            // An instruction is two words, and a count of 0 stands for 256.
            mWordsLeft = (num == 0 ? 256 : num) * 2;
            break;
        case kDirect:
            mWordsLeft = (immediate == 0 ? 65536 : immediate) * 4;
            mPartialWords = 0;
            break;
        default:
            return Fault("unsupported command", code);
    }
    // Reached only by commands that wait for data; those without any have returned above and left
    // the parser idle.
    mCommand = command;
    UpdateStatus();
    return true;
}

// Sets used to the number of words consumed, which is fewer than given when the command ends
// first; Write then reads the next word as a code.
bool Vif1::TakeData(const uint32_t* words, size_t count, size_t& used)
{
    switch (mCommand)
    {
        case kUnpack:
            used = TakeUnpack(words, count);
            break;
        case kDirect:
            used = TakeDirect(words, count);
            break;
        default:
        {
            used = count < mWordsLeft ? count : mWordsLeft;
            for (size_t i = 0; i < used; ++i, ++mWordIndex)
            {
                uint32_t word = words[i];
                if (mCommand == kStmask)
                {
                    mMask = word;
                }
                else if (mCommand == kStrow)
                {
                    // mWordIndex carries on over calls, and the four words allowed by mWordsLeft
                    // keep it within the array.
                    mRow[mWordIndex] = word;
                }
                else if (mCommand == kStcol)
                {
                    mCol[mWordIndex] = word;
                }
                else
                {
                    // MPG: instruction words from the code's address on, wrapping at the end of the micro memory.
                    mVu1.SetMicroWord(2 * (mCode & 0xFFFF) + mWordIndex, word);
                }
            }
            mWordsLeft -= uint32_t(used);
            break;
        }
    }
    if (mWordsLeft == 0)
    {
        EndCommand();
    }
    return true;
}

// The route depends on what the last piece left over. Ten aligned words send 8 straight to the GIF
// and keep 2 in mPartialQword; a following 6 are then all copied through it, giving two more
// quadwords.
size_t Vif1::TakeDirect(const uint32_t* words, size_t count)
{
    size_t used = 0;
    size_t take = count < mWordsLeft ? count : mWordsLeft;
    // Whole quadwords that lie aligned in memory go to the GIF as they are; anything else is assembled first.
    if (mPartialWords == 0 && take >= 4 && reinterpret_cast<uintptr_t>(words) % alignof(Qword) == 0)
    {
        size_t qwords = take / 4;
        mGif.WritePath2(reinterpret_cast<const Qword*>(words), qwords);
        used = qwords * 4;
    }
    for (; used < take; ++used)
    {
        mPartialQword.w[mPartialWords++] = words[used];
        if (mPartialWords == 4)
        {
            mGif.WritePath2(&mPartialQword, 1);
            mPartialWords = 0;
        }
    }
    mWordsLeft -= uint32_t(used);
    return used;
}

bool Vif1::UnpackReadsInput(uint32_t index) const
{
    if (mWriteLength == 0 || mCycleLength >= mWriteLength)
    {
        return true;
    }
    // In a filling write only the first cycle-length quadwords of a write-length group read input:
    // with cycle 1 and write 4, those at 0, 4 and 8.
    return index % mWriteLength < mCycleLength;
}

uint32_t Vif1::UnpackAddress(uint32_t index) const
{
    // A skipping write (cycle length above write length) leaves cycle - write quadwords after each write length.
    if (mWriteLength == 0 || mCycleLength <= mWriteLength)
    {
        return (mUnpack.mAddress + index) & kAddressMask;
    }
    // With cycle 4 and write 1, indices 0, 1 and 2 land 0, 4 and 8 quadwords from the start.
    return (mUnpack.mAddress + index / mWriteLength * mCycleLength + index % mWriteLength) & kAddressMask;
}

// Writes one quadword field by field and advances mDone, so calls must follow the order of the
// quadwords. Each 2-bit mask selects the source: 0 the data, 1 the row register, 2 the column
// register, while 3 keeps what memory holds.
void Vif1::WriteUnpacked(const uint32_t data[4], bool fromInput)
{
    Unpack& u = mUnpack;
    uint32_t cycle = mWriteLength == 0 ? u.mDone : u.mDone % mWriteLength;
    // The mask has four rows of four fields; quadwords past the fourth of a cycle use the fourth row.
    uint32_t line = cycle < 3 ? cycle : 3;
    Qword& target = mVu1.Data(UnpackAddress(u.mDone));
    for (int field = 0; field < 4; ++field)
    {
        uint32_t mask = u.mMasked ? (mMask >> ((line * 4 + field) * 2)) & 3 : 0;
        switch (mask)
        {
            case 0:
                // A filled quadword has no data, so its unmasked fields take the row and the mode
                // is ignored.
                if (!fromInput)
                {
                    target.w[field] = mRow[field];
                }
                else if (mMode == 1)
                {
                    target.w[field] = data[field] + mRow[field];
                }
                else if (mMode == 2)
                {
                    // Mode 2 accumulates: a row of 10 with inputs 1 and 1 writes 11 and 12, and
                    // the row keeps 12 for later commands.
                    mRow[field] += data[field];
                    target.w[field] = mRow[field];
                }
                else
                {
                    target.w[field] = data[field];
                }
                break;
            case 1:
                target.w[field] = mRow[field];
                break;
            case 2:
                // Chosen by the quadword's place in the cycle, not by the field.
                target.w[field] = mCol[line];
                break;
            default:
                break;
        }
    }
    ++u.mDone;
}

namespace
{
// An element of the unpack's format widened to the four fields it fills.
template <typename UnpackState>
void DecodeElement(const UnpackState& u, const uint8_t* bytes, uint32_t data[4])
{
    if (u.mBits == 5)
    {
        uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
        // Five bits become eight by shifting, so 0x1F gives 248; the single top bit gives 0 or
        // 128.
        data[0] = (value & 0x1F) << 3;
        data[1] = ((value >> 5) & 0x1F) << 3;
        data[2] = ((value >> 10) & 0x1F) << 3;
        data[3] = (value >> 15) << 7;
    }
    else
    {
        uint32_t bytesPer = u.mBits / 8;
        uint32_t component[4] = {};
        for (uint32_t c = 0; c < u.mComponents; ++c)
        {
            uint32_t value = 0;
            for (uint32_t b = 0; b < bytesPer; ++b)
            {
                value |= uint32_t(bytes[c * bytesPer + b]) << (8 * b);
            }
            component[c] = Widen(value, u.mBits, u.mUnsigned);
        }
        switch (u.mComponents)
        {
            case 1:
                data[0] = data[1] = data[2] = data[3] = component[0];
                break;
            case 2:
                data[0] = data[2] = component[0];
                data[1] = data[3] = component[1];
                break;
            case 3:
                data[0] = component[0];
                data[1] = component[1];
                data[2] = component[2];
                data[3] = 0;
                break;
            default:
                std::memcpy(data, component, sizeof(component));
                break;
        }
    }
}
} // namespace

void Vif1::UnpackElement(const uint8_t* bytes)
{
    uint32_t data[4];
    DecodeElement(mUnpack, bytes, data);
    WriteUnpacked(data, true);
}

// The bulk path stores decoded data without looking at row, column, mask or mode. It therefore
// needs every quadword to read input, mode 0, a mask that selects data everywhere, and input
// standing at the start of an element.
bool Vif1::CanUnpackInBulk() const
{
    const bool readsEveryElement = mWriteLength == 0 || mCycleLength >= mWriteLength;
    return mBulkUnpack && readsEveryElement && mMode == 0 && (!mUnpack.mMasked || mMask == 0) &&
           mUnpack.mPartialBytes == 0;
}

namespace
{
// DecodeElement for one format known at compile time: kBytes per component, little-endian.
template <uint32_t kComponents, uint32_t kBytes, bool kUnsigned>
void DecodeFixed(const uint8_t* bytes, uint32_t* data)
{
    // Starting at zero is what clears the fourth field in the final copy of three components.
    uint32_t component[4] = {};
    for (uint32_t c = 0; c < kComponents; ++c)
    {
        uint32_t value = 0;
        for (uint32_t b = 0; b < kBytes; ++b)
        {
            value |= uint32_t(bytes[c * kBytes + b]) << (8 * b);
        }
        component[c] = Widen(value, kBytes * 8, kUnsigned);
    }
    if constexpr (kComponents == 1)
    {
        data[0] = data[1] = data[2] = data[3] = component[0];
    }
    else if constexpr (kComponents == 2)
    {
        data[0] = data[2] = component[0];
        data[1] = data[3] = component[1];
    }
    else
    {
        // Three components leave w 0.
        std::memcpy(data, component, sizeof(component));
    }
}

using ElementDecoder = void (*)(const uint8_t*, uint32_t*);

template <uint32_t kComponents, uint32_t kBytes>
constexpr ElementDecoder kSignedDecoders = &DecodeFixed<kComponents, kBytes, false>;
template <uint32_t kComponents, uint32_t kBytes>
constexpr ElementDecoder kUnsignedDecoders = &DecodeFixed<kComponents, kBytes, true>;

// By components - 1, then 32, 16 and 8 bits, then signedness (unsigned second).
const ElementDecoder kDecoders[4][3][2] = {
    {{kSignedDecoders<1, 4>, kUnsignedDecoders<1, 4>},
     {kSignedDecoders<1, 2>, kUnsignedDecoders<1, 2>},
     {kSignedDecoders<1, 1>, kUnsignedDecoders<1, 1>}},
    {{kSignedDecoders<2, 4>, kUnsignedDecoders<2, 4>},
     {kSignedDecoders<2, 2>, kUnsignedDecoders<2, 2>},
     {kSignedDecoders<2, 1>, kUnsignedDecoders<2, 1>}},
    {{kSignedDecoders<3, 4>, kUnsignedDecoders<3, 4>},
     {kSignedDecoders<3, 2>, kUnsignedDecoders<3, 2>},
     {kSignedDecoders<3, 1>, kUnsignedDecoders<3, 1>}},
    {{kSignedDecoders<4, 4>, kUnsignedDecoders<4, 4>},
     {kSignedDecoders<4, 2>, kUnsignedDecoders<4, 2>},
     {kSignedDecoders<4, 1>, kUnsignedDecoders<4, 1>}},
};
} // namespace

// Replaces UnpackElement where CanUnpackInBulk holds. The caller makes sure that count whole
// elements are present and that no more than mCount - mDone are asked for. Addresses still go
// through UnpackAddress, so skipping and wrapping work as in the single-element path.
void Vif1::UnpackElements(const uint8_t* bytes, uint32_t count)
{
    Unpack& u = mUnpack;
    // Three or four 32-bit components already have the target's layout on a little-endian host, so
    // they are copied; one or two must be spread over the fields.
    const bool whole32 = u.mBits == 32 && u.mComponents >= 3;
    ElementDecoder decode = nullptr;
    if (u.mBits != 5)
    {
        // Position of the size in kDecoders: 32, 16 and 8 bits are 0, 1 and 2. The 5-bit format
        // has no entry and leaves decode null.
        const uint32_t width = u.mBits == 32 ? 0 : (u.mBits == 16 ? 1 : 2);
        decode = kDecoders[(u.mComponents - 1) & 3][width][u.mUnsigned ? 1 : 0];
    }
    for (uint32_t e = 0; e < count; ++e, bytes += u.mElementBytes)
    {
        uint32_t* target = mVu1.Data(UnpackAddress(u.mDone)).w;
        if (whole32)
        {
            std::memcpy(target, bytes, u.mElementBytes);
            if (u.mComponents == 3)
            {
                // The copy covers 12 bytes, so the fourth field would otherwise keep its old
                // content.
                target[3] = 0;
            }
        }
        else if (decode != nullptr)
        {
            decode(bytes, target);
        }
        else
        {
            DecodeElement(u, bytes, target);
        }
        ++u.mDone;
    }
}

void Vif1::UnpackFill()
{
    // These zeros never reach memory: without input, WriteUnpacked takes the row, the column or
    // nothing.
    uint32_t none[4] = {};
    WriteUnpacked(none, false);
}

// Counts in bytes, because elements need not end on word boundaries. Each round writes the fills
// that are due, then takes elements in bulk, singly or in pieces, until the quadwords are done or
// the input runs out.
size_t Vif1::TakeUnpack(const uint32_t* words, size_t count)
{
    Unpack& u = mUnpack;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
    size_t available = count * 4;
    size_t used = 0;
    for (;;)
    {
        // Fills come before the check for the end, so those after the last input element are
        // written without waiting for more words.
        while (u.mDone < u.mCount && !UnpackReadsInput(u.mDone))
        {
            UnpackFill();
        }
        if (u.mDone == u.mCount)
        {
            // What is left is the padding up to the next word.
            size_t skip = available - used < u.mBytesLeft ? available - used : u.mBytesLeft;
            used += skip;
            u.mBytesLeft -= uint32_t(skip);
            break;
        }
        if (CanUnpackInBulk())
        {
            const size_t whole =
                std::min<size_t>((available - used) / u.mElementBytes, size_t(u.mCount) - size_t(u.mDone));
            if (whole > 0)
            {
                UnpackElements(bytes + used, uint32_t(whole));
                used += whole * u.mElementBytes;
                u.mBytesLeft -= uint32_t(whole * u.mElementBytes);
                continue;
            }
        }
        if (u.mPartialBytes == 0 && available - used >= u.mElementBytes)
        {
            UnpackElement(bytes + used);
            used += u.mElementBytes;
            u.mBytesLeft -= u.mElementBytes;
            continue;
        }
        // An element split between two pieces of the stream.
        size_t take = u.mElementBytes - u.mPartialBytes;
        if (take > available - used)
        {
            take = available - used;
        }
        // The input has run out; mPartial and mDone keep the place for the next call.
        if (take == 0)
        {
            break;
        }
        // A 6-byte element arriving one word at a time keeps 4 bytes from the first word, takes 2
        // from the second and leaves the other 2 to start the next element.
        std::memcpy(u.mPartial + u.mPartialBytes, bytes + used, take);
        u.mPartialBytes += uint32_t(take);
        used += take;
        u.mBytesLeft -= uint32_t(take);
        if (u.mPartialBytes == u.mElementBytes)
        {
            UnpackElement(u.mPartial);
            u.mPartialBytes = 0;
        }
    }
    mWordsLeft = (u.mBytesLeft + 3) / 4;
    // The division is exact: the loop ends either with all given bytes used or with the command's
    // whole-word total consumed.
    return used / 4;
}
