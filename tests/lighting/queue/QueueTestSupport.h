#pragma once

#include "base/system/ScratchpadStack.h"
#include "host/gs/GraphicsPath.h"
#include "lighting/queue/RenderQueue.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/DrawableObjectResource.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/Vu1Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Drawables and batch owners that write what they draw into one shared log, with the scissor and clip word the
// renderer held at the moment, so that tests can read the draw order of a render queue.

// One draw: a drawable alone ("a"), or a batch owner's call with the drawables of its records ("A[a b]").
struct DrawEvent
{
    std::string mText;
    IntRect mScissor;
    int32_t mClipWord = 0;
    const RenderView* mContext = nullptr;
};

using DrawLog = std::vector<DrawEvent>;

inline int32_t CurrentClipWord()
{
    return int32_t(GetVuConstantBlock().mWords[kVuQClipWord][0]);
}

class LoggedBatchOwner : public DrawableObjectResource
{
public:
    LoggedBatchOwner(std::string name, DrawLog* log, uint32_t order = DrawableRenderState::kDefaultSortOrder,
                     int32_t mode = DrawableRenderState::kSortOff)
        : mName(std::move(name)), mLog(log)
    {
        mRenderState.SetSortOrder(int32_t(order));
        mRenderState.SetSortMode(mode);
    }

    void DrawRecords(RenderView* view, DrawRecord* records, const uint32_t* indices, int count) override;
    void AddToDrawList(RenderView*, const Matrix4x4&, const Box&, Array<DrawRecord>&, LightingRecord*,
                       const void*) override
    {
    }

    std::string mName;
    DrawLog* mLog;
};

// A drawable of one box; with a batch owner its record carries the owner.
class LoggedDrawable : public DrawableObject
{
public:
    LoggedDrawable(std::string name, DrawLog* log, const Box& bounds = Box(Vector3(0, 0, 0), Vector3(1, 1, 1)))
        : mName(std::move(name)), mLog(log), mBounds(bounds)
    {
    }

    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override
    {
        DrawableObject::AddToDrawList(view, records);
        records.GetLast().mResource = mOwner;
        // Noise the queue must overwrite.
        records.GetLast().mClipFlags = 5;
        records.GetLast().mScissor = IntRect{1, 1, 2, 2};
    }
    void Draw(RenderView* view) override
    {
        HwRenderer* renderer = HwRenderer::Get();
        mLog->push_back(DrawEvent{mName, renderer->GetScissor(), CurrentClipWord(), view});
    }
    bool IsVisible() const override { return mVisible; }
    bool IsInVisibleRange(const Vector3&) override { return mInRange; }
    void GetBounds(Box& bounds) override { bounds = mBounds; }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    LoggedDrawable& Place(uint32_t order, int32_t mode)
    {
        mState.SetSortOrder(int32_t(order));
        mState.SetSortMode(mode);
        return *this;
    }

    std::string mName;
    DrawLog* mLog;
    Box mBounds;
    DrawableRenderState mState;
    LoggedBatchOwner* mOwner = nullptr;
    bool mVisible = true;
    bool mInRange = true;
};

inline void LoggedBatchOwner::DrawRecords(RenderView* view, DrawRecord* records, const uint32_t* indices, int count)
{
    std::string text = mName + "[";
    for (int i = 0; i < count; ++i)
    {
        text += (i ? " " : "") + static_cast<LoggedDrawable*>(records[indices[i]].mDrawable)->mName;
    }
    mLog->push_back(DrawEvent{text + "]", HwRenderer::Get()->GetScissor(), CurrentClipWord(), view});
}

// The draw texts of a log, space-separated.
inline std::string DrawOrder(const DrawLog& log)
{
    std::string text;
    for (const DrawEvent& event : log)
    {
        text += (text.empty() ? "" : " ") + event.mText;
    }
    return text;
}

// The renderer from its starting state with a 640 x 448 viewport, and put back afterwards.
class QueueTest : public ::testing::Test
{
protected:
    static constexpr IntRect kViewport{0, 0, 640, 448};

    QueueTest() { ResetRenderer(); }
    ~QueueTest() override { ResetRenderer(); }

    void SetUp() override { HwRenderer::Get()->SetViewport(kViewport); }

    static void ResetRenderer()
    {
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
    }

    DrawLog mLog;
};
