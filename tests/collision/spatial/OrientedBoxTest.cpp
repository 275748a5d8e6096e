/*
 * Checks oriented-box geometry against results worked out by hand, then against itself on random
 * boxes. Small builders make a box from a centre, half extents and a turn about z, and the tests
 * run such boxes through the static functions of OrientedBox. Overlap tests and contact finders
 * get the same pair, because the plain answer and the detailed one must agree. Between two boxes
 * the normal points from the first to the second; between a box and a sphere it points from the
 * sphere towards the box. Touching counts as overlap, while point containment is strict.
 */
#include "collision/spatial/OrientedBox.h"

#include "base/containers/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

constexpr float kHalfRoot2 = 0.70710678f;
constexpr float kRoot2 = 1.41421356f;

// Leaves mAxes as the default constructor sets them; the results expected below hold only if those
// are the unit axes.
OrientedBox AxisAligned(const Vector3& centre, const Vector3& halfExtents)
{
    OrientedBox box;
    box.mCentre = centre;
    box.mHalfExtents = halfExtents;
    return box;
}

// Turned by the angle about z.
OrientedBox TurnedAboutZ(const Vector3& centre, const Vector3& halfExtents, float angle)
{
    OrientedBox box = AxisAligned(centre, halfExtents);
    float c = std::cos(angle);
    float s = std::sin(angle);
    box.mAxes[0] = Vector3(c, s, 0);
    box.mAxes[1] = Vector3(-s, c, 0);
    return box;
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(OrientedBox, CornersAndTheEnclosingBox)
{
    OrientedBox box = AxisAligned(Vector3(1, 2, 3), Vector3(0.5f, 1, 2));
    Vector3 corners[8];
    OrientedBox::GetCorners(box, corners);
    // The bits of a corner's index pick the sides: bit 0 is +a0, bit 1 +a1 and bit 2 +a2. Corner 1
    // is thus at x = 1 + 0.5 with y and z on their low sides.
    ExpectNear(corners[0], Vector3(0.5f, 1, 1));
    ExpectNear(corners[1], Vector3(1.5f, 1, 1));
    ExpectNear(corners[2], Vector3(0.5f, 3, 1));
    ExpectNear(corners[4], Vector3(0.5f, 1, 5));
    ExpectNear(corners[7], Vector3(1.5f, 3, 5));

    Box bounds;
    EXPECT_EQ(&BoundingBox::FromOrientedBox(bounds, box), &bounds);
    EXPECT_EQ(bounds.mMin, Vector3(0.5f, 1, 1));
    EXPECT_EQ(bounds.mMax, Vector3(1.5f, 3, 5));

    BoundingBox::FromOrientedBox(bounds, TurnedAboutZ(Vector3::Zero, Vector3(1, 1, 1), 0.78539816f));
    ExpectNear(bounds.mMin, Vector3(-kRoot2, -kRoot2, -1));
    ExpectNear(bounds.mMax, Vector3(kRoot2, kRoot2, 1));
}

TEST(OrientedBox, ContactsOfTwoBoxes)
{
    struct Case
    {
        const char* what;
        OrientedBox a;
        OrientedBox b;
        bool overlap;
        Vector3 normal;
        float depth;
        Vector3 point;
    };
    OrientedBox unit = AxisAligned(Vector3::Zero, Vector3(1, 1, 1));
    // Identical boxes: every penetration along a0 is the smallest; the first face axis wins, and B's vertex deepest
    // against it is the contact.
    Case identical{"identical",
                   AxisAligned(Vector3(5, 0, 0), Vector3(1, 2, 3)),
                   AxisAligned(Vector3(5, 0, 0), Vector3(1, 2, 3)),
                   true,
                   Vector3::UnitX,
                   2.0f,
                   Vector3(4, 2, 3)};
    // Centres 2 apart with half extents 1 + 1 penetrate by exactly 0, which is still a contact.
    // The point is B's vertex: x = 2 - 1 against the normal, and the positive side along the other
    // two axes.
    Case touching{
        "touching",         unit, AxisAligned(Vector3(2, 0.5f, 0), Vector3(1, 1, 1)), true, Vector3::UnitX, 0.0f,
        Vector3(1, 1.5f, 1)};
    Case apart{"apart", unit, AxisAligned(Vector3(2.01f, 0, 0), Vector3(1, 1, 1)), false, Vector3::Zero, 0, {}};
    // B below A: the normal still points from A to B.
    Case below{"below",
               unit,
               AxisAligned(Vector3(0.5f, 0, -1.5f), Vector3(1, 1, 1)),
               true,
               Vector3(0, 0, -1),
               0.5f,
               Vector3(1.5f, 1, -0.5f)};
    // Equal penetrations along A's and B's z axes: A's face axis comes first and wins the tie.
    Case tie{"a tie of face axes",
             TurnedAboutZ(Vector3(0, 0, 0), Vector3(3, 3, 1), 0.3f),
             AxisAligned(Vector3(0, 0, 1.75f), Vector3(0.5f, 0.5f, 1)),
             true,
             Vector3::UnitZ,
             0.25f,
             Vector3(0.5f, 0.5f, 0.75f)};
    // In the below case z penetrates by 2 - 1.5 = 0.5 and x by 2 - 0.5 = 1.5, so z wins. In the
    // tie both z axes give 1 + 1 - 1.75 = 0.25; the expected point is a vertex of B, at z = 1.75 -
    // 1, which shows that A's axis was taken.
    for (const Case& c : {identical, touching, apart, below, tie})
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OrientedBox::Overlaps(c.a, c.b), c.overlap);
        Vector3 point;
        Vector3 normal;
        // A depth left unwritten would stay at -1 and could not pass for the 0 of the touching
        // case.
        float depth = -1.0f;
        ASSERT_EQ(OrientedBox::FindContact(c.a, c.b, point, normal, depth), c.overlap);
        if (!c.overlap)
        {
            continue;
        }
        ExpectNear(normal, c.normal);
        EXPECT_NEAR(depth, c.depth, 1e-5f);
        if (c.point != Vector3::Zero)
        {
            ExpectNear(point, c.point);
        }
    }
}

