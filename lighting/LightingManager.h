#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"
#include "render/core/LightingRecord.h"

#include <cstdint>

class DrawableObject;
class DynamicOmniLight;
struct RenderView;

// The lighting manager of a level: owns its lighting objects and, once per drawn view, decides which lights touch
// which drawable. AssignLights prepares the view (the frame's dynamic lights); LightDrawable then fills the lighting
// record of every drawable about to be drawn, and LightBounds does the same for a bare box. Main thread only.
class LightingManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(LightingManager)

public:
    static constexpr int32_t kMaxSlots = LightingRecord::kSlotCount;

    LightingManager();
    ~LightingManager() override;

    void AssignLights(RenderView* view);
    void LightDrawable(DrawableObject* drawable);
    LightingRecord LightBounds(const Box& bounds, bool prelit, DrawableObject* owner);
};
