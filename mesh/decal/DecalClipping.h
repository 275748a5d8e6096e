#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

// The 2D clipper that cuts a decal's square to a collision polygon, carrying each point's texture coordinates along:
// a Sutherland-Hodgman pass per edge of the convex clip polygon. Points lie in the polygon plane's tangent basis.

// Keeps the part of the subject where m . x + offset <= 0 (for an edge's line: the part to its left). Values within
// kOnLineLimit of 0 count as on the line: such a point is kept once and never makes a crossing. A result that only
// touches the line, or holds fewer than 3 points, is empty.
void ClipPolygonByLine(const Vector2& m, const Array<Vector2>& subject, const Array<Vector2>& coordinates,
                       Array<Vector2>& subjectOut, Array<Vector2>& coordinatesOut, float offset);

// Replaces subject and coordinates by the part of the subject inside the clip polygon (convex, counter-clockwise);
// false, leaving them as they were, when fewer than 3 points remain. Clip edges of no length cut nothing.
bool ClipDecalPolygon(Array<Vector2>& subject, Array<Vector2>& coordinates, const Array<Vector2>& clip);
