#pragma once

#include "base/math/Box.h"
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"

#include <cstdint>
#include <vector>

// Fixtures of the projector tests: the renderer running on a small frame, and a visibility system that answers box
// queries from a plain list.

// The renderer started in virtual time with the reports kept, and everything put back when it goes.
class RunningRenderer
{
public:
    RunningRenderer(int32_t width, int32_t height, uint32_t listBytes) : mSavedFrameCounter(gRendererFrameCounter)
    {
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        DisplaySettings settings;
        settings.mWidth = width;
        settings.mHeight = height;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = listBytes;
        settings.mMicroprogramBudget = 262144;
        mStarted = HwRenderer::Get()->Init(settings) == 1;
    }
    ~RunningRenderer()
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
    }
    RunningRenderer(const RunningRenderer&) = delete;
    RunningRenderer& operator=(const RunningRenderer&) = delete;

    bool IsStarted() const { return mStarted; }

    // Polls until the lists sent have been drawn.
    static void Settle()
    {
        for (int i = 0; i < 4000; ++i)
        {
            HostPoll();
        }
    }

private:
    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    uint32_t mSavedFrameCounter;
    bool mStarted = false;
};

// Answers box queries from the drawables added, in the order they were added.
class ListVisibility : public VisibilitySystem
{
public:
    void Draw(RenderView&, RenderQueue&) override {}
    void Add(DrawableObject* drawable) override { mDrawables.push_back(drawable); }
    void Remove(DrawableObject*) override {}
    void Update(DrawableObject*) override {}
    void QueryVolume(const ConvexVolume&, Array<DrawableObject*>&) override {}
    void QuerySphere(const Sphere&, Array<DrawableObject*>&) override {}
    void QueryBox(const Box&, Array<DrawableObject*>&) override {}
    void QueryBoxCallback(const Box& box, Callback callback, void* context) override
    {
        for (DrawableObject* drawable : mDrawables)
        {
            Box bounds = Box::Empty;
            drawable->GetBounds(bounds);
            if (bounds.mMin.x <= box.mMax.x && box.mMin.x <= bounds.mMax.x && bounds.mMin.y <= box.mMax.y &&
                box.mMin.y <= bounds.mMax.y && bounds.mMin.z <= box.mMax.z && box.mMin.z <= bounds.mMax.z)
            {
                callback(context, drawable);
            }
        }
    }

    std::vector<DrawableObject*> mDrawables;
};
