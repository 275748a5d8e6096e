/*
 * Loads, converts and checks the polygons of portals and registers the portal's attributes. Plane
 * and box are cached in the polygon behind the flags mPlaneValid and mBoundsValid; GetPlane and
 * GetBounds fill them when the flag is 0, so code that writes mPoints directly must see that the
 * flags are cleared.
 */
#include "lighting/zones/Portal.h"

#include "core/object/AttributeTypes.h"
#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cmath>

namespace
{

// Bytes of one point in object files.
constexpr uint64_t kPointBytes = 12;
// Below this area a polygon is taken for a line or a point.
constexpr float kMinimumArea = 1e-6f;
// Points farther than this from the polygon's plane make it non-planar.
constexpr float kPlanarTolerance = 0.01f;
constexpr int kMinimumPoints = 3;

using PolygonCoreAttribute = StructureAttribute<SimplePolygonCore, SimplePolygonCore::kFileWidth>;

} // namespace

SimplePolygonCore::~SimplePolygonCore() = default;

void SimplePolygonCore::ReadBinary(CoreStreamReader& reader)
{
    mPolygon = SimplePolygon();
    uint32_t count = 0;
    if (!reader.ReadAlignedWord(count))
    {
        return;
    }
    // Checked before the Reserve, so a corrupt count cannot ask for a huge allocation: 40 bytes
    // left hold 40 / 12 = 3 points, and a count of 4 fails.
    if (count > reader.GetRemaining() / kPointBytes)
    {
        reader.Fail("a polygon of %u points is longer than its block", count);
        return;
    }
    // Filled apart and stored only when complete; a read that stops early leaves the polygon
    // empty.
    Array<Vector3> points;
    points.Reserve(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t words[3] = {};
        for (uint32_t& word : words)
        {
            if (!reader.ReadWord(word))
            {
                return;
            }
        }
        points.Add(
            Vector3(std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]), std::bit_cast<float>(words[2])));
    }
    mPolygon.mPoints = points;
    reader.AlignBlock(4);
}

bool SimplePolygonCore::FromText(const String& text)
{
    return mPolygon.FromText(text);
}

bool SimplePolygonCore::ToText(String& text) const
{
    return mPolygon.ToText(text);
}

const char* FindPolygonFault(SimplePolygon& polygon)
{
    if (polygon.mPoints.GetCount() < kMinimumPoints)
    {
        return "fewer than three points";
    }
    for (const Vector3& p : polygon.mPoints)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            return "a point that is not a number";
        }
    }
    // This comes after the finite test because comparisons with NaN are false, so such a point
    // would pass here and in the plane test. It comes before the plane, which a polygon without
    // area does not define.
    if (PolygonAreaVector(polygon.mPoints).Length() < kMinimumArea)
    {
        return "no area";
    }
    if (polygon.mPlaneValid == 0)
    {
        polygon.UpdatePlane();
    }
    const Vector3 normal = polygon.mPlane.GetVector3();
    for (const Vector3& p : polygon.mPoints)
    {
        if (std::fabs(Vector3::Dot(normal, p) + polygon.mPlane.w) > kPlanarTolerance)
        {
            return "points off its plane";
        }
    }
    return nullptr;
}

DROVMARK_DEFINE_CLASS(Portal, CoreObject)
{
    DROVMARK_CLASS_FLAGS(Portal::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Portal Description");
    DROVMARK_ATTRIBUTE(PolygonCoreAttribute, "Polygon", DROVMARK_MEMBER(mPolygon), SimplePolygonCore());
    DROVMARK_BOOL_ATTRIBUTE("Active", mActive, true);
    // Only the IDs are registered; the zone pointers are not attributes.
    DROVMARK_INT_ATTRIBUTE("FrontZoneID", mFrontZoneId, -1);
    DROVMARK_INT_ATTRIBUTE("BackZoneID", mBackZoneId, -1);
}

Portal::~Portal() = default;

String Portal::GetName() const
{
    // An empty own name falls back to the base class's, so SetName with an empty string undoes an
    // earlier name.
    return mOwnName.GetLength() == 0 ? CoreObject::GetName() : mOwnName;
}

bool Portal::SetName(const String& name)
{
    mOwnName = name;
    return true;
}

const Box& Portal::GetBounds()
{
    SimplePolygon& polygon = GetPolygon();
    if (polygon.mBoundsValid == 0)
    {
        polygon.UpdateBounds();
    }
    return polygon.mBounds;
}

const Vector4& Portal::GetPlane()
{
    SimplePolygon& polygon = GetPolygon();
    if (polygon.mPlaneValid == 0)
    {
        polygon.UpdatePlane();
    }
    return polygon.mPlane;
}
