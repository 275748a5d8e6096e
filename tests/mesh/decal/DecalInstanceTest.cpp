#include "mesh/decal/DecalInstance.h"

#include "core/world/WorldNode.h"
#include "mesh/drawable/RenderView.h"
#include "tests/mesh/decal/DecalTestSupport.h"

#include <cmath>

namespace
{
const Vector3 kUp(0.0f, 0.0f, 1.0f);

class DecalInstanceTest : public DecalTest
{
protected:
    // n marks on the world, unbuilt.
    void AddMarks(int n, WorldNode* target = nullptr, const DecalBoneSource* bones = nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            ASSERT_TRUE(mInstance->AddDecal(target, Vector3(float(i), 0.0f, 0.0f), kUp * 3.0f, bones, -1, 0.0f));
        }
    }
};

TEST_F(DecalInstanceTest, RingIsSizedFromTheReservesAndCappedByMaxDecals)
{
    struct Case
    {
        float mMaxSize;
        int mMarks;
        int mRing;
    };
    // 16 per small mark plus half again; 128 per large mark; never more than 3 x Max Decals (200).
    const Case cases[] = {{0.09f, 10, 240}, {0.09f, 200, 600}, {0.09f, 1, 24}, {0.6f, 2, 384}, {0.6f, 5, 600}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mMarks << " marks of max size " << c.mMaxSize);
        mInstance->Clear();
        mResource->mMaxSize = c.mMaxSize;
        AddMarks(c.mMarks);
        Update();
        ASSERT_EQ(mInstance->GetBatchCount(), 1);
        DecalBatch& batch = mInstance->GetBatch(0);
        EXPECT_EQ(batch.GetRingSize(), c.mRing);
        int kept = std::min(c.mMarks, c.mRing / 3);
        EXPECT_EQ(batch.mEntries.GetCount(), kept);
        EXPECT_EQ(batch.mWritePosition, (3 * kept) % c.mRing);
    }
}

