/*
 * Decodes GIF packets quadword by quadword and hands the results to the GS as register writes and
 * image data. A path is either waiting for a tag or inside one: FeedQword reads the tag into that
 * path's state, and the data after it is unpacked by the tag's format until its loops run out.
 * WriteData (PATH2 and PATH3) and KickPath1 share this state machine and send long PACKED
 * stretches through FeedPackedRun. As the state lives in mPaths between calls, a source must call
 * EndPath when its data stops, so that a half-read tag does not swallow the next packet.
 */
#include "host/gs/Gif.h"

#include "host/gs/Gs.h"
#include "host/system/HostReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace
{
constexpr uint32_t kFlgPacked = 0;
constexpr uint32_t kFlgRegList = 1;

// Register address of a REGLIST or PACKED descriptor that names one directly (A+D and NOP excluded).
constexpr uint32_t kDescriptorRegister[16] = {kGsPrim,   kGsRgbaq,  kGsSt,      kGsUv,      kGsXyzf2, kGsXyz2,
                                              kGsTex0_1, kGsTex0_2, kGsClamp_1, kGsClamp_2, kGsFog,   0xFF,
                                              kGsXyzf3,  kGsXyz3,   0xFF,       0xFF};

int PathNumber(GifPath path)
{
    return static_cast<int>(path) + 1;
}
} // namespace

Gif::Gif(Gs& gs) : mGs(gs) {}

void Gif::Reset()
{
    for (PathState& state : mPaths)
    {
        state = PathState();
    }
    mErrorCount = 0;
}

bool Gif::IsPathIdle(GifPath path) const
{
    return !mPaths[static_cast<int>(path)].mInTag;
}

// The text is cut to 255 characters if longer. The error count rises before the report and the
// observer call, so an observer that reads the count already sees this fault included.
void Gif::Fault(GifPath path, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ++mErrorCount;
    HostReport("GIF PATH%d: %s", PathNumber(path), text);
    if (mObserver != nullptr)
    {
        mObserver->OnGifError(path, text);
    }
}

void Gif::WriteRegister(GifPath path, uint32_t address, uint64_t value)
{
    if (mObserver != nullptr)
    {
        mObserver->OnGifRegister(path, address, value);
    }
    mGs.WriteRegister(address, value);
}

// With an observer the write takes the general route, so that OnGifRegister sees it in data order;
// without one it goes to the GS's attribute entry directly. WritePosition makes the same choice
// for vertices.
void Gif::WriteAttribute(GifPath path, uint32_t address, uint64_t value)
{
    if (mObserver != nullptr)
    {
        WriteRegister(path, address, value);
        return;
    }
    mGs.WriteAttribute(address, value);
}

void Gif::WritePosition(GifPath path, uint32_t address, uint64_t value)
{
    if (mObserver != nullptr)
    {
        WriteRegister(path, address, value);
        return;
    }
    mGs.WritePosition(address, value);
}

void Gif::WritePacked(GifPath path, uint32_t descriptor, const Qword& q)
{
    uint32_t& pathQ = mPaths[static_cast<int>(path)].mQ;
    uint64_t low = static_cast<uint64_t>(q.w[1]) << 32 | q.w[0];
    switch (descriptor)
    {
        case 0x0:
            WriteRegister(path, kGsPrim, low & 0x7FF);
            break;
        case 0x1:
            // Q is not in this quadword: it is the value the last ST left in pathQ, or 1.0 if the
            // tag has had none. A list must therefore name ST before RGBAQ for a vertex to get its
            // own Q.
            WriteAttribute(path, kGsRgbaq,
                           (q.w[0] & 0xFF) | (q.w[1] & 0xFF) << 8 | (q.w[2] & 0xFF) << 16 |
                               static_cast<uint64_t>(q.w[3] & 0xFF) << 24 | static_cast<uint64_t>(pathQ) << 32);
            break;
        case 0x2:
            pathQ = q.w[2];
            WriteAttribute(path, kGsSt, low);
            break;
        case 0x3:
            WriteAttribute(path, kGsUv, (q.w[0] & 0x3FFF) | (q.w[1] & 0x3FFF) << 16);
            break;
        case 0x4:
        case 0xC:
        {
            // Bit 15 of the top word turns the write into the XYZF3 form, which queues the vertex
            // without drawing. Descriptor 0xC does so whatever the bit says.
            bool adc = descriptor == 0xC || (q.w[3] & 0x8000) != 0;
            // Z and fog each sit four bits up in their words: w[2] = 0x00012340 gives Z 0x1234,
            // and w[3] = 0x00000FF0 gives fog 0xFF.
            uint64_t value = (q.w[0] & 0xFFFF) | (q.w[1] & 0xFFFF) << 16 |
                             static_cast<uint64_t>((q.w[2] >> 4) & 0xFFFFFF) << 32 |
                             static_cast<uint64_t>((q.w[3] >> 4) & 0xFF) << 56;
            WritePosition(path, adc ? kGsXyzf3 : kGsXyzf2, value);
            break;
        }
        case 0x5:
        case 0xD:
        {
            bool adc = descriptor == 0xD || (q.w[3] & 0x8000) != 0;
            uint64_t value = (q.w[0] & 0xFFFF) | (q.w[1] & 0xFFFF) << 16 | static_cast<uint64_t>(q.w[2]) << 32;
            WritePosition(path, adc ? kGsXyz3 : kGsXyz2, value);
            break;
        }
        case 0xA:
            WriteAttribute(path, kGsFog, static_cast<uint64_t>((q.w[3] >> 4) & 0xFF) << 56);
            break;
        case 0xE:
            // A+D: the low 64 bits are the value and the low byte of w[2] names the register, so a
            // packet can reach any register address, including ones the GS then rejects.
            WriteRegister(path, q.w[2] & 0xFF, low);
            break;
        case 0xB:
        case 0xF:
            break;
        default:
            WriteRegister(path, kDescriptorRegister[descriptor], low);
            break;
    }
}

