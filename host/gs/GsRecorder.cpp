/*
 * Turns GIF traffic and drawn primitives into text. One recorder appends a line for each GIF event
 * as it arrives, naming registers through a lookup table, while the other keeps whole primitives
 * and formats them only when asked. The state that matters between calls is where the last image
 * line begins: the next image piece of the same path replaces that line with a larger total, and
 * any other line ends the run.
 */
#include "host/gs/GsRecorder.h"

#include <cinttypes>
#include <cstdio>

namespace
{
struct RegisterName
{
    uint32_t mAddress;
    const char* mName;
};

const RegisterName kRegisterNames[] = {
    {kGsPrim, "PRIM"},
    {kGsRgbaq, "RGBAQ"},
    {kGsSt, "ST"},
    {kGsUv, "UV"},
    {kGsXyzf2, "XYZF2"},
    {kGsXyz2, "XYZ2"},
    {kGsTex0_1, "TEX0_1"},
    {kGsTex0_2, "TEX0_2"},
    {kGsClamp_1, "CLAMP_1"},
    {kGsClamp_2, "CLAMP_2"},
    {kGsFog, "FOG"},
    {kGsXyzf3, "XYZF3"},
    {kGsXyz3, "XYZ3"},
    {kGsTex1_1, "TEX1_1"},
    {kGsTex1_2, "TEX1_2"},
    {kGsTex2_1, "TEX2_1"},
    {kGsTex2_2, "TEX2_2"},
    {kGsXyoffset_1, "XYOFFSET_1"},
    {kGsXyoffset_2, "XYOFFSET_2"},
    {kGsPrmodecont, "PRMODECONT"},
    {kGsPrmode, "PRMODE"},
    {kGsTexclut, "TEXCLUT"},
    {kGsScanmsk, "SCANMSK"},
    {kGsMiptbp1_1, "MIPTBP1_1"},
    {kGsMiptbp1_2, "MIPTBP1_2"},
    {kGsMiptbp2_1, "MIPTBP2_1"},
    {kGsMiptbp2_2, "MIPTBP2_2"},
    {kGsTexa, "TEXA"},
    {kGsFogcol, "FOGCOL"},
    {kGsTexflush, "TEXFLUSH"},
    {kGsScissor_1, "SCISSOR_1"},
    {kGsScissor_2, "SCISSOR_2"},
    {kGsAlpha_1, "ALPHA_1"},
    {kGsAlpha_2, "ALPHA_2"},
    {kGsDimx, "DIMX"},
    {kGsDthe, "DTHE"},
    {kGsColclamp, "COLCLAMP"},
    {kGsTest_1, "TEST_1"},
    {kGsTest_2, "TEST_2"},
    {kGsPabe, "PABE"},
    {kGsFba_1, "FBA_1"},
    {kGsFba_2, "FBA_2"},
    {kGsFrame_1, "FRAME_1"},
    {kGsFrame_2, "FRAME_2"},
    {kGsZbuf_1, "ZBUF_1"},
    {kGsZbuf_2, "ZBUF_2"},
    {kGsBitbltbuf, "BITBLTBUF"},
    {kGsTrxpos, "TRXPOS"},
    {kGsTrxreg, "TRXREG"},
    {kGsTrxdir, "TRXDIR"},
    {kGsHwreg, "HWREG"},
    {kGsSignal, "SIGNAL"},
    {kGsFinish, "FINISH"},
    {kGsLabel, "LABEL"},
};

// FLG is two bits wide, and its values 2 and 3 both print as IMAGE.
const char* const kFlgNames[4] = {"PACKED", "REGLIST", "IMAGE", "IMAGE"};
const char* const kPrimNames[8] = {"POINT", "LINE", "LINESTRIP", "TRIANGLE", "TRISTRIP", "TRIFAN", "SPRITE", "PRIM7"};
} // namespace

// A linear search; the result points at a string literal, so it stays valid for the whole run.
const char* GsRegisterName(uint32_t address)
{
    for (const RegisterName& entry : kRegisterNames)
    {
        if (entry.mAddress == address)
        {
            return entry.mName;
        }
    }
    return nullptr;
}

void GifTextDump::Clear()
{
    mText.clear();
    // Without this, the next image piece could resize the emptied text to an old line start.
    mImagePath = -1;
    mImageCount = 0;
}

