/*
 * Gives a test a fresh set of the global render objects and cleans them up when it goes out of
 * scope. The constructor only resets them; Start mounts the folder and initialises the renderer.
 * Start is static and works on those globals, so a MovieScreen must already exist when it is
 * called, or nothing undoes its work.
 */
#pragma once

#include "base/files/FileSystem.h"
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

// The renderer running headless on a 512 x 448 screen in virtual time once started, the sample disc's folder mounted
// (as "cdrom0:" unless another device is named); put back afterwards.
class MovieScreen
{
public:
    MovieScreen()
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
    }
    ~MovieScreen()
    {
        HwRenderer* renderer = HwRenderer::Get();
        // Start may not have been called, or may have stopped at a failed mount before Init.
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
    MovieScreen(const MovieScreen&) = delete;
    MovieScreen& operator=(const MovieScreen&) = delete;

    // A failed ASSERT returns from this function only; the calling test runs on unless it checks
    // for a fatal failure.
    static void Start(const char* device = "cdrom0:", const char* folder = DROVMARK_DISC_DIR)
    {
        ASSERT_TRUE(FileSystem::Mount(device, new HostFolderDevice(folder, device), false));
        DisplaySettings settings;
        settings.mWidth = 512;
        settings.mHeight = 448;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = 256 * 1024;
        settings.mMicroprogramBudget = 262144;
        ASSERT_EQ(HwRenderer::Get()->Init(settings), 1);
    }

private:
    // Members are destroyed after the destructor's body, so the mounts last until the renderer has
    // shut down.
    MountTableGuard mMounts;
    uint32_t mSavedFrameCounter = 0;
};
