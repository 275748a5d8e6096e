#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

// Tests on convex 2D polygons given as a point range [begin, end). Each point is joined to the one before it, the
// first to the last; the interior lies where (p_prev - p_cur) x (q - p_cur) is not positive (counter-clockwise order
// with y up).

// True when the point is inside or on the boundary; true for an empty range.
bool PointInConvexPolygon2D(const Vector2* begin, const Vector2* end, const Vector2& point);
bool ConvexPolygon2DOverlapsCircle(const Vector2* begin, const Vector2* end, const Vector2& centre,
                                   float radiusSquared);
// The point itself when inside; otherwise the nearest vertex or edge point within the squared limit. closest is left
// as it is when nothing lies within the limit.
bool ConvexPolygon2DClosestPoint(const Vector2* begin, const Vector2* end, const Vector2& point, Vector2& closest,
                                 float limitSquared);
// Each point (x, y) becomes (m0 x + m1 y, m2 x + m3 y); the destination is resized to the point count.
void TransformPoints2D(const Vector2* begin, const Vector2* end, const float matrix[4], Array<Vector2>& destination);

// A circle moving as origin + t direction, its squared radius growing as ka t^2 + kb t + kc, against the polygon's
// vertices and edges for t in [tMin, tMax].
bool MovingCircleTouchesPolygon2D(const Vector2* begin, const Vector2* end, const Vector2& origin,
                                  const Vector2& direction, float tMin, float tMax, float ka, float kb, float kc);
// The first contact before tMax: its point and time. The time is written only when the result is true.
bool MovingCircleFirstContact2D(const Vector2* begin, const Vector2* end, const Vector2& origin,
                                const Vector2& direction, Vector2& contactPoint, float& contactTime, float tMin,
                                float tMax, float ka, float kb, float kc);

// 4 when d is negligible (binary exponent below -79: zero, denormal or below 2^-79 in magnitude), else 1 when
// d <= 0, else 2.
int ClassifyDistance(float d);
// Keeps the part of the polygon where normal . p + offset <= 0. The destination is emptied when no point lies
// strictly on the kept side or fewer than three points remain.
void ClipPolygon2DByLine(const Array<Vector2>& polygon, const Vector2& normal, Array<Vector2>& destination,
                         float offset);
// The same clip of the range [begin, end) into a buffer of room for 2 (end - begin) points, which must not overlap it;
// allocates nothing. The count of points kept, 0 where the other form empties its destination.
int ClipPolygon2DByLine(const Vector2* begin, const Vector2* end, const Vector2& normal, Vector2* destination,
                        float offset);

// A coarse sine and cosine without tables or library calls: 1024 steps per turn, a quadratic per quarter turn,
// errors below 0.034; exact at 0. Any float is taken: one that is not a number or infinite gives the answer for 0.
void FastSinCos(float& sine, float& cosine, float angle);