// Makes the result come from the cross product of two edges. Along z the boxes overlap by 0.1,
// while a turned face axis of A gives 1 + 1.707 - 1.929 = 0.778 and so loses.
TEST(OrientedBox, CrossedEdgesMeetAtTheMidpointOfTheirClosestPoints)
{
    // A turned 45 degrees about y shows an edge along y on top; B turned 45 degrees about x shows an edge along x
    // below; they cross 0.1 deep.
    OrientedBox a = AxisAligned(Vector3::Zero, Vector3(1, 1, 1));
    a.mAxes[0] = Vector3(kHalfRoot2, 0, -kHalfRoot2);
    a.mAxes[2] = Vector3(kHalfRoot2, 0, kHalfRoot2);
    OrientedBox b = AxisAligned(Vector3(0, 0, 2 * kRoot2 - 0.1f), Vector3(1, 1, 1));
    b.mAxes[1] = Vector3(0, kHalfRoot2, kHalfRoot2);
    b.mAxes[2] = Vector3(0, -kHalfRoot2, kHalfRoot2);
    Vector3 point;
    Vector3 normal;
    float depth = 0;
    ASSERT_TRUE(OrientedBox::FindContact(a, b, point, normal, depth));
    ExpectNear(normal, Vector3::UnitZ);
    EXPECT_NEAR(depth, 0.1f, 1e-5f);
    ExpectNear(point, Vector3(0, 0, kRoot2 - 0.05f));
    EXPECT_TRUE(OrientedBox::Overlaps(a, b));

    // Lifted clear, the same edge axis separates them.
    b.mCentre.z += 0.2f;
    // The gap is now 0.1 along z, yet the face axes still show an overlap: along A's turned axes
    // the centres are 2.07 apart, less than 1 + 1.707. A test of face axes alone would answer
    // true.
    EXPECT_FALSE(OrientedBox::Overlaps(a, b));
    EXPECT_FALSE(OrientedBox::FindContact(a, b, point, normal, depth));
}

