#include "mesh/decal/DecalClipping.h"

#include "core/object/GlobalContext.h"
#include "core/world/WorldNode.h"
#include "mesh/drawable/RenderView.h"
#include "tests/mesh/decal/DecalTestSupport.h"

#include <cmath>

namespace
{
Array<Vector2> Points(std::initializer_list<Vector2> list)
{
    Array<Vector2> out;
    for (const Vector2& p : list)
    {
        out.Add(p);
    }
    return out;
}

TEST(ClipDecalPolygon, CutsTheSubjectToTheClipPolygonCarryingCoordinates)
{
    const Array<Vector2> square = Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Array<Vector2> squareCoordinates = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    struct Case
    {
        const char* mName;
        Array<Vector2> mClip;
        int mCount; // 0: nothing left
    };
    const Case cases[] = {
        {"clip around the subject", Points({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}), 4},
        {"right half", Points({{1, -5}, {5, -5}, {5, 5}, {1, 5}}), 4},
        {"a corner cut off", Points({{-5, -5}, {8, -5}, {-5, 8}}), 5},
        {"clip edge through the subject's corners", Points({{0, 0}, {2, 2}, {0, 2}}), 3},
        {"clip touching one corner only", Points({{2, 2}, {5, 2}, {5, 5}}), 0},
        {"clockwise clip", Points({{-5, -5}, {-5, 5}, {5, 5}, {5, -5}}), 0},
        {"clip of two points", Points({{-5, -5}, {5, 5}}), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Array<Vector2> subject = square;
        Array<Vector2> coordinates = squareCoordinates;
        bool kept = ClipDecalPolygon(subject, coordinates, c.mClip);
        EXPECT_EQ(kept, c.mCount > 0);
        if (!kept)
        {
            EXPECT_EQ(subject.GetCount(), 4);
            continue;
        }
        ASSERT_EQ(subject.GetCount(), c.mCount);
        ASSERT_EQ(coordinates.GetCount(), c.mCount);
        for (int i = 0; i < subject.GetCount(); ++i)
        {
            // The subject maps linearly onto its coordinates: (x, y) / 2.
            EXPECT_NEAR(coordinates[i].x, subject[i].x * 0.5f, 1e-6f);
            EXPECT_NEAR(coordinates[i].y, subject[i].y * 0.5f, 1e-6f);
        }
    }
}

TEST(ClipPolygonByLine, PointsOnTheLineAreKeptOnceAndNeverCross)
{
    const Array<Vector2> triangle = Points({{0, 0}, {1, 0}, {0, 1}});
    Array<Vector2> out;
    Array<Vector2> outCoordinates;
    // Keep x <= 0: only the edge from (0, 1) to (0, 0) lies on the line; nothing is inside.
    ClipPolygonByLine(Vector2(1, 0), triangle, triangle, out, outCoordinates, 0.0f);
    EXPECT_EQ(out.GetCount(), 0);
    // Keep x <= 0.5: the on-line vertices once each, one crossing on each side of (1, 0).
    ClipPolygonByLine(Vector2(1, 0), triangle, triangle, out, outCoordinates, -0.5f);
    ASSERT_EQ(out.GetCount(), 4);
    EXPECT_EQ(out[0], Vector2(0, 0));
    EXPECT_EQ(out[1], Vector2(0.5f, 0));
    EXPECT_EQ(out[2], Vector2(0.5f, 0.5f));
    EXPECT_EQ(out[3], Vector2(0, 1));
    // A value below 2^-79 counts as on the line: the corner stays as it is instead of making two crossings.
    ClipPolygonByLine(Vector2(-1, 0), triangle, triangle, out, outCoordinates, 1.0e-25f);
    ASSERT_EQ(out.GetCount(), 3);
    EXPECT_EQ(out[0], Vector2(0, 0));
}

class DecalClippingTest : public DecalTest
{
protected:
    DecalClippingTest()
    {
        mResource->mClipDecal = true;
        gGlobalContext.mCollisionInterface = &mWorld;
    }

    // A floor at z = 0, 20 units wide around the origin, facing up.
    void AddFloor(float half = 10.0f)
    {
        mWorld.AddPolygon(Vector3(0, 0, 1), 0.0f,
                          {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}});
    }

    PolygonWorld mWorld;
};

TEST_F(DecalClippingTest, MarkOnALargeFloorIsItsSquareAsTwoTriangles)
{
    AddFloor();
    const Vector3 position(1.0f, 2.0f, 0.05f);
    ASSERT_TRUE(mInstance->AddDecal(nullptr, position, Vector3(0, 0, 1), nullptr, -1, 0.0f));
    Entry(0).mRandom = 0.5f;
    EXPECT_TRUE(Update());
    EXPECT_EQ(mWorld.mMask, 0x08000000u);

    const DecalBatch& batch = mInstance->GetBatch(0);
    ASSERT_EQ(batch.mEntries.GetCount(), 1);
    EXPECT_EQ(Entry(0).mFirstVertex, 0);
    EXPECT_EQ(Entry(0).mVertexCount, 6);
    EXPECT_EQ(batch.mWritePosition, 6);
    std::vector<Vector2> uv = Coordinates(batch, 0, 6);
    const Vector2 expected[6] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    float size = 0.07f + 0.5f * (0.09f - 0.07f);
    std::vector<Vector3> p = Positions(batch, 0, 6);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(uv[size_t(i)].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(uv[size_t(i)].y, expected[i].y, 1e-5f);
        // On the floor (the mark moved down onto it), a corner of the square around the mark.
        EXPECT_NEAR(p[size_t(i)].z, 0.0f, 1e-5f);
        Vector3 offset = p[size_t(i)] - Vector3(position.x, position.y, 0.0f);
        EXPECT_NEAR(offset.Length(), size * std::sqrt(2.0f), 1e-5f);
    }
}

TEST_F(DecalClippingTest, MarkAtAnEdgeSplitsOverTheFacingPolygonsOnly)
{
    // A table top at z = 0 ending at x = 0, its side wall facing +x, and a wall facing away from the mark.
    mWorld.AddPolygon(Vector3(0, 0, 1), 0.0f, {{-10, -10, 0}, {0, -10, 0}, {0, 10, 0}, {-10, 10, 0}});
    mWorld.AddPolygon(Vector3(1, 0, 0), 0.0f, {{0, -10, 0}, {0, -10, -5}, {0, 10, -5}, {0, 10, 0}});
    mWorld.AddPolygon(Vector3(0, 0, -1), 0.0f, {{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}});
    ASSERT_TRUE(mInstance->AddDecal(nullptr, Vector3(-0.02f, 0.0f, 0.0f), Vector3(0, 0, 1), nullptr, -1, 0.0f));
    Entry(0).mRandom = 0.0f;
    EXPECT_TRUE(Update());
    const DecalBatch& batch = mInstance->GetBatch(0);
    // The top keeps a 4-sided piece (2 triangles); the side (facing at 90 degrees) gets the square projected onto
    // its plane; the polygon facing away gets nothing.
    int count = Entry(0).mVertexCount;
    EXPECT_GE(count, 6);
    EXPECT_EQ(count % 3, 0);
    bool onTop = false;
    bool onSide = false;
    for (const Vector3& v : Positions(batch, 0, count))
    {
        EXPECT_LE(v.x, 1e-5f);
        EXPECT_LE(v.z, 1e-5f);
        onTop = onTop || (std::fabs(v.z) < 1e-5f && v.x < -1e-3f);
        onSide = onSide || (std::fabs(v.x) < 1e-5f && v.z < -1e-3f);
    }
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(onSide);
}

TEST_F(DecalClippingTest, MarkWithoutPolygonsIsDropped)
{
    mWorld.AddPolygon(Vector3(0, 0, -1), 0.0f, {{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}});
    ASSERT_TRUE(mInstance->AddDecal(nullptr, Vector3(0, 0, 0), Vector3(0, 0, 1), nullptr, -1, 0.0f));
    EXPECT_FALSE(Update());
    EXPECT_EQ(mInstance->GetBatch(0).mEntries.GetCount(), 0);
    EXPECT_FALSE(Update());
    EXPECT_EQ(mInstance->GetBatchCount(), 0);
}

TEST_F(DecalClippingTest, MarkOnAPlacedTargetIsWrittenInTheTargetsSpace)
{
    AddFloor();
    WorldNode target;
    target.SetTranslation(3.0f, 4.0f, 0.0f);
    // The mark is given in the target's space; the floor is in world space.
    ASSERT_TRUE(mInstance->AddDecal(&target, Vector3(0, 0, 0), Vector3(0, 0, 1), nullptr, -1, 0.0f));
    Entry(0).mRandom = 0.0f;
    EXPECT_TRUE(Update());
    EXPECT_NEAR(mWorld.mBox.mMin.x, 3.0f - 0.07f, 1e-5f);
    std::vector<Vector3> p = Positions(mInstance->GetBatch(0), 0, 6);
    for (const Vector3& v : p)
    {
        EXPECT_NEAR(std::max(std::fabs(v.x), std::fabs(v.y)), 0.07f, 1e-5f);
    }
}
} // namespace
