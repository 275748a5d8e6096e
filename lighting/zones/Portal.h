#pragma once

#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/SimplePolygon.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class Zone;

// The polygon of a portal as a registered structure. In object files it is a 32-bit point count and that many points
// of three floats, aligned to four bytes before and after; a count larger than the block still holds fails the read.
// Its text is the polygon's text. A freshly read polygon has its plane and box caches clear.
class SimplePolygonCore : public CoreStruct
{
public:
    // The width the structure declares in object files: the count word; the points follow.
    static constexpr uint32_t kFileWidth = 4;

    SimplePolygonCore() = default;
    explicit SimplePolygonCore(const SimplePolygon& polygon) : mPolygon(polygon) {}
    ~SimplePolygonCore() override;

    void ReadBinary(CoreStreamReader& reader) override;
    bool FromText(const String& text) override;
    bool ToText(String& text) const override;

    bool operator==(const SimplePolygonCore& other) const { return mPolygon.mPoints == other.mPolygon.mPoints; }

    SimplePolygon mPolygon;
};

// Why a polygon cannot bound a portal or an occluder: fewer than three points, no area, or points off its plane. Null
// for a usable polygon. Computes the polygon's plane.
const char* FindPolygonFault(SimplePolygon& polygon);

// A planar polygon through which the front zone sees the back zone and the other way round; the zones are named by
// their Zone IDs and linked by the zone manager's rebuild (links are set there, never cleared). `mVisiting` is set
// only while the manager's portal walk passes through the portal.
class Portal : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Portal)

public:
    static constexpr uint32_t kClassFlags = 1;

    Portal() = default;
    ~Portal() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // The polygon's box, computed on first use.
    virtual const Box& GetBounds();
    SimplePolygon& GetPolygon() { return mPolygon.mPolygon; }
    // The plane, computed on first use.
    const Vector4& GetPlane();

    uint8_t mVisiting = 0;
    SimplePolygonCore mPolygon;
    bool mActive = true;
    int32_t mFrontZoneId = -1;
    int32_t mBackZoneId = -1;
    Zone* mFrontZone = nullptr;
    Zone* mBackZone = nullptr;

private:
    String mOwnName;
};