TEST(OrientedBox, OverlapAndContactAgreeOnRandomBoxes)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int overlaps = 0;
    for (int i = 0; i < 2000; ++i)
    {
        OrientedBox boxes[2];
        for (OrientedBox& box : boxes)
        {
            // A random rotation from an orthonormalised random frame.
            Vector3 x(unit(random), unit(random), unit(random));
            Vector3 y(unit(random), unit(random), unit(random));
            x.Normalise();
            // z is square to x and the raw y, then y is rebuilt as z cross x, which makes the
            // frame right-handed. That y needs no normalising, being the product of two
            // perpendicular unit vectors.
            Vector3 z = Vector3::Cross(x, y);
            z.Normalise();
            y = Vector3::Cross(z, x);
            box.mAxes[0] = x;
            box.mAxes[1] = y;
            box.mAxes[2] = z;
            box.mCentre = Vector3(unit(random), unit(random), unit(random)) * 3.0f;
            box.mHalfExtents = Vector3(unit(random) + 1.1f, unit(random) + 1.1f, unit(random) + 1.1f);
        }
        Vector3 point;
        Vector3 normal;
        float depth = 0;
        bool contact = OrientedBox::FindContact(boxes[0], boxes[1], point, normal, depth);
        ASSERT_EQ(OrientedBox::Overlaps(boxes[0], boxes[1]), contact) << i;
        if (contact)
        {
            ++overlaps;
            EXPECT_GE(depth, 0.0f);
            EXPECT_NEAR(normal.Length(), 1.0f, 1e-4f);
            EXPECT_GE(Vector3::Dot(normal, boxes[1].mCentre - boxes[0].mCentre), 0.0f);
        }
        // A box whose centre lies inside the other always overlaps it.
        if (OrientedBox::OverlapsSphere(boxes[0], Sphere(boxes[1].mCentre, 0.0f)))
        {
            EXPECT_TRUE(contact) << i;
        }
    }
    // Both outcomes must be common, from a tenth to nine tenths of the pairs, or the agreement
    // would prove little.
    EXPECT_GT(overlaps, 200);
    EXPECT_LT(overlaps, 1800);
}

TEST(OrientedBox, ContactsOfABoxAndASphere)
{
    OrientedBox box = TurnedAboutZ(Vector3(10, 0, 0), Vector3(1, 2, 3), 1.5707964f); // a0 = +y, a1 = -x
    struct Case
    {
        const char* what;
        Vector3 centre; // in the box's frame, relative to its centre
        float radius;
        bool hit;
        Vector3 point; // in the box's frame
        Vector3 normal;
        float depth;
    };
    // A centre on a face expects a zero normal. Inside, the nearest face decides: at (0.5, 0,
    // -2.8) face 2 is 0.2 away and face 0 is 0.5 away, so the normal runs along +a2, and the depth
    // is the whole radius. Beyond the corner the offset (1, 1, 1) has length 1.7320508, equal to
    // the radius, and still hits; a distance of 1 against a radius of 0.99 does not.
    for (const Case& c : {
             Case{"centre on a face", Vector3(1, 0.5f, 0), 0.5f, true, Vector3(1, 0.5f, 0), Vector3::Zero, 0.5f},
             Case{"centre inside, near face 0", Vector3(0.7f, 0.1f, 0), 0.3f, true, Vector3(0.7f, 0.1f, 0),
                  Vector3(-1, 0, 0), 0.3f},
             Case{"centre inside, nearer face 2", Vector3(0.5f, 0, -2.8f), 5.0f, true, Vector3(0.5f, 0, -2.8f),
                  Vector3(0, 0, 1), 5.0f},
             Case{"touching from outside", Vector3(2, 0, 0), 1.0f, true, Vector3(1, 0, 0), Vector3(-1, 0, 0), 0.0f},
             Case{"beyond a corner", Vector3(2, 3, 4), 1.7320508f, true, Vector3(1, 2, 3),
                  Vector3(-0.57735f, -0.57735f, -0.57735f), 0.0f},
             Case{"just apart", Vector3(2, 0, 0), 0.99f, false, {}, {}, 0},
         })
    {
        SCOPED_TRACE(c.what);
        // Turns without moving, so it serves directions as they are; a position also needs the
        // box's centre added.
        auto toParent = [&](const Vector3& v) { return box.mAxes[0] * v.x + box.mAxes[1] * v.y + box.mAxes[2] * v.z; };
        Sphere sphere(box.mCentre + toParent(c.centre), c.radius);
        EXPECT_EQ(OrientedBox::OverlapsSphere(box, sphere), c.hit);
        Vector3 point;
        Vector3 normal;
        float depth = -1;
        ASSERT_EQ(OrientedBox::FindSphereContact(box, sphere, point, normal, depth), c.hit);
        if (c.hit)
        {
            ExpectNear(point, box.mCentre + toParent(c.point), 1e-4f);
            ExpectNear(normal, toParent(c.normal), 1e-4f);
            EXPECT_NEAR(depth, c.depth, 1e-4f);
        }
    }
}

