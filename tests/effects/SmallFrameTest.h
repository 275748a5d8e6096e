#pragma once

#include "base/system/ScratchpadStack.h"
#include "core/object/GlobalContext.h"
#include "core/world/RendererFrameCounter.h"
#include "effects/EffectsLibrary.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

// The renderer on a 128 x 112 frame in virtual time for the view effects' drawing tests, the effects library
// registered; everything is put back when the test ends. StartRenderer inside the test body (it asserts).
class SmallFrameTest : public testing::Test
{
protected:
    static constexpr int kFrameWidth = 128;
    static constexpr int kFrameHeight = 112;

    SmallFrameTest() : mSavedContext(gGlobalContext)
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        RegisterEffects();
    }
    ~SmallFrameTest() override
    {
        if (HwRenderer::Get()->IsInitialised())
        {
            HwRenderer::Get()->Shutdown();
        }
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
        gGlobalContext.Assign(mSavedContext);
    }

    static void Settle()
    {
        for (int i = 0; i < 4000; ++i)
        {
            HostPoll();
        }
    }

    static void StartRenderer()
    {
        DisplaySettings settings;
        settings.mWidth = kFrameWidth;
        settings.mHeight = kFrameHeight;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = 1024 * 1024;
        settings.mMicroprogramBudget = 262144;
        ASSERT_EQ(HwRenderer::Get()->Init(settings), 1);
        Settle();
    }

    // The target's pixels as the GS holds them (a depth buffer's words too).
    static GsPicture ReadTarget(const RenderTarget& target)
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

    static void ExpectNoGsErrors()
    {
        EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
        EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
    }

    // Drawing switches the global context (the sky scene does); the next test starts from the one before.
    GlobalContext mSavedContext;
    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    uint32_t mSavedFrameCounter;
};
