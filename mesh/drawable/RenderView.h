#pragma once

#include "base/math/Vector.h"

#include <cstdint>

class ConvexVolume;

// The per-view record handed to every drawable that draws: where the view's eye is and which drawing of the frame this
// is. The game system fills one per local player view each frame; drawables only read it. Main thread only.
//
// Only what the drawables of this layer read is here; the lighting manager and the time step join it
// with the subsystems that fill and read them.
struct RenderView
{
    Vector3 mEyePosition;
    // Counts the views drawn; a drawable keeps the stamp of the last view that drew it.
    int32_t mDrawStamp = 0;
    // The view's clip volume (its origin is the camera), null when the view has none.
    const ConvexVolume* mViewVolume = nullptr;
};