TEST_F(DecalInstanceTest, UnclippedMarkIsOneTriangleOverItsSquare)
{
    const Vector3 position(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(mInstance->AddDecal(nullptr, position, Vector3(0.0f, 2.0f, 0.0f), nullptr, -1, 0.0f));
    Entry(0).mRandom = 0.25f;
    EXPECT_EQ(Entry(0).mNormal, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Entry(0).mVertexCount, DecalResource::kSmallReserve);
    EXPECT_TRUE(Update());

    const DecalBatch& batch = mInstance->GetBatch(0);
    EXPECT_EQ(Entry(0).mFirstVertex, 0);
    EXPECT_EQ(Entry(0).mVertexCount, 3);
    EXPECT_EQ(batch.mWritePosition, 3);
    std::vector<Vector3> p = Positions(batch, 0, 3);
    std::vector<Vector2> uv = Coordinates(batch, 0, 3);
    EXPECT_EQ(uv[0], Vector2(0.0f, 0.0f));
    EXPECT_EQ(uv[1], Vector2(2.0f, 0.0f));
    EXPECT_EQ(uv[2], Vector2(0.0f, 2.0f));
    // The triangle lies in the plane of the mark, its right angle at the square's corner (-s, -s), its legs 4s long.
    float size = 0.07f + 0.25f * (0.09f - 0.07f);
    for (const Vector3& v : p)
    {
        EXPECT_NEAR(v.y, position.y, 1e-6f);
    }
    Vector3 legA = p[1] - p[0];
    Vector3 legB = p[2] - p[0];
    EXPECT_NEAR(legA.Length(), 4.0f * size, 1e-5f);
    EXPECT_NEAR(legB.Length(), 4.0f * size, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(legA, legB), 0.0f, 1e-6f);
    // The square's centre is the mark's position.
    Vector3 centre = p[0] + (legA + legB) * 0.25f;
    EXPECT_NEAR((centre - position).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(Alpha(batch, 0), 255);
}

TEST_F(DecalInstanceTest, FullRingWrapsAndPushesOutTheOldestMark)
{
    mResource->mMaxDecals = 3;
    AddMarks(3);
    Update();
    DecalBatch& batch = mInstance->GetBatch(0);
    ASSERT_EQ(batch.GetRingSize(), 9);
    EXPECT_EQ(batch.mWritePosition, 0);
    EXPECT_EQ(batch.FreeVertexCount(), 0);

    // A fourth mark takes the oldest one's place at the ring's start.
    AddMarks(1);
    Update();
    ASSERT_EQ(batch.mEntries.GetCount(), 3);
    EXPECT_EQ(batch.mEntries[0].mFirstVertex, 3);
    EXPECT_EQ(batch.mEntries[2].mFirstVertex, 0);
    EXPECT_EQ(batch.mEntries[2].mPosition, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(batch.mWritePosition, 3);
}

TEST_F(DecalInstanceTest, MarkAtTheRingsEndWritesItsLastTriangleAndWrapsTheWritePosition)
{
    AddMarks(200);
    Update();
    DecalBatch& batch = mInstance->GetBatch(0);
    ASSERT_EQ(batch.GetRingSize(), 600);
    // Free the end of the ring: only the first 199 marks stay, the write position at 597.
    batch.mEntries.RemoveAt(199);
    batch.mWritePosition = 597;
    batch.mEntries.RemoveAt(0);
    AddMarks(1);
    Update();
    EXPECT_EQ(batch.mEntries.GetLast().mFirstVertex, 597);
    EXPECT_EQ(batch.mEntries.GetLast().mVertexCount, 3);
    EXPECT_EQ(batch.mWritePosition, 0);
}

TEST_F(DecalInstanceTest, GrowingAWrappedRingKeepsItContiguous)
{
    // 5 marks in a ring of 15 vertices after wrapping: the newest two at 0-5, the write position at 6, the rest from 6.
    mResource->mMaxDecals = 5;
    AddMarks(5);
    Update();
    DecalBatch& batch = mInstance->GetBatch(0);
    ASSERT_EQ(batch.GetRingSize(), 15);
    AddMarks(2);
    Update();
    ASSERT_EQ(batch.mWritePosition, 6);
    std::vector<Vector3> before;
    for (const DecalEntry& entry : batch.mEntries)
    {
        before.push_back(Positions(batch, entry.mFirstVertex, 1)[0]);
    }

    // Room for more: the ring grows, and the vertices before the write position move behind the old end.
    mResource->mMaxDecals = 100;
    AddMarks(1);
    Update();
    EXPECT_GT(batch.GetRingSize(), 15);
    ASSERT_EQ(batch.mEntries.GetCount(), 6);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Positions(batch, batch.mEntries[i].mFirstVertex, 1)[0], before[size_t(i)]);
        if (i > 0)
        {
            EXPECT_EQ(batch.mEntries[i].mFirstVertex, batch.mEntries[i - 1].mFirstVertex + 3);
        }
    }
    EXPECT_EQ(batch.mEntries[5].mFirstVertex, batch.mEntries[4].mFirstVertex + 3);
}

TEST_F(DecalInstanceTest, MarksGroupByTargetAndBoneSource)
{
    WorldNode target;
    DecalBoneSource bones;
    AddMarks(2, &target);
    EXPECT_EQ(mInstance->GetBatchCount(), 1);
    AddMarks(1, &target, &bones);
    AddMarks(1);
    EXPECT_EQ(mInstance->GetBatchCount(), 3);
    EXPECT_EQ(mInstance->GetBatch(0).mEntries.GetCount(), 2);

    // Removing the marks of an object without any changes nothing.
    WorldNode other;
    mInstance->RemoveDecalsOf(&other);
    EXPECT_EQ(mInstance->GetBatchCount(), 3);
    mInstance->RemoveDecalsOf(&target);
    EXPECT_EQ(mInstance->GetBatchCount(), 1);
    EXPECT_EQ(mInstance->GetBatch(0).mTarget, nullptr);
    EXPECT_EQ(mInstance->GetLocalBounds()->mMax, Box::Infinite.mMax);
    mInstance->Clear();
    EXPECT_FALSE(mInstance->GetLocalBounds()->IsValid());
}

TEST_F(DecalInstanceTest, MarksOnABoneArePlacedByThePoseAndRebuiltOnlyWhileTheirObjectShows)
{
    WorldNode target;
    target.SetTranslation(100.0f, 0.0f, 0.0f);
    Matrix4x4 bone = Matrix4x4::Identity;
    bone.SetRow3(3, Vector3(0.0f, 0.0f, 5.0f));
    DecalBoneSource pose{&bone, 1};
    ASSERT_TRUE(mInstance->AddDecal(&target, Vector3(0.0f, 0.0f, 0.0f), kUp, &pose, 0, 0.0f));
    // A bone the pose does not have places the mark as if it had none.
    ASSERT_TRUE(mInstance->AddDecal(&target, Vector3(0.0f, 0.0f, 0.0f), kUp, &pose, 7, 0.0f));

    target.SetVisible(true);
    EXPECT_TRUE(Update());
    const DecalBatch& batch = mInstance->GetBatch(0);
    // In the target's space: the bone's offset, not the target's.
    for (const Vector3& v : Positions(batch, 0, 3))
    {
        EXPECT_NEAR(v.z, 5.0f, 1e-5f);
    }
    for (const Vector3& v : Positions(batch, 3, 3))
    {
        EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    }

    // The pose moves: a visible object's marks follow it at the next update; a hidden object's are neither rebuilt
    // nor drawn.
    bone.SetRow3(3, Vector3(0.0f, 0.0f, 7.0f));
    target.SetVisible(false);
    EXPECT_FALSE(Update());
    EXPECT_NEAR(Positions(batch, 0, 1)[0].z, 5.0f, 1e-5f);
    target.SetVisible(true);
    EXPECT_TRUE(Update());
    EXPECT_NEAR(Positions(batch, 0, 1)[0].z, 7.0f, 1e-5f);
}

TEST_F(DecalInstanceTest, OverTheThresholdTheOldestMarkFadesOutAndIsRemoved)
{
    mResource->mDecalThreshold = 1;
    mResource->mFadeTime = 2.0f;
    mResource->mInverseFadeTime = 0.5f;
    AddMarks(2);
    Update(0.0f);
    DecalBatch& batch = mInstance->GetBatch(0);
    ASSERT_EQ(batch.mEntries.GetCount(), 2);

    // 6 vertices against 3: the older mark pays for the whole excess, the newer keeps its fade.
    Update(0.5f);
    EXPECT_FLOAT_EQ(Entry(0).mFade, 0.75f);
    EXPECT_EQ(Alpha(batch, 0), 191);
    EXPECT_FLOAT_EQ(Entry(1).mFade, 1.0f);
    Update(1.0f);
    EXPECT_FLOAT_EQ(Entry(0).mFade, 0.25f);
    // It reaches 0: it no longer counts against the excess, so the newer mark loses one step and keeps it.
    Update(0.5f);
    ASSERT_EQ(batch.mEntries.GetCount(), 1);
    EXPECT_FLOAT_EQ(Entry(0).mFade, 0.75f);
    Update(0.5f);
    EXPECT_FLOAT_EQ(Entry(0).mFade, 0.75f);
}

TEST_F(DecalInstanceTest, WithoutFadeTimeEveryMarkOverTheThresholdGoesAtOnce)
{
    mResource->mDecalThreshold = 1;
    mResource->mFadeTime = 0.0f;
    AddMarks(3);
    Update(0.1f);
    // The first batch's marks all reach 0 and none reduces the excess; the batch goes at the next update.
    EXPECT_EQ(mInstance->GetBatch(0).mEntries.GetCount(), 0);
    EXPECT_FALSE(Update(0.1f));
    EXPECT_EQ(mInstance->GetBatchCount(), 0);
}

TEST_F(DecalInstanceTest, NewMarksFadeInOnlyAmongTheNewest)
{
    mResource->mFadeInTime = 0.5f;
    mResource->mInverseFadeInTime = 2.0f;
    mResource->mDecalThreshold = 2;
    AddMarks(2);
    EXPECT_EQ(Entry(0).mFade, 0.0f);
    Update(0.25f);
    EXPECT_FLOAT_EQ(Entry(0).mFade, 0.5f);
    EXPECT_EQ(Alpha(mInstance->GetBatch(0), 0), 127);
    Update(0.25f);
    EXPECT_FLOAT_EQ(Entry(0).mFade, 1.0f);
    EXPECT_FLOAT_EQ(Entry(1).mFade, 1.0f);

    // Over the threshold the oldest marks fade out before the newest fade in: a new mark that the excess reaches
    // (fade 0 already) is gone at once, the others step in.
    AddMarks(3);
    Update(0.25f);
    ASSERT_EQ(mInstance->GetBatch(0).mEntries.GetCount(), 2);
    EXPECT_FLOAT_EQ(Entry(0).mFade, 1.0f - 0.25f / 7.0f);
    EXPECT_FLOAT_EQ(Entry(1).mFade, 1.0f - 0.25f / 7.0f);

    mResource->mDecalThreshold = 4;
    AddMarks(3);
    Update(0.25f);
    ASSERT_EQ(mInstance->GetBatch(0).mEntries.GetCount(), 5);
    // The oldest pays the excess; the next is among the newest four and fades back in.
    EXPECT_FLOAT_EQ(Entry(0).mFade, 1.0f - 0.5f / 7.0f);
    EXPECT_FLOAT_EQ(Entry(1).mFade, 1.0f);
    EXPECT_FLOAT_EQ(Entry(2).mFade, 0.5f);
    EXPECT_FLOAT_EQ(Entry(4).mFade, 0.5f);
}

struct DrawnRange
{
    int32_t mFirst;
    int32_t mCount;
};
std::vector<DrawnRange> gDrawn;

int RecordRange(Material&, const MaterialPrimitiveInfo& primitive, const Box&, const void*, const LightingRecord*)
{
    gDrawn.push_back({primitive.mFirst, primitive.mCount});
    return 0;
}

TEST_F(DecalInstanceTest, WrappedRingIsDrawnAsTwoRanges)
{
    Material::LayeredDraw saved = Material::SetLayeredDraw(RecordRange);
    gDrawn.clear();
    mResource->mMaxDecals = 4;
    AddMarks(4);
    RenderView view;
    Array<DrawRecord> records;
    mInstance->AddToDrawList(&view, records);
    EXPECT_EQ(records.GetCount(), 1);
    mInstance->Draw(&view);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].mFirst, 0);
    EXPECT_EQ(gDrawn[0].mCount, 12);

    gDrawn.clear();
    AddMarks(1);
    mInstance->AddToDrawList(&view, records);
    mInstance->Draw(&view);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[0].mFirst, 3);
    EXPECT_EQ(gDrawn[0].mCount, 9);
    EXPECT_EQ(gDrawn[1].mFirst, 0);
    EXPECT_EQ(gDrawn[1].mCount, 3);
    Material::SetLayeredDraw(saved);
}
} // namespace
