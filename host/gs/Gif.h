#pragma once

#include <cstddef>
#include <cstdint>

class Gs;

// One 128-bit unit of GIF data as it lies in memory: w[0] holds bits 0-31.
struct alignas(16) Qword
{
    uint32_t w[4];
};

// The three ways into the GIF: PATH1 from VU1 (XGKICK), PATH2 from VIF1 (DIRECT), PATH3 from the GIF DMA channel.
enum class GifPath : uint8_t
{
    Path1 = 0,
    Path2 = 1,
    Path3 = 2,
};

// What a GIF tag says, as the tracer sees it.
struct GifTagInfo
{
    uint32_t mNloop;
    bool mEop;
    bool mPre;
    uint32_t mPrim;
    // 0 PACKED, 1 REGLIST, 2 and 3 IMAGE.
    uint32_t mFlg;
    // 1..16 (a tag's 0 means 16).
    uint32_t mNreg;
    uint64_t mRegs;
};

// Watches the GIF's traffic (transcript tests, the display-list tracer). Every call happens on the feeding thread,
// in the order of the data.
class GifObserver
{
public:
    virtual ~GifObserver() = default;
    virtual void OnGifTag(GifPath path, const GifTagInfo& tag) = 0;
    // A register write as the GS receives it (PACKED data already converted to the register's own format).
    virtual void OnGifRegister(GifPath path, uint32_t address, uint64_t value) = 0;
    virtual void OnGifImage(GifPath path, uint32_t qwords) = 0;
    // A fault in the data (its text was also reported).
    virtual void OnGifError(GifPath path, const char* text) = 0;
};

// The graphics interface: unpacks GIF packets (PACKED, REGLIST and IMAGE tags) into GS register writes and image
// transfers. Each path keeps its own packet state, so a packet may arrive in several pieces (a DIRECT command's data,
// one DMA tag's data) and goes on where the previous piece stopped.
//
// Faults are reported (HostReport) and stop the packet, never the process: a path whose data ends inside a tag's
// counts, a PATH1 packet that runs round the whole VU memory without ending.
class Gif
{
public:
    explicit Gif(Gs& gs);

    // XGKICK: reads one packet from VU1 data memory of memoryQwords quadwords, starting at the quadword address
    // (taken modulo the memory size; reading wraps at its end), up to and including the tag with the end-of-packet bit
    // and its data. Returns the number of quadwords read.
    uint32_t KickPath1(const Qword* vuMemory, uint32_t memoryQwords, uint32_t address);

    // Data of VIF1 DIRECT commands, in the pieces in which it arrives.
    void WritePath2(const Qword* data, size_t count);

    // Data of the GIF DMA channel, in the pieces in which it arrives.
    void WritePath3(const Qword* data, size_t count);

    // The path's source has ended (end of a DMA chain, end of a frame's list). A packet left inside a tag's counts is
    // reported and dropped; false when that happened. A packet that finished a tag without the end-of-packet bit is
    // waiting for its next tag, which is not a fault.
    bool EndPath(GifPath path);

    // True when the path is not inside a tag's data: between packets, or after a tag without the end-of-packet bit.
    bool IsPathIdle(GifPath path) const;

    // Drops every path's packet state (GS reset).
    void Reset();

    // Null removes the observer.
    void SetObserver(GifObserver* observer) { mObserver = observer; }

    // Number of faults seen since construction or the last Reset.
    uint32_t GetErrorCount() const { return mErrorCount; }

private:
    struct PathState
    {
        // Inside a tag's data.
        bool mInTag = false;
        bool mEop = false;
        uint32_t mFlg = 0;
        uint32_t mNreg = 0;
        uint64_t mRegs = 0;
        // Loops (PACKED, REGLIST) or quadwords (IMAGE) still owed to the current tag.
        uint32_t mLoopsLeft = 0;
        // Register of the current loop.
        uint32_t mRegIndex = 0;
        // The Q that PACKED ST sets and PACKED RGBAQ takes (1.0 at every tag). The hardware has one, but never
        // interleaves two paths' packets; the host keeps one per path so that pieces may interleave.
        uint32_t mQ = 0x3F800000;
    };

    // Feeds one quadword; true when it completed a packet (the end-of-packet tag's data is done).
    bool FeedQword(GifPath path, const Qword& q);
    void WriteData(GifPath path, const Qword* data, size_t count);
    // The PACKED data of the tag the path is inside, from data[0, count) as far as the tag reaches; returns the
    // quadwords taken, and sets ended when they completed a packet.
    size_t FeedPackedRun(GifPath path, const Qword* data, size_t count, bool& ended);
    void WritePacked(GifPath path, uint32_t descriptor, const Qword& q);
    // RGBAQ, ST, UV and FOG, which only set the GS's register.
    void WriteAttribute(GifPath path, uint32_t address, uint64_t value);
    // XYZ2, XYZF2, XYZ3 and XYZF3, which kick a vertex.
    void WritePosition(GifPath path, uint32_t address, uint64_t value);
    void WriteRegList(GifPath path, uint32_t descriptor, uint64_t value);
    void WriteRegister(GifPath path, uint32_t address, uint64_t value);
    void Fault(GifPath path, const char* format, ...) __attribute__((format(printf, 3, 4)));

    Gs& mGs;
    GifObserver* mObserver = nullptr;
    PathState mPaths[3];
    uint32_t mErrorCount = 0;
};