TEST(OrientedBox, TransformFoldsScaleIntoTheExtents)
{
    OrientedBox box = TurnedAboutZ(Vector3(1, 0, 0), Vector3(1, 2, 3), 0.5f);
    Matrix4x3 m = Matrix4x3::Identity;
    m.SetScale(Vector3(2, 1, 1));
    OrientedBox out;
    OrientedBox::Transform(out, AxisAligned(Vector3(1, 2, 3), Vector3(1, 2, 3)), m);
    ExpectNear(out.mAxes[0], Vector3::UnitX);
    ExpectNear(out.mHalfExtents, Vector3(2, 2, 3));
    ExpectNear(out.mCentre, Vector3(2, 2, 3));

    // A rigid placement with uniform scale 3: the corners go where the matrix takes them.
    Matrix4x3 placement(0, 3, 0, -3, 0, 0, 0, 0, 3, 5, 6, 7);
    // The scale must end up in the extents, (1, 2, 3) becoming (3, 6, 9). Comparing corners index
    // by index also checks that the order and signs of the axes survive.
    OrientedBox::Transform(out, box, placement);
    Vector3 before[8];
    Vector3 after[8];
    OrientedBox::GetCorners(box, before);
    OrientedBox::GetCorners(out, after);
    for (int k = 0; k < 8; ++k)
    {
        ExpectNear(after[k], placement.TransformPoint(before[k]), 1e-4f);
    }
    for (const Vector3& axis : out.mAxes)
    {
        EXPECT_NEAR(axis.Length(), 1.0f, 1e-6f);
    }

    // A flattening matrix leaves an axis without direction: it keeps a finite one and a zero extent.
    m.SetScale(Vector3(1, 0, 1));
    OrientedBox::Transform(out, AxisAligned(Vector3(1, 2, 3), Vector3(1, 2, 3)), m);
    EXPECT_EQ(out.mHalfExtents.y, 0.0f);
    EXPECT_TRUE(std::isfinite(out.mAxes[1].x) && std::isfinite(out.mAxes[1].y));
}