void GifTextDump::Line(GifPath path, const std::string& text)
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "P%d ", static_cast<int>(path) + 1);
    mText += prefix;
    mText += text;
    mText += '\n';
    // Any line ends a run of image pieces, so OnGifImage has to set the path again after calling
    // this.
    mImagePath = -1;
}

void GifTextDump::OnGifTag(GifPath path, const GifTagInfo& tag)
{
    char text[160];
    // REGS holds four bits per descriptor, and those past NREG are masked off: NREG=1 prints 0x5E
    // as 0xE. NREG=16 takes the value unmasked, since shifting a 64-bit one by 64 is undefined.
    std::snprintf(text, sizeof text, "TAG NLOOP=%u EOP=%d PRE=%d PRIM=0x%03X FLG=%s NREG=%u REGS=0x%" PRIX64,
                  tag.mNloop, tag.mEop ? 1 : 0, tag.mPre ? 1 : 0, tag.mPrim, kFlgNames[tag.mFlg & 3], tag.mNreg,
                  static_cast<uint64_t>(tag.mNreg == 16 ? tag.mRegs : tag.mRegs & ((1ull << (4 * tag.mNreg)) - 1)));
    Line(path, text);
}

void GifTextDump::OnGifRegister(GifPath path, uint32_t address, uint64_t value)
{
    char text[80];
    const char* name = GsRegisterName(address);
    if (name != nullptr)
    {
        std::snprintf(text, sizeof text, "%s=0x%016" PRIX64, name, value);
    }
    else
    {
        std::snprintf(text, sizeof text, "REG_0x%02X=0x%016" PRIX64, address, value);
    }
    Line(path, text);
}

void GifTextDump::OnGifImage(GifPath path, uint32_t qwords)
{
    if (mImagePath == static_cast<int>(path))
    {
        mImageCount += qwords;
        // The old line is cut off and written again with the sum: 64 then 32 qwords leave a single
        // IMAGE 96.
        mText.resize(mImageLineStart);
    }
    else
    {
        mImageCount = qwords;
    }
    // Taken after the cut and before Line appends, so that it marks where this line begins.
    size_t start = mText.size();
    char text[32];
    std::snprintf(text, sizeof text, "IMAGE %u", mImageCount);
    Line(path, text);
    mImagePath = static_cast<int>(path);
    mImageLineStart = start;
}

void GifTextDump::OnGifError(GifPath path, const char* text)
{
    Line(path, std::string("ERROR ") + text);
}

std::string GsPrimitiveRecorder::ToText() const
{
    std::string out;
    for (const GsRecordedPrimitive& p : mPrimitives)
    {
        char line[160];
        // XYOFFSET keeps X in bits 0-15 and Y in bits 32-47, in sixteenths of a pixel like the
        // vertices: a vertex X of 28680 with an offset of 28672 prints as 0.5.
        int ofx = static_cast<int>(p.mXyoffset & 0xFFFF);
        int ofy = static_cast<int>((p.mXyoffset >> 32) & 0xFFFF);
        std::snprintf(line, sizeof line, "%s%s%s%s%s%s", kPrimNames[p.mPrim & 7], (p.mPrim & 0x08) ? " IIP" : "",
                      (p.mPrim & 0x10) ? " TME" : "", (p.mPrim & 0x20) ? " FGE" : "", (p.mPrim & 0x40) ? " ABE" : "",
                      (p.mPrim & 0x100) ? " FST" : "");
        out += line;
        for (uint32_t i = 0; i < p.mVertexCount; ++i)
        {
            const GsVertex& v = p.mVertices[i];
            std::snprintf(line, sizeof line, " | %.4g,%.4g z=%u f=%u c=%u,%u,%u,%u", (v.mX - ofx) / 16.0,
                          (v.mY - ofy) / 16.0, v.mZ, v.mF, v.mR, v.mG, v.mB, v.mA);
            out += line;
            if (p.mPrim & 0x10)
            {
                // FST chooses the fields: UV in sixteenths of a texel, otherwise the S, T and Q
                // floats. An untextured primitive prints neither.
                if (p.mPrim & 0x100)
                {
                    std::snprintf(line, sizeof line, " uv=%.4g,%.4g", v.mU / 16.0, v.mV / 16.0);
                }
                else
                {
                    std::snprintf(line, sizeof line, " stq=%.6g,%.6g,%.6g", v.mS, v.mT, v.mQ);
                }
                out += line;
            }
        }
        out += '\n';
    }
    return out;
}
