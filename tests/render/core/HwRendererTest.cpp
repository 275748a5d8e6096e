#include "tests/render/core/RendererTestSupport.h"

#include "host/gs/GsMemoryLayout.h"
#include "host/system/HostDisplay.h"
#include "render/core/DisplayListBuilder.h"

#include <cstring>

namespace
{
// The pixel as RGBA8 bytes in a word (red lowest).
uint32_t ReadPixel(const RenderTarget& target, int x, int y)
{
    uint8_t rgba[4] = {};
    EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(target.mGsBlock, target.mBufferWidth, target.mPixelFormat,
                                                             x, y, 1, 1, rgba));
    uint32_t value;
    std::memcpy(&value, rgba, 4);
    return value;
}
} // namespace

TEST_F(RendererTest, ClearedFrameHoldsTheClearColour)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    renderer->BeginFrame();
    RenderTarget* drawn = renderer->GetFrameBuffer(0);
    renderer->Clear(1, 0xFF204080, 1, 1.0f);
    renderer->EndFrame();
    SettleFrames();
    EXPECT_EQ(ReadPixel(*drawn, 0, 0) & 0xFFFFFF, 0x804020u);
    EXPECT_EQ(ReadPixel(*drawn, 127, 63) & 0xFFFFFF, 0x804020u);
    EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetDmac().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}
