#pragma once

#include "host/gs/GsOutput.h"
#include "host/gs/Vif1.h"
#include "host/gs/Vu1.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwLayer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/Vu1Memory.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"
#include "tests/render/core/RendererTestSupport.h"

#include <cstring>
#include <ostream>
#include <vector>

inline bool operator==(const Qword& a, const Qword& b)
{
    return std::memcmp(a.w, b.w, sizeof(a.w)) == 0;
}

inline std::ostream& operator<<(std::ostream& out, const Qword& q)
{
    return out << "{" << q.w[0] << ", " << q.w[1] << ", " << q.w[2] << ", " << q.w[3] << "}";
}

// What VU1 data memory holds when a batch's program is called: the half the batch was unpacked into, read at the
// MSCAL (VIF1 reports a code before it acts on it).
struct RecordedBatch
{
    uint32_t mTops;
    Qword mHeader[2];
    // Component data by the header's addresses: XYZ_OBJ, NORMAL, DIFFUSE, the first texture pair.
    std::vector<Qword> mComponents[4];
    std::vector<Qword> mParameters;
    std::vector<Qword> mConstants;
};

class BatchRecorder : public Vif1Observer
{
public:
    BatchRecorder() : mVif(GraphicsPath::Get().GetVif1()), mVu(GraphicsPath::Get().GetVu1()) { mVif.SetObserver(this); }
    ~BatchRecorder() override { mVif.SetObserver(nullptr); }

    void OnVifCode(uint32_t code) override
    {
        constexpr uint32_t kMscal = 0x14;
        if ((code >> 24 & 0x7F) != kMscal || (code & kVuMicroAddressMask) == DirectKickAddress())
        {
            return;
        }
        RecordedBatch batch;
        batch.mTops = mVif.GetTops();
        batch.mHeader[0] = mVu.Data(batch.mTops + kVu1Header0);
        batch.mHeader[1] = mVu.Data(batch.mTops + kVu1Header1);
        uint32_t n = batch.mHeader[0].w[0];
        for (int c = 0; c < 4; ++c)
        {
            uint32_t address = batch.mHeader[1].w[c];
            for (uint32_t i = 0; address != 0 && i < n; ++i)
            {
                batch.mComponents[c].push_back(mVu.Data(batch.mTops + address + i));
            }
        }
        for (uint32_t q = 0; q < kVu1ParameterQwords; ++q)
        {
            batch.mParameters.push_back(mVu.Data(batch.mTops + kVu1Parameters + q));
        }
        for (uint32_t q = 0; q < kVu1ConstantQwords; ++q)
        {
            batch.mConstants.push_back(mVu.Data(batch.mTops + kVu1Constants + q));
        }
        mBatches.push_back(batch);
    }

    // The GS packets of the frame (clears, set-up) go through the direct-kick program: those calls are not batches.
    static uint32_t DirectKickAddress()
    {
        const ComposedProgram* kick = MicroprogramCache::GetDirectKickProgram();
        return kick ? kick->mResidentPosition & kVuMicroAddressMask : kVuNotResident;
    }

    std::vector<RecordedBatch> mBatches;

private:
    Vif1& mVif;
    Vu1& mVu;
};

// A renderer with a display list large enough for draws (they need 51,200 bytes free), on a 128 x 64 frame.
class BatchTest : public RendererTest
{
protected:
    void StartRenderer(uint32_t listBytes = 256 * 1024)
    {
        DisplaySettings settings = SmallDisplay();
        settings.mDisplayListSize = listBytes;
        ASSERT_EQ(HwRenderer::Get()->Init(settings), 1);
        SettleFrames();
    }