TEST(OrientedBox, TextRoundTrip)
{
    OrientedBox box = TurnedAboutZ(Vector3(1.5f, -2, 30), Vector3(0.25f, 2, 3.5f), 0.3f);
    String text;
    OrientedBox::WriteText(box, text);
    OrientedBox back;
    ASSERT_TRUE(OrientedBox::ReadText(back, text)) << text.GetText();
    // The text joins an axis and its extent in one row, so reading splits the row into length and
    // direction, which may round for a turned box. The centre has numbers of its own and must
    // return exactly.
    for (int i = 0; i < 3; ++i)
    {
        ExpectNear(back.mAxes[i], box.mAxes[i], 1e-6f);
    }
    ExpectNear(back.mHalfExtents, box.mHalfExtents, 1e-6f);
    EXPECT_EQ(back.mCentre, box.mCentre);

    // Axis-aligned boxes come back to the bit.
    OrientedBox aligned = AxisAligned(Vector3(0.1f, 0.2f, 0.3f), Vector3(0.7f, 1e-3f, 12345.5f));
    OrientedBox::WriteText(aligned, text);
    ASSERT_TRUE(OrientedBox::ReadText(back, text));
    EXPECT_EQ(back.mHalfExtents, aligned.mHalfExtents);
    EXPECT_EQ(back.mCentre, aligned.mCentre);
    EXPECT_EQ(back.mAxes[2], Vector3::UnitZ);

    // Text that holds no matrix leaves the box reset.
    for (const char* bad : {"", "[1 2 3]", "nonsense", "[1 0 0 0][0 1 0"})
    {
        SCOPED_TRACE(bad);
        // For the first text, back still holds the box read before the loop, so a failed read must
        // also clear old values.
        EXPECT_FALSE(OrientedBox::ReadText(back, String(bad)));
        EXPECT_EQ(back.mAxes[0], Vector3::UnitX);
        EXPECT_EQ(back.mCentre, Vector3::Zero);
        EXPECT_EQ(back.mHalfExtents, Vector3::Zero);
    }
    // A zero row gives a zero extent and a finite axis.
    ASSERT_TRUE(OrientedBox::ReadText(back, String("[0 0 0 1][0 1 0 2][0 0 1 3]")));
    EXPECT_EQ(back.mHalfExtents, Vector3(0, 1, 1));
    EXPECT_EQ(back.mAxes[0], Vector3::UnitX);
    EXPECT_EQ(back.mCentre, Vector3(1, 2, 3));
}

TEST(OrientedBox, ContainsIsStrictOnBothSidesOfEveryAxis)
{
    // Turned a quarter about z: the box's first axis is world y.
    OrientedBox box;
    // Written as exact numbers, since the rounding of a cosine and sine would shift the faces that
    // some points lie on.
    box.mAxes[0] = Vector3(0.0f, 1.0f, 0.0f);
    box.mAxes[1] = Vector3(-1.0f, 0.0f, 0.0f);
    box.mAxes[2] = Vector3(0.0f, 0.0f, 1.0f);
    box.mCentre = Vector3(10.0f, 0.0f, 0.0f);
    box.mHalfExtents = Vector3(2.0f, 1.0f, 3.0f);
    struct Case
    {
        Vector3 mPoint;
        bool mInside;
    };
    // In world terms the inside is 9 < x < 11, -2 < y < 2 and -3 < z < 3. Swapping the first two
    // extents would let in (11.5, 0, 0) and drop (10, 1.99, 0).
    const Case cases[] = {
        {Vector3(10.0f, 0.0f, 0.0f), true},   {Vector3(10.0f, 1.99f, 0.0f), true},  {Vector3(10.0f, 2.0f, 0.0f), false},
        {Vector3(10.0f, -2.0f, 0.0f), false}, {Vector3(10.99f, 0.0f, 2.99f), true}, {Vector3(11.0f, 0.0f, 0.0f), false},
        {Vector3(10.0f, 0.0f, -3.0f), false}, {Vector3(11.5f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mPoint.x << " " << c.mPoint.y << " " << c.mPoint.z);
        EXPECT_EQ(OrientedBox::Contains(box, c.mPoint), c.mInside);
    }
    // An axis of no extent holds nothing, not even its own centre.
    box.mHalfExtents = Vector3(2.0f, 0.0f, 3.0f);
    EXPECT_FALSE(OrientedBox::Contains(box, box.mCentre));
}
