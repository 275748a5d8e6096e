/*
 * Answers containment, overlap and contact questions about oriented boxes and converts the boxes
 * to and from matrices, text and axis-aligned boxes. Box against box goes through Frame, which
 * computes the shared dot products once; a candidate axis then yields an AxisTerms, and one axis
 * whose distance exceeds the two radii ends the test. Box against sphere goes through ClampToBox,
 * which works in the box's own frame, and ToParent turns the result back. The formulas rely on
 * axes that are unit length and mutually perpendicular.
 */
#include "collision/spatial/OrientedBox.h"

#include "base/containers/String.h"

#include <cfloat>
#include <cmath>

namespace
{

// Squared lengths below 2^-79 give no direction.
constexpr float kTinySquaredLength = 1.6543612e-24f;

// Projections onto one candidate axis: the half-widths of A and B and the distance between their
// centres. All three carry the same factor when the axis is not unit length.
struct AxisTerms
{
    float rA;
    float rB;
    float distance;
};

// Everything the fifteen separating axes need: R_ij = a_i . b_j, its absolute value and T in A's frame.
struct Frame
{
    Frame(const OrientedBox& a, const OrientedBox& b) : mA(a), mB(b)
    {
        mT = b.mCentre - a.mCentre;
        for (int i = 0; i < 3; ++i)
        {
            mTA[i] = Vector3::Dot(mT, a.mAxes[i]);
            for (int j = 0; j < 3; ++j)
            {
                mR[i][j] = Vector3::Dot(a.mAxes[i], b.mAxes[j]);
                mAbsR[i][j] = std::fabs(mR[i][j]);
            }
        }
    }

    AxisTerms FaceOfA(int i) const
    {
        const Vector3& eB = mB.mHalfExtents;
        return {mA.mHalfExtents[i], eB.x * mAbsR[i][0] + eB.y * mAbsR[i][1] + eB.z * mAbsR[i][2], std::fabs(mTA[i])};
    }

    AxisTerms FaceOfB(int j) const
    {
        const Vector3& eA = mA.mHalfExtents;
        float rA = eA.x * mAbsR[0][j] + eA.y * mAbsR[1][j] + eA.z * mAbsR[2][j];
        // mTA holds T in A's frame, so summing mTA[i] * R_ij gives T . b_j.
        float distance = std::fabs(mTA[0] * mR[0][j] + mTA[1] * mR[1][j] + mTA[2] * mR[2][j]);
        return {rA, mB.mHalfExtents[j], distance};
    }

    // The unnormalised axis a_i x b_j, written in A's frame.
    AxisTerms Edge(int i, int j) const
    {
        // The axis is perpendicular to a_i and b_j, so neither eA[i] nor eB[j] contributes; the
        // other two indices follow cyclically. For i = 2, i1 is 0 and i2 is 1.
        int i1 = (i + 1) % 3;
        int i2 = (i + 2) % 3;
        int j1 = (j + 1) % 3;
        int j2 = (j + 2) % 3;
        const Vector3& eA = mA.mHalfExtents;
        const Vector3& eB = mB.mHalfExtents;
        float rA = eA[i1] * mAbsR[i2][j] + eA[i2] * mAbsR[i1][j];
        float rB = eB[j1] * mAbsR[i][j2] + eB[j2] * mAbsR[i][j1];
        float distance = std::fabs(mTA[i2] * mR[i1][j] - mTA[i1] * mR[i2][j]);
        return {rA, rB, distance};
    }