void Gif::WriteRegList(GifPath path, uint32_t descriptor, uint64_t value)
{
    uint32_t address = kDescriptorRegister[descriptor & 15];
    // Descriptors 0xB, 0xE and 0xF have no register here. Their value is skipped, but the caller
    // still counts it as one of the loop's registers.
    if (address != 0xFF)
    {
        WriteRegister(path, address, value);
    }
}

bool Gif::FeedQword(GifPath path, const Qword& q)
{
    PathState& s = mPaths[static_cast<int>(path)];
    if (!s.mInTag)
    {
        GifTagInfo tag;
        tag.mNloop = q.w[0] & 0x7FFF;
        tag.mEop = (q.w[0] & 0x8000) != 0;
        tag.mPre = (q.w[1] & 0x4000) != 0;
        tag.mPrim = (q.w[1] >> 15) & 0x7FF;
        tag.mFlg = (q.w[1] >> 26) & 3;
        tag.mNreg = q.w[1] >> 28;
        tag.mNreg = tag.mNreg == 0 ? 16 : tag.mNreg;
        tag.mRegs = static_cast<uint64_t>(q.w[3]) << 32 | q.w[2];
        if (mObserver != nullptr)
        {
            mObserver->OnGifTag(path, tag);
        }
        // Q returns to 1.0 at the tag, before any of its data, so a Q from an earlier tag cannot
        // leak into this one.
        s.mQ = 0x3F800000;
        // The tag's PRIM must be written before its data, because a PRIM write empties the GS's
        // vertex queue. REGLIST and IMAGE tags ignore the field.
        if (tag.mPre && tag.mFlg == kFlgPacked)
        {
            WriteRegister(path, kGsPrim, tag.mPrim);
        }
        s.mEop = tag.mEop;
        s.mFlg = tag.mFlg;
        s.mNreg = tag.mNreg;
        s.mRegs = tag.mRegs;
        s.mLoopsLeft = tag.mNloop;
        s.mRegIndex = 0;
        // A tag with NLOOP 0 has no data: the path stays ready for another tag, and the packet
        // ends here if the end-of-packet bit is set.
        s.mInTag = tag.mNloop != 0;
        return !s.mInTag && s.mEop;
    }
    if (s.mFlg == kFlgPacked)
    {
        // Descriptors are taken from the lowest nibble up. With mRegs = 0x412 and mNreg = 3, the
        // quadwords of a loop are ST (2), RGBAQ (1) and XYZF2 (4); NLOOP 2 then takes six
        // quadwords.
        WritePacked(path, static_cast<uint32_t>(s.mRegs >> (4 * s.mRegIndex)) & 15, q);
        if (++s.mRegIndex == s.mNreg)
        {
            s.mRegIndex = 0;
            --s.mLoopsLeft;
        }
    }
    else if (s.mFlg == kFlgRegList)
    {
        // Two 64-bit values per quadword; the second half of the last quadword is padding when the count is odd.
        for (uint32_t half = 0; half < 2 && s.mLoopsLeft != 0; ++half)
        {
            uint64_t value = static_cast<uint64_t>(q.w[2 * half + 1]) << 32 | q.w[2 * half];
            WriteRegList(path, static_cast<uint32_t>(s.mRegs >> (4 * s.mRegIndex)) & 15, value);
            if (++s.mRegIndex == s.mNreg)
            {
                s.mRegIndex = 0;
                --s.mLoopsLeft;
            }
        }
    }
    else
    {
        if (mObserver != nullptr)
        {
            mObserver->OnGifImage(path, 1);
        }
        mGs.WriteImage(&q, 1);
        --s.mLoopsLeft;
    }
    if (s.mLoopsLeft != 0)
    {
        return false;
    }
    s.mInTag = false;
    return s.mEop;
}

