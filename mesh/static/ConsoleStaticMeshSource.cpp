/*
 * Supplies a static mesh record from two places: an object-file reader that does the work itself,
 * or a plain range of memory. The memory source keeps a position that only moves forward and never
 * passes the size, so the remaining count cannot wrap. Its failure is sticky: after one refused
 * read or a call to Fail, every later read returns false.
 */
#include "mesh/static/ConsoleStaticMeshSource.h"

#include "base/system/Report.h"
#include "core/objectfile/CoreStreamReader.h"
#include "render/material/Material.h"

#include <cstring>

namespace
{

// Flag bits of an object file whose bulk data lies in its companion stream, and the one that defers contents to
// streaming.
constexpr uint8_t kStreamedDataFlags = 0x5;
constexpr uint8_t kDeferredDataFlag = 0x4;
constexpr uint32_t kWordBytes = 4;

} // namespace

bool ConsoleStaticMeshReaderSource::ReadAlignedWord(uint32_t& value)
{
    return mReader.ReadAlignedWord(value);
}

bool ConsoleStaticMeshReaderSource::ReadBytes(void* destination, uint64_t count)
{
    return mReader.ReadBytes(destination, count);
}

void ConsoleStaticMeshReaderSource::Align(uint32_t alignment)
{
    mReader.AlignBlock(alignment);
}

void ConsoleStaticMeshReaderSource::ReadMaterial(Material** slot)
{
    mReader.ReadObjectReference(reinterpret_cast<void**>(slot), &Material::StaticClassDescriptor, mOwner, true);
}

bool ConsoleStaticMeshReaderSource::IsDataStreamed() const
{
    // Both bits must be set: 0x5 is streamed and deferred, 0x4 alone is only deferred, 0x1 alone
    // is neither.
    return (mReader.GetFlags() & kStreamedDataFlags) == kStreamedDataFlags;
}

bool ConsoleStaticMeshReaderSource::IsDataDeferred() const
{
    return (mReader.GetFlags() & kDeferredDataFlag) != 0;
}

uint64_t ConsoleStaticMeshReaderSource::GetRemaining() const
{
    return mReader.GetRemaining();
}

void ConsoleStaticMeshReaderSource::Fail(const char* message)
{
    // The message goes in as an argument, so a percent sign inside it is not taken as a format.
    mReader.Fail("%s", message);
}

bool ConsoleStaticMeshByteSource::ReadAlignedWord(uint32_t& value)
{
    Align(kWordBytes);
    uint8_t bytes[kWordBytes];
    if (!ReadBytes(bytes, sizeof(bytes)))
    {
        value = 0;
        return false;
    }
    // Built byte by byte, so the result does not depend on the host's byte order: 01 02 00 00
    // gives 0x201.
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool ConsoleStaticMeshByteSource::ReadBytes(void* destination, uint64_t count)
{
    // Comparing with the bytes left avoids the overflow that position plus count could have. A
    // refused read moves neither the position nor any data.
    if (mFailed || count > mSize - mPosition)
    {
        mFailed = true;
        return false;
    }
    if (count != 0)
    {
        std::memcpy(destination, mData + mPosition, count);
    }
    mPosition += count;
    return true;
}

void ConsoleStaticMeshByteSource::Align(uint32_t alignment)
{
    // Rounds up, so position 5 with alignment 4 gives 8; in a 6-byte record it stops at 6. The
    // alignment must not be zero.
    const uint64_t aligned = (mPosition + alignment - 1) / alignment * alignment;
    mPosition = aligned < mSize ? aligned : mSize;
}

void ConsoleStaticMeshByteSource::ReadMaterial(Material** slot)
{
    // The word is consumed although its value is dropped, which keeps the fields after it in step.
    uint32_t reference = 0;
    if (ReadAlignedWord(reference))
    {
        *slot = nullptr;
    }
}

void ConsoleStaticMeshByteSource::Fail(const char* message)
{
    mFailed = true;
    ReportUnder("Mesh", "%s", message);
}
