#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"
#include "core/world/ExtrusionPrism.h"

#include <cstdint>

// Render zones: prisms of a level that carry the far plane, the fog and a screen filter's name for a camera inside
// them. A zone is plain data; RenderZoneManager keeps the level's zones sorted by priority and answers, for a point,
// the settings of the highest zone there, its fog blended into the zone below it across the zone's fade margin.
// The sorted list is rebuilt on the first query after zones were added or removed; changing a managed zone's priority
// does not re-sort it. Main thread only.

class RenderZone : public ExtrusionPrism
{
    DROVMARK_DECLARE_CLASS(RenderZone)

public:
    static constexpr float kDefaultFarPlane = 4096.0f;
    static constexpr float kDefaultFogStart = 128.0f;
    static constexpr float kDefaultFogEnd = 256.0f;

    RenderZone() = default;
    ~RenderZone() override;

    float mFarPlane = kDefaultFarPlane;
    bool mFogEnabled = false;
    float mFogStart = kDefaultFogStart;
    float mFogEnd = kDefaultFogEnd;
    Colour mFogColour = Colour(0xFFFFFFFFu);
    // Width of the margin inside the border across which the fog blends into the zone below; 0 or less: none.
    float mFadeDistance = 0.0f;
    int32_t mPriority = 0;
    String mFilterName;
};

// What applies at a point; the caller owns it.
struct RenderZoneSettings
{
    float mFarPlane = 0.0f;
    uint8_t mFogEnabled = 0;
    float mFogStart = 0.0f;
    float mFogEnd = 0.0f;
    Colour mFogColour;
    String mFilterName;
};

class RenderZoneManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(RenderZoneManager)

public:
    RenderZoneManager();
    ~RenderZoneManager() override;

    // False, with out untouched, when no zone applies at the point. A zone whose fog is off sets only the fog byte.
    bool GetSettingsAt(const Vector3& point, RenderZoneSettings& out);
    // Every managed zone, ascending by priority.
    void RebuildZoneList();
    void RemoveAllObjects() override;

    const Array<RenderZone*>& GetZones() const { return mZones; }

private:
    int32_t mListStamp;
    Array<RenderZone*> mZones;
};
