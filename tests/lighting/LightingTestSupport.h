#pragma once

#include "base/math/Box.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "lighting/LightingManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/core/HwRenderer.h"
#include "render/material/DrawableRenderState.h"

#include <gtest/gtest.h>

// Lighting objects are counted: a test makes them on the heap, holds one reference and drops it at the end.
template <typename T>
T* MakeHeld()
{
    T* object = new T();
    object->AddRef();
    return object;
}

// A drawable of fixed bounds whose render state the test sets directly.
class LitDrawable : public DrawableObject
{
public:
    explicit LitDrawable(const Box& bounds = Box::Unit) : mBounds(bounds) {}

    void Draw(RenderView*) override {}
    void GetBounds(Box& bounds) override { bounds.Extend(mBounds); }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    Box mBounds;
    DrawableRenderState mState;
};

// Clears the process-wide lighting state (statistics, the shadow light list) before and after each test.
class LightingTest : public testing::Test
{
protected:
    void SetUp() override { ClearLightingState(); }
    void TearDown() override { ClearLightingState(); }

    static void ClearLightingState()
    {
        LightingManager::ResetStatistics();
        LightingManager::ReleaseShadowLightList();
    }
};

// A box of half size h around the point.
inline Box BoxAround(const Vector3& centre, float h)
{
    return Box(centre - Vector3(h, h, h), centre + Vector3(h, h, h));
}

// The pixels of a render target as the GS holds them.
inline GsPicture ReadTargetPicture(const RenderTarget& target)
{
    GsPicture picture;
    picture.mWidth = target.mWidth;
    picture.mHeight = target.mHeight;
    picture.mRgba.resize(size_t(picture.mWidth) * size_t(picture.mHeight) * 4);
    EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(target.mGsBlock, target.mBufferWidth, target.mPixelFormat,
                                                             0, 0, picture.mWidth, picture.mHeight,
                                                             picture.mRgba.data()));
    return picture;
}
