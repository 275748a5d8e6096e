/*
 * Registers the zone classes and answers which far plane, filter and fog apply at a point.
 * GetSettingsAt first compares the manager's change count with the stored stamp and, if they
 * differ, has RebuildZoneList collect and sort the zones. It then walks the sorted list from the
 * top, takes the first zone holding the point, and blends its fog with a lower zone's when the
 * point lies in the fade margin.
 */
#include "render/material/RenderZone.h"

#include "core/object/AttributeTypes.h"
#include "core/object/QuickSort.h"

namespace
{
constexpr uint32_t kRenderZoneClassFlags = 0x1006;
} // namespace

// The defaults here repeat the member initialisers of RenderZone, so a change to one needs the
// same change in the other.
DROVMARK_DEFINE_CLASS(RenderZone, ExtrusionPrism)
{
    DROVMARK_CLASS_FLAGS(kRenderZoneClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(IntAttribute, "Priority", DROVMARK_MEMBER(mPriority), 0);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Fade distance", DROVMARK_MEMBER(mFadeDistance), 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Render");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Far plane", DROVMARK_MEMBER(mFarPlane), RenderZone::kDefaultFarPlane);
    DROVMARK_ATTRIBUTE_CATEGORY("Fog");
    DROVMARK_ATTRIBUTE(BoolAttribute, "Enabled", DROVMARK_MEMBER(mFogEnabled), false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Start", DROVMARK_MEMBER(mFogStart), RenderZone::kDefaultFogStart);
    DROVMARK_ATTRIBUTE(FloatAttribute, "End", DROVMARK_MEMBER(mFogEnd), RenderZone::kDefaultFogEnd);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mFogColour), Colour(0xFFFFFFFFu));
    DROVMARK_ATTRIBUTE_CATEGORY("Game specific");
    DROVMARK_ATTRIBUTE(StringAttribute, "Filter name", DROVMARK_MEMBER(mFilterName), String());
}

DROVMARK_DEFINE_CLASS(RenderZoneManager, ObjectManager) {}

namespace
{
constexpr int32_t kColourScale = 255;
constexpr int kColourShift = 8;
constexpr uint32_t kByteMask = 0xFF;

// lower + ((upper - lower) * k >> 8), the byte blend of the fog colours.
uint8_t BlendByte(uint8_t lower, uint8_t upper, int32_t k)
{
    // For a falling value the shift rounds down: from 200 to 100 with k = 127, -12700 >> 8 is -50,
    // giving 150.
    return uint8_t(int32_t(lower) + ((int32_t(upper) - int32_t(lower)) * k >> kColourShift));
}
} // namespace

RenderZone::~RenderZone() = default;

RenderZoneManager::RenderZoneManager()
    : ObjectManager(&RenderZone::StaticClassDescriptor), mListStamp(-int32_t(GetChangeCount()))
{
}

RenderZoneManager::~RenderZoneManager() = default;

void RenderZoneManager::RebuildZoneList()
{
    mZones.Clear(true);
    for (ObjectManagerIterator it = Begin(&RenderZone::StaticClassDescriptor); it.IsValid(); it.Next())
    {
        mZones.Add(static_cast<RenderZone*>(it.GetObject()));
    }
    if (mZones.GetCount() > 1)
    {
        // The bounds are inclusive, hence count - 1. Equal priorities compare as neither before
        // the other, so the order between them is not set here.
        QuickSort(mZones.GetData(), 0, mZones.GetCount() - 1,
                  [](const RenderZone* a, const RenderZone* b) { return a->mPriority < b->mPriority; });
    }
}

void RenderZoneManager::RemoveAllObjects()
{
    // A negated count, such as -5 for 5, cannot match a positive one, so the next query rebuilds
    // the list. The pointers are dropped before the base removes the objects.
    mListStamp = -int32_t(GetChangeCount());
    mZones.Clear(false);
    ObjectManager::RemoveAllObjects();
}

bool RenderZoneManager::GetSettingsAt(const Vector3& point, RenderZoneSettings& out)
{
    if (mListStamp != int32_t(GetChangeCount()))
    {
        mListStamp = int32_t(GetChangeCount());
        RebuildZoneList();
    }
    int chosen = -1;
    float factor = 1.0f;
    for (int i = mZones.GetCount() - 1; i >= 0 && chosen < 0; --i)
    {
        const RenderZone& zone = *mZones[i];
        if (zone.mFadeDistance > 0.0f)
        {
            float inside = zone.GetInsideDistance(point);
            if (inside >= 0.0f)
            {
                chosen = i;
                // A point 8 units inside a 32-unit margin gets 0.25. The branch admits only
                // positive fade distances, so the divisor is not zero.
                factor = inside >= zone.mFadeDistance ? 1.0f : inside / zone.mFadeDistance;
            }
        }
        else if (zone.Contains(point))
        {
            chosen = i;
        }
    }
    if (chosen < 0)
    {
        return false;
    }
    const RenderZone& zone = *mZones[chosen];
    const RenderZone* lower = nullptr;
    if (factor < 1.0f)
    {
        // Takes the nearest zone below that contains the point. If that zone has no fog the search
        // does not go on, and the chosen zone's fog applies unblended.
        for (int i = chosen - 1; i >= 0 && lower == nullptr; --i)
        {
            if (mZones[i]->Contains(point))
            {
                lower = mZones[i];
            }
        }
    }
    // The filter and far plane are not blended; they switch as soon as the point enters the zone.
    out.mFilterName = zone.mFilterName;
    out.mFarPlane = zone.mFarPlane;
    if (!zone.mFogEnabled)
    {
        out.mFogEnabled = 0;
        return true;
    }
    out.mFogEnabled = 1;
    out.mFogStart = zone.mFogStart;
    out.mFogEnd = zone.mFogEnd;
    out.mFogColour = zone.mFogColour;
    if (lower != nullptr && lower->mFogEnabled)
    {
        float t = factor;
        int32_t k = int32_t(t * float(kColourScale)) & int32_t(kByteMask);
        // With a start of 100 here, 200 below and t = 0.25, the result is 200 - 25 = 175.
        out.mFogStart = lower->mFogStart + (zone.mFogStart - lower->mFogStart) * t;
        out.mFogEnd = lower->mFogEnd + (zone.mFogEnd - lower->mFogEnd) * t;
        const Colour& a = lower->mFogColour;
        const Colour& b = zone.mFogColour;
        out.mFogColour = Colour(BlendByte(a.GetRed(), b.GetRed(), k), BlendByte(a.GetGreen(), b.GetGreen(), k),
                                BlendByte(a.GetBlue(), b.GetBlue(), k), BlendByte(a.GetAlpha(), b.GetAlpha(), k));
    }
    return true;
}
