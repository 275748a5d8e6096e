#pragma once

#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <string>

// The renderer of the console mesh draw tests on a 128 x 64 frame, its graphics path, scratchpad and program cache
// from their starting state and put back afterwards, in virtual time with the reports kept.
class ConsoleDrawTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kBackground = 0xFF000000;

    ConsoleDrawTest()
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        DisplaySettings settings;
        settings.mWidth = 128;
        settings.mHeight = 64;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = 256 * 1024;
        settings.mMicroprogramBudget = 262144;
        EXPECT_EQ(HwRenderer::Get()->Init(settings), 1);
        Settle();
    }
    ~ConsoleDrawTest() override
    {
        HwRenderer* renderer = HwRenderer::Get();
        if (renderer->IsInitialised())
        {
            renderer->Shutdown();
        }
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    static void Settle()
    {
        constexpr int kPolls = 4000;
        for (int i = 0; i < kPolls; ++i)
        {
            HostPoll();
        }
    }

    // A frame cleared to black with the 3D camera looking down +y from (0, -6, 0) through a 90-degree frustum.
    static RenderTarget* BeginScene()
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        RenderTarget* target = renderer->GetFrameBuffer(0);
        renderer->Clear(1, kBackground, 1, 1.0f);
        renderer->ResetRenderState();
        Matrix4x4 projection;
        projection.SetPerspective(-1.0f, 1.0f, -0.5f, 0.5f, 1.0f, 100.0f);
        Matrix4x4 view = Matrix4x4::Identity;
        view.SetRow3(3, Vector3(0.0f, 6.0f, 0.0f));
        renderer->SetCamera(kCamera3D);
        renderer->SetProjectionMatrix(projection);
        renderer->SetViewMatrix(view);
        return target;
    }

    // Ends the frame, lets the graphics path run it and reads the frame back.
    static GsPicture EndScene(const RenderTarget& target)
    {
        HwRenderer::Get()->EndFrame();
        Settle();
        GsPicture picture;
        picture.mWidth = target.mWidth;
        picture.mHeight = target.mHeight;
        picture.mRgba.resize(size_t(picture.mWidth) * size_t(picture.mHeight) * 4);
        EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(target.mGsBlock, target.mBufferWidth,
                                                                 target.mPixelFormat, 0, 0, picture.mWidth,
                                                                 picture.mHeight, picture.mRgba.data()));
        return picture;
    }

    // No fault in the graphics path and no report.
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

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    uint32_t mSavedFrameCounter;
};
