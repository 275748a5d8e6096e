#pragma once

#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

// The graphics path, the renderer's scratchpad state and the microprogram cache from their starting state, in
// virtual time, with the reports kept; everything put back afterwards.
class RendererTest : public ::testing::Test
{
protected:
    RendererTest()
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
    }
    ~RendererTest() override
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

    // A small display: 128 x 64, 32-bit colour, 24-bit depth, NTSC.
    static DisplaySettings SmallDisplay(int32_t width = 128, int32_t height = 64, int32_t colourBits = 32)
    {
        DisplaySettings settings;
        settings.mWidth = width;
        settings.mHeight = height;
        settings.mColourBits = colourBits;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = 64 * 1024;
        settings.mMicroprogramBudget = 262144;
        return settings;
    }

    // Polls until the list sent last has completed.
    static void SettleFrames()
    {
        for (int i = 0; i < 4000; ++i)
        {
            HostPoll();
        }
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    uint32_t mSavedFrameCounter;
};