// The path must be inside a PACKED tag with at least one loop left. The run stops at the tag's end
// or after count quadwords, and a partial loop is kept in mRegIndex for the next call.
size_t Gif::FeedPackedRun(GifPath path, const Qword* data, size_t count, bool& ended)
{
    PathState& s = mPaths[static_cast<int>(path)];
    size_t i = 0;
    while (i < count)
    {
        WritePacked(path, static_cast<uint32_t>(s.mRegs >> (4 * s.mRegIndex)) & 15, data[i]);
        ++i;
        if (++s.mRegIndex == s.mNreg)
        {
            s.mRegIndex = 0;
            if (--s.mLoopsLeft == 0)
            {
                s.mInTag = false;
                ended = s.mEop;
                return i;
            }
        }
    }
    ended = false;
    return i;
}

// Packet ends are not acted on here: the data may hold several packets back to back, and whatever
// follows a finished tag is read as the next tag. Just tags and REGLIST data go through FeedQword.
void Gif::WriteData(GifPath path, const Qword* data, size_t count)
{
    PathState& s = mPaths[static_cast<int>(path)];
    size_t i = 0;
    while (i < count)
    {
        if (s.mInTag && s.mFlg == kFlgPacked)
        {
            // A tag's PACKED data in one loop, as far as this call reaches.
            bool ended;
            i += FeedPackedRun(path, data + i, count - i, ended);
            continue;
        }
        if (s.mInTag && s.mFlg >= 2)
        {
            // Image data goes to the GS in one piece as far as this tag and this call reach.
            size_t run = count - i < s.mLoopsLeft ? count - i : s.mLoopsLeft;
            if (mObserver != nullptr)
            {
                mObserver->OnGifImage(path, static_cast<uint32_t>(run));
            }
            mGs.WriteImage(data + i, run);
            s.mLoopsLeft -= static_cast<uint32_t>(run);
            s.mInTag = s.mLoopsLeft != 0;
            i += run;
            continue;
        }
        FeedQword(path, data[i]);
        ++i;
    }
}

uint32_t Gif::KickPath1(const Qword* vuMemory, uint32_t memoryQwords, uint32_t address)
{
    if (memoryQwords == 0)
    {
        return 0;
    }
    // A reference, not a copy: the loop must see the tag state that FeedQword and FeedPackedRun
    // change.
    const PathState& s = mPaths[0];
    uint32_t i = 0;
    while (i < memoryQwords)
    {
        // With 1024 quadwords and address 1020, the seventh quadword (i = 6) comes from 1026 %
        // 1024 = 2.
        const uint32_t at = (address + i) % memoryQwords;
        if (s.mInTag && s.mFlg == kFlgPacked)
        {
            // A tag's PACKED data in one loop, as far as the packet and the memory's end reach.
            bool ended;
            // FeedPackedRun reads straight ahead, so its run is cut both at the quadwords not yet
            // visited and at the physical end of memory; the next pass of the loop goes on from
            // quadword 0.
            i += static_cast<uint32_t>(
                FeedPackedRun(GifPath::Path1, vuMemory + at, std::min(memoryQwords - i, memoryQwords - at), ended));
            if (ended)
            {
                return i;
            }
            continue;
        }
        ++i;
        if (FeedQword(GifPath::Path1, vuMemory[at]))
        {
            return i;
        }
    }
    Fault(GifPath::Path1,
          "the packet at VU address 0x%03X runs round all %u quadwords of VU memory without ending; "
          "stopped",
          address % memoryQwords, memoryQwords);
    // Without this the next kick would take its first quadword for data of the abandoned tag.
    mPaths[0] = PathState();
    return memoryQwords;
}

void Gif::WritePath2(const Qword* data, size_t count)
{
    WriteData(GifPath::Path2, data, count);
}

void Gif::WritePath3(const Qword* data, size_t count)
{
    WriteData(GifPath::Path3, data, count);
}

bool Gif::EndPath(GifPath path)
{
    PathState& s = mPaths[static_cast<int>(path)];
    if (!s.mInTag)
    {
        return true;
    }
    Fault(path, "the data ended inside a GIF tag with %u of its loops still to come; the tag is dropped", s.mLoopsLeft);
    s = PathState();
    return false;
}