    // A frame that is drawn into: cleared to black, the render state reset (screen space).
    RenderTarget* BeginDrawing(uint32_t clearColour = 0xFF000000)
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        RenderTarget* target = renderer->GetFrameBuffer(0);
        renderer->Clear(1, clearColour, 1, 1.0f);
        renderer->ResetRenderState();
        return target;
    }

    static void EndDrawing()
    {
        HwRenderer::Get()->EndFrame();
        SettleFrames();
    }

    static GsPicture ReadFrame(const RenderTarget& target)
    {
        GsPicture picture;
        picture.mWidth = target.mWidth;
        picture.mHeight = target.mHeight;
        picture.mRgba.resize(size_t(picture.mWidth) * size_t(picture.mHeight) * 4);
        EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(target.mGsBlock, target.mBufferWidth,
                                                                 target.mPixelFormat, 0, 0, picture.mWidth,
                                                                 picture.mHeight, picture.mRgba.data()));
        return picture;
    }

    // Draws the array with the layer in a frame of its own and records its batches.
    static std::vector<RecordedBatch> DrawAndRecord(const HwLayer& layer, int32_t type, VertexArray* array,
                                                    IndexArray* indices = nullptr, int32_t first = 0, int32_t count = 0)
    {
        BatchRecorder recorder;
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        renderer->ResetRenderState();
        renderer->ApplyBlendMode(layer);
        if (indices)
        {
            renderer->DrawIndexedArray(type, array, indices, first, count);
        }
        else
        {
            renderer->DrawArray(type, array, first, count);
        }
        EndDrawing();
        return recorder.mBatches;
    }

    // The graphics path took everything without a fault, and nothing was reported.
    static void ExpectCleanRun()
    {
        GraphicsPath& path = GraphicsPath::Get();
        EXPECT_EQ(path.GetVif1().GetErrorCount(), 0u);
        EXPECT_EQ(path.GetDmac().GetErrorCount(), 0u);
        EXPECT_EQ(path.GetGs().GetErrorCount(), 0u);
        for (const std::string& report : SystemReportCapture::Reports())
        {
            ADD_FAILURE() << report;
        }
    }
};

// A vertex's position, and its colour as blue, green, red, alpha bytes.
struct TestVertex
{
    float mPosition[3];
    uint8_t mBgra[4];
};

// An array of the format filled with the vertices' positions and (when the format has them) colours.
inline VertexArray* MakeVertexArray(uint32_t format, const std::vector<TestVertex>& vertices)
{
    VertexArray* array = VertexArray::Create(int32_t(vertices.size()), format, 2);
    array->Lock(kVertexLockWrite);
    uint8_t* positions = array->GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        std::memcpy(positions + 12 * i, vertices[i].mPosition, 12);
        if (colours)
        {
            std::memcpy(colours + 4 * i, vertices[i].mBgra, 4);
        }
    }
    array->Unlock(kVertexLockWrite);
    return array;
}

// Vertex i at (i, 0, 0): batches show which vertices they carry by their x.
inline std::vector<TestVertex> NumberedVertices(int count)
{
    std::vector<TestVertex> vertices(size_t(count), TestVertex{});
    for (int i = 0; i < count; ++i)
    {
        vertices[size_t(i)] = {{float(i), 0, 0}, {1, 2, 3, 255}};
    }
    return vertices;
}

// The x of every position of a batch, as the vertex numbers of NumberedVertices.
inline std::vector<int> VertexNumbers(const RecordedBatch& batch)
{
    std::vector<int> numbers;
    for (const Qword& q : batch.mComponents[0])
    {
        float x;
        std::memcpy(&x, &q.w[0], 4);
        numbers.push_back(int(x));
    }
    return numbers;
}

inline std::vector<int> Range(int first, int last)
{
    std::vector<int> values;
    for (int i = first; i <= last; ++i)
    {
        values.push_back(i);
    }
    return values;
}

// An untextured, unculled layer of the blend mode that draws the vertex colour, its depth test always passing.
inline HwLayer PlainLayer(int32_t lightingMode = 1)
{
    HwLayer layer(kBlendWrite, 0, 1, kCompareAlways, nullptr, 0, 1, 0);
    layer.mLightingMode = lightingMode;
    return layer;
}
