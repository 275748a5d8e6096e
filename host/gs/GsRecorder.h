#pragma once

#include "host/gs/Gs.h"

#include <string>
#include <vector>

// The name of a general register ("TEX0_1"), or null for an address without one.
const char* GsRegisterName(uint32_t address);

// A text transcript of GIF traffic, one line per tag, register write, image piece and fault, for transcript tests:
//   P2 TAG NLOOP=3 EOP=0 PRE=0 PRIM=0x000 FLG=PACKED NREG=1 REGS=0xE
//   P2 BITBLTBUF=0x0001000000002000
//   P2 IMAGE 64
// Consecutive image pieces of one path are merged into one line.
class GifTextDump : public GifObserver
{
public:
    void OnGifTag(GifPath path, const GifTagInfo& tag) override;
    void OnGifRegister(GifPath path, uint32_t address, uint64_t value) override;
    void OnGifImage(GifPath path, uint32_t qwords) override;
    void OnGifError(GifPath path, const char* text) override;

    const std::string& GetText() const { return mText; }
    void Clear();

private:
    void Line(GifPath path, const std::string& text);

    std::string mText;
    // Path and count of the image line being merged, -1 when the last line is something else.
    int mImagePath = -1;
    uint32_t mImageCount = 0;
    size_t mImageLineStart = 0;
};

// Keeps every primitive the GS draws.
class GsPrimitiveRecorder : public GsObserver
{
public:
    void OnGsPrimitive(const GsRecordedPrimitive& primitive) override { mPrimitives.push_back(primitive); }

    const std::vector<GsRecordedPrimitive>& GetPrimitives() const { return mPrimitives; }
    void Clear() { mPrimitives.clear(); }

    // One line per primitive: type, flags and vertices (window position in pixels after XYOFFSET, Z, colour,
    // texture coordinates).
    std::string ToText() const;

private:
    std::vector<GsRecordedPrimitive> mPrimitives;
};
