#pragma once

#include "host/gs/Gif.h"
#include "host/gs/Gs.h"
#include "host/gs/Vu1.h"
#include "render/core/Vu1Memory.h"
#include "render/core/Vu1ModuleMath.h"
#include "render/core/VuModuleId.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// VU1 with a GS behind it, for running module routines one at a time on a batch laid out by hand, and what their
// kicks sent: every GIF tag and register write of PATH1, in order.
namespace vu1test
{
struct GifLine
{
    // 't' tag (mValue = NLOOP, mAddress = the tag's register count NREG, mEop), 'r' register write.
    char mKind;
    uint64_t mValue;
    uint32_t mAddress;
    bool mEop;
    uint32_t mPrim;
};

class GifLines : public GifObserver
{
public:
    void OnGifTag(GifPath, const GifTagInfo& tag) override
    {
        mLines.push_back({'t', tag.mNloop, tag.mNreg, tag.mEop, tag.mPrim});
    }
    void OnGifRegister(GifPath, uint32_t address, uint64_t value) override
    {
        mLines.push_back({'r', value, address, false, 0});
    }
    void OnGifImage(GifPath, uint32_t) override {}
    void OnGifError(GifPath, const char*) override { ++mErrors; }

    std::vector<GifLine> mLines;
    int mErrors = 0;
};

// Every primitive the GS draws, in order.
class GsPrimitives : public GsObserver
{
public:
    void OnGsPrimitive(const GsRecordedPrimitive& primitive) override { mPrimitives.push_back(primitive); }

    std::vector<GsRecordedPrimitive> mPrimitives;
};

class Vu1ModuleHarness
{
public:
    Vu1ModuleHarness()
    {
        mGs = std::make_unique<Gs>();
        mVu = std::make_unique<Vu1>(mGs->GetGif());
        mGs->GetGif().SetObserver(&mGif);
        mGs->SetObserver(&mGsPrimitives);
        SetTops(0);
    }
    ~Vu1ModuleHarness()
    {
        mGs->SetObserver(nullptr);
        mGs->GetGif().SetObserver(nullptr);
    }

    Vu1& Vu() { return *mVu; }
    Gs& GetGs() { return *mGs; }
    const std::vector<GifLine>& Kicked() const { return mGif.mLines; }
    int GifErrors() const { return mGif.mErrors; }

    // The half the batch lies in; vi03 follows, as INIT would set it.
    void SetTops(uint32_t tops)
    {
        mTops = tops;
        mVu->SetVi(kVuRegTops, tops);
    }
    uint32_t Tops() const { return mTops; }

    // TOPS-relative quadwords.
    Qword& At(uint32_t offset) { return mVu->Data(mTops + offset); }
    void SetFloats(uint32_t offset, VuVector value) { mVu->SetVector(mTops + offset, value); }
    void SetInts(uint32_t offset, int32_t x, int32_t y, int32_t z, int32_t w)
    {
        At(offset) = {{uint32_t(x), uint32_t(y), uint32_t(z), uint32_t(w)}};
    }
    // qN of the constant block.
    void SetConstant(uint32_t n, VuVector value) { SetFloats(kVu1Constants + n, value); }
    VuVector Constant(uint32_t n) const { return mVu->GetVector(mTops + kVu1Constants + n); }

    // The output buffer named by the output base word, and a vertex's quadwords in it.
    uint32_t OutputBase() const { return mVu->Data(kVu1OutputBaseWordAddress).w[3]; }
    const Qword& OutputQword(uint32_t base, uint32_t vertex, uint32_t which) const
    {
        return mVu->Data(base + kVu1OutputVertexQwords * vertex + which);
    }
    uint32_t Marks(uint32_t base, uint32_t vertex) const
    {
        return OutputQword(base, vertex, kVu1OutputXyzf).w[3] & 0xFFFF;
    }

    void SetMarks(uint32_t base, uint32_t vertex, uint32_t marks)
    {
        mVu->Data(base + kVu1OutputVertexQwords * vertex + kVu1OutputXyzf).w[3] = marks;
    }

    // vf28-vf31 as INIT leaves them: the screen matrix from the viewport (q0, q1) and the clip matrix (q4-q7).
    void SetScreenMatrixFromConstants()
    {
        VuVector q0 = Constant(kVuQViewport);
        VuVector q1 = Constant(kVuQViewportSize);
        for (uint32_t row = 0; row < 4; ++row)
        {
            VuVector c = Constant(kVuQClipMatrix + row);
            mVu->SetVf(kVuRegScreenMatrix + row,
                       {c.x * q1.z + q0.x * c.w, c.y * q1.w + q0.y * c.w, c.z * q0.w + q0.z * c.w, c.w});
        }
    }

    // Runs a module's routine as its host call would.
    void Run(VuModuleId id)
    {
        Vu1HostCall routine = Vu1::GetHostCall(VuModuleHostCall(id));
        ASSERT_NE(routine, nullptr) << "no routine for module " << static_cast<int>(id);
        routine(*mVu);
    }

    // A program start in the half at tops (XTOP), as MSCAL gives it to INIT and the later entries; the program is
    // one instruction that ends at once, at the top of micro memory.
    void StartProgramIn(uint32_t tops)
    {
        constexpr uint32_t kStop = kVu1MicroInstructions - 2;
        mVu->SetInstruction(kStop, kVuLowerNop, kVuUpperNop | kVuUpperEBit);
        mVu->SetInstruction(kStop + 1, kVuLowerNop, kVuUpperNop);
        ASSERT_TRUE(mVu->Start(kStop, tops, 0));
        SetTops(tops);
    }

    // Header words of the batch: H0 = {n, 3n, 3 x ((n + 3) rounded down to 4), w}, and H1's addresses.
    void SetHeader(uint32_t n, uint32_t h0w, uint32_t positions, uint32_t normals, uint32_t diffuse, uint32_t coords)
    {
        At(kVu1Header0) = {{n, 3 * n, 3 * ((n + 3) & ~3u), h0w}};
        At(kVu1Header1) = {{positions, normals, diffuse, coords}};
    }

    // A constant block whose object-to-clip matrix is the identity, so that INIT's screen matrix maps p to
    // (centre x + p.x half width, centre y + p.y half height, depth offset + p.z depth scale) with clip w 1.
    void SetIdentityScreen(VuVector viewport, float halfWidth, float halfHeight)
    {
        SetConstant(kVuQViewport, viewport);
        SetConstant(kVuQViewportSize, {1.0f / 8.0f, 1.0f / 8.0f, halfWidth, halfHeight});
        SetConstant(kVuQClipMatrix + 0, {1, 0, 0, 0});
        SetConstant(kVuQClipMatrix + 1, {0, 1, 0, 0});
        SetConstant(kVuQClipMatrix + 2, {0, 0, 1, 0});
        SetConstant(kVuQClipMatrix + 3, {0, 0, 0, 1});
    }

    // The output base word (the buffer the next pass writes).
    void SetOutputBase(uint32_t base) { mVu->Data(kVu1OutputBaseWordAddress).w[3] = base; }

    // Primitives the GS drew, with their vertices.
    const std::vector<GsRecordedPrimitive>& Primitives() const { return mGsPrimitives.mPrimitives; }

private:
    std::unique_ptr<Gs> mGs;
    std::unique_ptr<Vu1> mVu;
    GifLines mGif;
    GsPrimitives mGsPrimitives;
    uint32_t mTops = 0;
};
} // namespace vu1test
