/*
 * Tests world points against a polygon prism by moving them into local space, then checking the
 * height range and the sign of one cross product per edge. The member forms hand the stored
 * points, height and matrices to the static forms, which hold the whole test. Containment needs
 * only the inverse matrix; the inside distance also carries its nearest points back to world
 * space, so the two matrices passed to it must be inverses of each other.
 */
#include "core/world/ExtrusionPrism.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ListAttributes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

DROVMARK_DEFINE_CLASS(ExtrusionPrism, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "Points", DROVMARK_MEMBER(mPoints));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Height", DROVMARK_MEMBER(mHeight), ExtrusionPrism::kDefaultHeight);
}

namespace
{
constexpr float kOutside = -1.0f;
} // namespace

ExtrusionPrism::~ExtrusionPrism() = default;

void ExtrusionPrism::SetWorldMatrix(const Matrix4x4& world)
{
    mWorld = world;
    mWorldToLocal.Inverse(world);
}

bool ExtrusionPrism::Contains(const Vector3& point) const
{
    return Contains(mPoints, mHeight, mWorldToLocal, point);
}

float ExtrusionPrism::GetInsideDistance(const Vector3& point) const
{
    return GetInsideDistance(mPoints, mHeight, mWorld, mWorldToLocal, point);
}

bool ExtrusionPrism::Contains(const Array<Vector2>& points, float height, const Matrix4x4& worldToLocal,
                              const Vector3& point)
{
    Vector3 local = worldToLocal.TransformPoint(point);
    // Written as a negated range so that a NaN height coordinate fails it and counts as outside.
    if (!(local.z >= 0.0f && local.z <= height))
    {
        return false;
    }
    int n = points.GetCount();
    for (int i = 0; i < n; ++i)
    {
        const Vector2& a = points[i];
        const Vector2& b = points[(i + 1) % n];
        // Negative on the edge's right: outside.
        if (Vector2::Cross(Vector2(b.x - a.x, b.y - a.y), Vector2(local.x - a.x, local.y - a.y)) < 0.0f)
        {
            return false;
        }
    }
    return true;
}

float ExtrusionPrism::GetInsideDistance(const Array<Vector2>& points, float height, const Matrix4x4& world,
                                        const Matrix4x4& worldToLocal, const Vector3& point)
{
    Vector3 local = worldToLocal.TransformPoint(point);
    if (!(local.z >= 0.0f && local.z <= height))
    {
        return kOutside;
    }
    int n = points.GetCount();
    float best = FLT_MAX;
    bool haveSide = false;
    Vector2 nearest;
    for (int i = 0; i < n; ++i)
    {
        const Vector2& from = points[i == 0 ? n - 1 : i - 1];
        const Vector2& to = points[i];
        Vector2 e(to.x - from.x, to.y - from.y);
        Vector2 d(local.x - from.x, local.y - from.y);
        if (Vector2::Cross(e, d) < 0.0f)
        {
            return kOutside;
        }
        // A zero-length edge (two equal neighbouring points) has no direction to project on, so
        // its start point stands in.
        Vector2 q = from;
        float lengthSquared = e.x * e.x + e.y * e.y;
        if (lengthSquared > 0.0f)
        {
            // Not clamped to the edge: for a point inside a convex polygon, the foot on the
            // nearest edge line always lies on the border.
            float t = (e.x * d.x + e.y * d.y) / lengthSquared;
            q = Vector2(from.x + e.x * t, from.y + e.y * t);
        }
        float dx = q.x - local.x;
        float dy = q.y - local.y;
        float distance = dx * dx + dy * dy;
        if (distance < best)
        {
            best = distance;
            nearest = q;
            haveSide = true;
        }
    }
    float result = FLT_MAX;
    if (haveSide)
    {
        result = (world.TransformPoint(Vector3(nearest.x, nearest.y, local.z)) - point).LengthSquared();
    }
    // The nearer cap: with height 2, local z 1.5 takes the cap at 2 and 0.4 the one at 0.
    float capZ = local.z >= 0.5f * height ? height : 0.0f;
    float cap = (world.TransformPoint(Vector3(local.x, local.y, capZ)) - point).LengthSquared();
    // Both candidates are squared, so one root is enough; without points the side stays at FLT_MAX
    // and the cap decides.
    return std::sqrt(std::min(result, cap));
}
