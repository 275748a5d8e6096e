#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

#include <cstdint>

class AIPathCursor;

// One point of a walking path: where it lies and the half-width of the walkable corridor there (from a waypoint: its
// radius byte / 64). The further value is carried for the movement code; nothing here reads it.
struct AIPathPoint
{
    static constexpr float kFurtherValue = 3.0f;

    Vector3 mPosition;
    float mHalfWidth = 0.0f;
    float mFurther = kFurtherValue;
};

// A path as characters walk it: a list of points, each with the half-width of its corridor. Between two points the
// corridor is the band between the lines that join the points' left and right boundary points (each point's normal is
// the bisector of its segments' normals); around the first and the last point it is the point's disc. Corridor tests
// work in the horizontal plane (x and y; z is up) but for a segment's height test; lengths along the path and the
// projection of a position onto it are three-dimensional.
//
// Signed corridor distances are positive inside the corridor (the distance to the nearest boundary) and negative
// outside. Every query but the corridor distance, the steering point, the ray exit and the length needs a point.
class AIPath
{
public:
    static constexpr float kLargest = 3.4028235e38f;
    // A funnel never narrows below this half-width, however wide the margin.
    static constexpr float kNarrowest = 0.1f;

    AIPath() = default;
    // The points of the waypoints' positions, their radius bytes read as half-widths.
    AIPath(int32_t count, const Vector3* positions, const uint8_t* radiusBytes);

    // Frees the old points, then one point per waypoint: its position and its radius byte / 64 as the half-width.
    void SetFromWaypoints(int32_t count, const Vector3* positions, const uint8_t* radiusBytes);
    void AddPoint(const Vector3& position, float halfWidth);
    void Free();

    int32_t GetCount() const { return mPoints.GetCount(); }
    const AIPathPoint& GetPoint(int32_t index) const { return mPoints[index]; }
    const AIPathPoint& GetFirstPoint() const { return mPoints[0]; }
    const AIPathPoint& GetLastPoint() const { return mPoints[mPoints.GetCount() - 1]; }

    // The sum of the segments' lengths; 0 for fewer than two points.
    float GetLength() const;
    // Not normalised: point index + 1 less point index; the last segment's vector for the last point; (1, 0, 0) for a
    // path of one point.
    Vector3 GetSegmentDirection(int32_t index) const;
    // The horizontal unit vector across the path at the point, to the left of the way of travel.
    Vector3 GetPointNormal(int32_t index) const;

    // Places the cursor on the path's closest point to the position (an earlier segment wins a tie); the distance.
    float ProjectPoint(const Vector3& position, AIPathCursor& cursor) const;
    // Moves the cursor the distance along the path; false, with the cursor on the last point, when the path ends first.
    bool AdvanceCursor(AIPathCursor& cursor, float distance) const;
    // The length left from the cursor to the end.
    float GetRemainingLength(const AIPathCursor& cursor) const;

    // The signed distance from the corridor and the boundary point measured, with the segment it belongs to (-1 and
    // -kLargest for an empty path). The last segment whose corridor holds the position (at its height) wins;
    // otherwise a segment at the position's height, then the nearest boundary.
    float GetCorridorDistance(const Vector3& position, Vector2& boundaryPoint, int32_t& segment) const;
    // The signed distance from one segment's corridor; between tells whether the position lies between the segment's
    // two cross-sections (or beyond the path's end measured against its end disc), height whether the segment lies
    // within 1.5 of its height.
    float GetSegmentCorridorDistance(int32_t segment, const Vector3& position, Vector2& boundaryPoint, bool& between,
                                     bool& height) const;
    // The signed distance from the point's disc.
    float GetPointCorridorDistance(int32_t index, const Vector3& position, Vector2& boundaryPoint) const;
    // The furthest point on the way from `from` to `to` that can be walked to in a straight line without leaving the
    // corridor narrowed by the margin: true with `to` itself when the funnel reaches it, false with a point on the
    // segment where the funnel closes (or `from` when none is found).
    bool GetSteeringPoint(const Vector3& from, const Vector3& to, Vector3& point, float margin) const;
    // The horizontal distance along the ray from the origin to where it leaves the corridor; 0 for an origin outside
    // it and for a ray that leaves through no edge or end cap.
    float GetRayExitDistance(const Vector3& origin, const Vector3& direction) const;

private:
    Array<AIPathPoint> mPoints;
};

// Where two horizontal lines p1 + t d1 and p2 + s d2 meet; false when they are within about 0.06 degrees of parallel.
bool IntersectLines2D(const Vector2& p1, const Vector2& d1, const Vector2& p2, const Vector2& d2, float& t, float& s);

// A place on a path: the segment it lies on (-1 until placed), how far along it (0 to 1) and the point. It refers to
// the path without owning it and is valid while the path stays as it is.
class AIPathCursor
{
public:
    AIPathCursor() = default;
    // Placed on the path's closest point to the position.
    AIPathCursor(const AIPath* path, const Vector3& position);
    // Placed the distance (at least 0) along the path from its first point.
    AIPathCursor(const AIPath* path, float distance);

    const Vector3& GetPosition() const { return mPosition; }
    int32_t GetSegment() const { return mSegment; }
    float GetFraction() const { return mFraction; }
    const AIPath* GetPath() const { return mPath; }
    // Moves along the cursor's path (the distance as it is, without the clamp to 0).
    bool Advance(float distance) { return mPath->AdvanceCursor(*this, distance); }
    float GetRemainingLength() const { return mPath->GetRemainingLength(*this); }

private:
    friend class AIPath;

    const AIPath* mPath = nullptr;
    int32_t mSegment = -1;
    float mFraction = 0.0f;
    Vector3 mPosition;
};
