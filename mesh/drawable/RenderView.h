#pragma once

#include "base/math/Vector.h"

#include <cstdint>

class ConvexVolume;
class LightingManager;
class ObjectDatabase;
struct ProjectorTable;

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
    // What the lighting reads: the view's clip volume (null: everything is in view), the frame's time step in seconds
    // and the level's object database.
    ConvexVolume* mViewVolume = nullptr;
    float mTimeStep = 0.0f;
    ObjectDatabase* mDatabase = nullptr;
    // The direction the eye looks along; depth sorting tells items in front of the eye from those behind by it.
    Vector3 mDepthAxis;
    // Lights the drawables the view draws; with none they keep the lighting they had.
    LightingManager* mLightingManager = nullptr;
    // The frame's projectors, which the projector slots of the drawables' lighting records index; null: none.
    const ProjectorTable* mProjectors = nullptr;
};