    // Held by reference: a Frame must not outlive the two boxes it was made from.
    const OrientedBox& mA;
    const OrientedBox& mB;
    Vector3 mT;
    Vector3 mTA;
    float mR[3][3];
    float mAbsR[3][3];
};

bool Separates(const AxisTerms& terms)
{
    // Strict: radii 1 and 2 at distance 3 touch and do not separate.
    return terms.rA + terms.rB < terms.distance;
}

// The vertex of the box farthest along the direction (sign +1) or against it (sign -1).
Vector3 ExtremeVertex(const OrientedBox& box, const Vector3& direction, float sign)
{
    Vector3 vertex = box.mCentre;
    for (int i = 0; i < 3; ++i)
    {
        // An axis perpendicular to the direction takes -sign, so a face or edge lying square to
        // the direction still gives one of its vertices, not its middle.
        float along = Vector3::Dot(direction, box.mAxes[i]) > 0.0f ? sign : -sign;
        vertex += box.mAxes[i] * (along * box.mHalfExtents[i]);
    }
    return vertex;
}

// The box centre's offset to the sphere centre in the box's frame, and its clamp to the box. False when no coordinate
// was clamped (a centre exactly on a face counts as clamped, so outside).
bool ClampToBox(const OrientedBox& box, const Vector3& centre, Vector3& d, Vector3& q)
{
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        // With e = 2, d = 3 gives q = 2, and d = -1 gives q = -1. An axis of zero extent clamps
        // every finite offset, so a flat box has no inside.
        d[i] = Vector3::Dot(centre, box.mAxes[i]) - Vector3::Dot(box.mCentre, box.mAxes[i]);
        float e = box.mHalfExtents[i];
        if (d[i] >= e)
        {
            q[i] = e;
            inside = false;
        }
        else if (d[i] <= -e)
        {
            q[i] = -e;
            inside = false;
        }
        else
        {
            q[i] = d[i];
        }
    }
    return !inside;
}

// Rotation only: for a point the caller adds the centre, for a direction it leaves it off.
Vector3 ToParent(const OrientedBox& box, const Vector3& v)
{
    return box.mAxes[0] * v.x + box.mAxes[1] * v.y + box.mAxes[2] * v.z;
}

} // namespace

Matrix4x3 OrientedBox::GetMatrix() const
{
    Matrix4x3 m;
    for (int i = 0; i < 3; ++i)
    {
        m.SetRow(i, mAxes[i]);
    }
    m.SetRow(3, mCentre);
    return m;
}

void OrientedBox::GetCorners(const OrientedBox& box, Vector3 corners[8])
{
    for (int k = 0; k < 8; ++k)
    {
        Vector3 corner = box.mCentre;
        for (int i = 0; i < 3; ++i)
        {
            // k = 5 is binary 101: plus on axes 0 and 2, minus on axis 1.
            float sign = (k & (1 << i)) != 0 ? 1.0f : -1.0f;
            corner += box.mAxes[i] * (sign * box.mHalfExtents[i]);
        }
        corners[k] = corner;
    }
}

bool OrientedBox::Contains(const OrientedBox& box, const Vector3& point)
{
    for (int i = 0; i < 3; ++i)
    {
        const float d = Vector3::Dot(point, box.mAxes[i]) - Vector3::Dot(box.mCentre, box.mAxes[i]);
        // The negated form sends a NaN offset to outside; testing d <= -e || d >= e would let it
        // through.
        if (!(-box.mHalfExtents[i] < d && d < box.mHalfExtents[i]))
        {
            return false;
        }
    }
    return true;
}

bool OrientedBox::Overlaps(const OrientedBox& a, const OrientedBox& b)
{
    Frame frame(a, b);
    for (int i = 0; i < 3; ++i)
    {
        if (Separates(frame.FaceOfA(i)))
        {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j)
    {
        if (Separates(frame.FaceOfB(j)))
        {
            return false;
        }
    }
    // These axes can stay unnormalised, since their length scales both sides of the comparison
    // alike.
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (Separates(frame.Edge(i, j)))
            {
                return false;
            }
        }
    }
    return true;
}

