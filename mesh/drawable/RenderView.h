#pragma once

#include "base/math/ConvexVolume.h"
#include "base/math/Vector.h"

#include <cstdint>

class LightingManager;

// The per-view record handed to every drawable that draws: where the view's eye is and which drawing of the frame this
// is. The game system fills one per local player view each frame; drawables only read it. Main thread only.
//
// Only what the drawables of this layer read is here; the view volume, the lighting manager and the time step join it
// with the subsystems that fill and read them.
struct RenderView
{
    Vector3 mEyePosition;
    // Counts the views drawn; a drawable keeps the stamp of the last view that drew it.
    int32_t mDrawStamp = 0;
    // The direction the eye looks along; depth sorting measures in front of and behind the eye with it.
    Vector3 mDepthAxis;
    // What the view can see, in world space: visibility culls the drawables against it.
    ConvexVolume mViewVolume;
    // Lights the drawables the view draws; with none they keep the lighting they had.
    LightingManager* mLightingManager = nullptr;
};