bool OrientedBox::FindContact(const OrientedBox& a, const OrientedBox& b, Vector3& point, Vector3& normal, float& depth)
{
    enum class Kind
    {
        FaceOfA,
        FaceOfB,
        Edges,
    };
    Frame frame(a, b);
    // Starts above the penetrations to come, so the first face axis of A sets the normal and kind,
    // and later axes replace them only with a smaller depth.
    depth = FLT_MAX;
    Kind kind = Kind::FaceOfA;
    int edgeA = 0;
    int edgeB = 0;
    auto faceAxis = [&](const AxisTerms& terms, const Vector3& axis, Kind axisKind)
    {
        float p = terms.rA + terms.rB - terms.distance;
        if (p < 0.0f)
        {
            return false;
        }
        // Strict, so on equal depths the axis tried first stays: A's faces, then B's, then the
        // edge pairs.
        if (p < depth)
        {
            depth = p;
            // T runs from a to b, so an axis that points against it is flipped.
            normal = Vector3::Dot(frame.mT, axis) < 0.0f ? -axis : axis;
            kind = axisKind;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
    {
        if (!faceAxis(frame.FaceOfA(i), a.mAxes[i], Kind::FaceOfA))
        {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j)
    {
        if (!faceAxis(frame.FaceOfB(j), b.mAxes[j], Kind::FaceOfB))
        {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            AxisTerms terms = frame.Edge(i, j);
            float p = terms.rA + terms.rB - terms.distance;
            // The sign of p does not depend on the axis length, so separation is decided before
            // the division; only the depth needs it. A p of 0.3 on an axis of length 0.5 is a
            // depth of 0.6.
            if (p < 0.0f)
            {
                return false;
            }
            Vector3 axis = Vector3::Cross(a.mAxes[i], b.mAxes[j]);
            float length = axis.Length();
            // Parallel edges have a zero cross product, which gives no normal and would divide by
            // zero.
            if (!(length > 0.0f))
            {
                continue;
            }
            float normalised = p / length;
            if (normalised < depth)
            {
                depth = normalised;
                Vector3 unit = axis * (1.0f / length);
                normal = Vector3::Dot(frame.mT, unit) < 0.0f ? -unit : unit;
                kind = Kind::Edges;
                edgeA = i;
                edgeB = j;
            }
        }
    }

    // The normal points from a to b. Against a face of a, the deepest point is b's vertex farthest
    // back along the normal; against a face of b, it is a's vertex farthest forward.
    switch (kind)
    {
        case Kind::FaceOfA:
            point = ExtremeVertex(b, normal, -1.0f);
            break;
        case Kind::FaceOfB:
            point = ExtremeVertex(a, normal, 1.0f);
            break;
        case Kind::Edges:
        {
            // Each vertex is an end of its box's deepest edge, so the edge's line runs through it
            // along da or db. The contact is the midpoint between the closest points of the two
            // lines.
            Vector3 pa = ExtremeVertex(a, normal, 1.0f);
            Vector3 pb = ExtremeVertex(b, normal, -1.0f);
            const Vector3& da = a.mAxes[edgeA];
            const Vector3& db = b.mAxes[edgeB];
            float d = Vector3::Dot(da, db);
            // The squared sine of the angle between the edges. Perpendicular edges give d = 0 and
            // k = 1, so s = ap and u = -bp. When k is not positive, s and u stay zero and the
            // point is midway between the two vertices.
            float k = 1.0f - d * d;
            Vector3 p = pb - pa;
            float s = 0.0f;
            float u = 0.0f;
            if (k > 0.0f)
            {
                float ap = Vector3::Dot(da, p);
                float bp = Vector3::Dot(db, p);
                s = (ap - d * bp) / k;
                u = (d * ap - bp) / k;
            }
            point = ((pa + da * s) + (pb + db * u)) * 0.5f;
            break;
        }
    }
    return true;
}

bool OrientedBox::OverlapsSphere(const OrientedBox& box, const Sphere& sphere)
{
    Vector3 d;
    Vector3 q;
    if (!ClampToBox(box, sphere.mCentre, d, q))
    {
        return true;
    }
    // Both vectors are in the box's frame, where lengths are the same as outside because the axes
    // are unit length and perpendicular.
    return (q - d).LengthSquared() <= sphere.mRadius * sphere.mRadius;
}

bool OrientedBox::FindSphereContact(const OrientedBox& box, const Sphere& sphere, Vector3& point, Vector3& normal,
                                    float& depth)
{
    Vector3 d;
    Vector3 q;
    float r = sphere.mRadius;
    if (ClampToBox(box, sphere.mCentre, d, q))
    {
        Vector3 offset = q - d;
        float squared = offset.LengthSquared();
        if (r * r < squared)
        {
            return false;
        }
        float distance = std::sqrt(squared);
        // For half extents of 1, d = (3, 0, 0) and r = 2.5, q is (1, 0, 0) and the offset (-2, 0,
        // 0): distance 2, normal -a_0, depth 0.5.
        point = box.mCentre + ToParent(box, q);
        normal = squared < kTinySquaredLength ? Vector3::Zero : ToParent(box, offset * (1.0f / distance));
        depth = r - distance;
        return true;
    }
    // The centre is inside, so the nearest face is the one with the smallest gap; a tie keeps the
    // lower axis. Half extents (4, 2, 3) and d = (3, 0.5, -1) give gaps 1, 1.5 and 2, so face is 0
    // and the normal -a_0.
    int face = 0;
    float nearest = box.mHalfExtents[0] - std::fabs(d[0]);
    for (int i = 1; i < 3; ++i)
    {
        float gap = box.mHalfExtents[i] - std::fabs(d[i]);
        if (gap < nearest)
        {
            nearest = gap;
            face = i;
        }
    }
    // Nothing was clamped, so this point is the sphere's own centre.
    point = box.mCentre + ToParent(box, d);
    normal = d[face] > 0.0f ? -box.mAxes[face] : box.mAxes[face];
    depth = r;
    return true;
}

void OrientedBox::Transform(OrientedBox& out, const OrientedBox& box, const Matrix4x3& m)
{
    // With the box's matrix on the left, its axis rows go through m's linear part and its centre
    // through the whole of m.
    Matrix4x3 c = box.GetMatrix() * m;
    Vector3 extents = box.mHalfExtents;
    for (int i = 0; i < 3; ++i)
    {
        Vector3 row = c.GetRow(i);
        float length = row.Length();
        // A matrix that flattens an axis leaves it no direction: it keeps the one it had.
        out.mAxes[i] = length > 0.0f && std::isfinite(length) ? row * (1.0f / length) : box.mAxes[i];
        // length is how far m stretched the unit axis: extent 2 and length 3 give 6, and a
        // flattened axis gets extent zero.
        out.mHalfExtents[i] = extents[i] * length;
    }
    out.mCentre = c.GetTranslation();
}

void OrientedBox::WriteText(const OrientedBox& box, String& out)
{
    Matrix4x3 scale;
    scale.SetScale(box.mHalfExtents);
    // The scale stands on the left so that it multiplies whole rows; on the right it would scale
    // the x, y and z columns instead.
    Matrix4x3 m = scale * box.GetMatrix();
    m.ToString(out);
}

bool OrientedBox::ReadText(OrientedBox& out, const String& text)
{
    // Reset before parsing, so a failed read or a zero row leaves known values behind.
    out = OrientedBox();
    Matrix4x3 m;
    if (!m.FromString(text))
    {
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        Vector3 row = m.GetRow(i);
        float length = row.Length();
        // Undoes WriteText: row (0, 3, 0) gives extent 3 and axis (0, 1, 0). An axis written with
        // zero extent has lost its direction in the text.
        out.mHalfExtents[i] = length;
        // A row of zero length has no direction: the axis keeps its reset value.
        if (length > 0.0f && std::isfinite(length))
        {
            out.mAxes[i] = row * (1.0f / length);
        }
    }
    out.mCentre = m.GetTranslation();
    return true;
}

Box& BoundingBox::FromOrientedBox(Box& out, const OrientedBox& box)
{
    Vector3 corners[8];
    OrientedBox::GetCorners(box, corners);
    // Seeded from a corner, not from zero, so that a box far from the origin is not stretched to
    // reach it.
    out.mMin = corners[0];
    out.mMax = corners[0];
    for (int k = 1; k < 8; ++k)
    {
        for (int i = 0; i < 3; ++i)
        {
            out.mMin[i] = std::fmin(out.mMin[i], corners[k][i]);
            out.mMax[i] = std::fmax(out.mMax[i], corners[k][i]);
        }
    }
    return out;
}
