#include "effects/grass/Grass.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "effects/EffectsLibrary.h"
#include "tools/grasspack/GrassPacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

GrassInstance MakeInstance(int16_t x, int16_t y, int16_t z)
{
    GrassInstance instance;
    instance.mX = x;
    instance.mY = y;
    instance.mZ = z;
    return instance;
}

uint32_t Leaf(uint32_t first, uint32_t count)
{
    return first | count << 20;
}

GrassNode Inner(bool has1, uint32_t child1, bool has2, uint32_t child2, uint32_t axis)
{
    return GrassNode((has1 ? GrassNode::kHasChild1 : 0u) | (has2 ? GrassNode::kHasChild2 : 0u) | child1,
                     axis << 30 | child2);
}

// A root split on x over two leaves of `perLeaf` instances, the lower half at x < 0.
Counted<Grass> MakeField(int perLeaf)
{
    Counted<Grass> grass(new Grass());
    grass->mNodes.Add(Inner(true, 1, true, 2, 1));
    grass->mNodes.Add(GrassNode(Leaf(0, uint32_t(perLeaf)), 0));
    grass->mNodes.Add(GrassNode(Leaf(uint32_t(perLeaf), uint32_t(perLeaf)), 0));
    for (int i = 0; i < perLeaf; ++i)
    {
        grass->mInstances.Add(MakeInstance(int16_t(-100 - i), 0, 0));
    }
    for (int i = 0; i < perLeaf; ++i)
    {
        grass->mInstances.Add(MakeInstance(int16_t(100 + i), 0, 0));
    }
    grass->mAABB = Box(Vector3(-40.0f, -1.0f, -1.0f), Vector3(40.0f, 1.0f, 1.0f));
    MsgPostLoad loaded;
    grass->OnPostLoad(loaded);
    return grass;
}

int32_t Walk(Grass& grass, const Vector3& eye, float distance, std::vector<Grass::Entry>& entries)
{
    entries.assign(Grass::kMaxEntries, Grass::Entry());
    Grass::Walk walk;
    walk.mEye = eye;
    walk.mMaxDistance = distance;
    walk.mEntries = entries.data();
    walk.mCapacity = Grass::kMaxEntries;
    return grass.Collect(walk);
}

} // namespace

TEST(Grass, InstanceMatrixOfTheNeutralInstanceIsTheIdentity)
{
    GrassInstance instance = MakeInstance(50, -100, 25);
    Matrix4x4 m;
    Grass::BuildInstanceMatrix(instance, m);
    const Vector3 expected[4] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1.0f, -2.0f, 0.5f)};
    for (int row = 0; row < 4; ++row)
    {
        const Vector3 r = m.GetRow3(row);
        EXPECT_NEAR(r.x, expected[row].x, 0.035f) << row;
        EXPECT_NEAR(r.y, expected[row].y, 0.035f) << row;
        EXPECT_NEAR(r.z, expected[row].z, 0.035f) << row;
    }
    EXPECT_EQ(m.GetRow(3).w, 1.0f);
    // Scale 128 doubles the axes; the second axis is not normalised again (k squared times |N|).
    instance.mScale = 128;
    instance.mHeading = 64;
    Grass::BuildInstanceMatrix(instance, m);
    EXPECT_NEAR(m.GetRow3(2).Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(m.GetRow3(0).Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(m.GetRow3(1).Length(), 4.0f, 1e-4f);
}

TEST(Grass, RefusesBadTreesAtLoad)
{
    struct Case
    {
        const char* mName;
        std::vector<GrassNode> mNodes;
        int32_t mInstances;
        bool mValid;
    };
    const Case cases[] = {
        {"empty tree", {}, 0, true},
        {"one leaf", {GrassNode(Leaf(0, 3), 0)}, 3, true},
        {"leaf of count 0", {GrassNode(Leaf(5, 0), 0)}, 5, true},
        {"leaf past the instances", {GrassNode(Leaf(2, 2), 0)}, 3, false},
        {"leaf at the largest first", {GrassNode(Leaf(0xFFFFF, 1), 0)}, 4, false},
        {"child 1 out of range", {Inner(true, 3, false, 0, 1), GrassNode(Leaf(0, 1), 0)}, 1, false},
        {"child 2 out of range", {Inner(false, 0, true, 9, 1), GrassNode(Leaf(0, 1), 0)}, 1, false},
        {"absent child out of range is ignored", {Inner(true, 1, false, 77, 1), GrassNode(Leaf(0, 1), 0)}, 1, true},
        {"self cycle", {Inner(true, 0, false, 0, 1)}, 0, false},
        {"two-node cycle", {Inner(true, 1, false, 0, 1), Inner(false, 0, true, 0, 2)}, 0, false},
        {"balanced three", {Inner(true, 1, true, 2, 1), GrassNode(Leaf(0, 1), 0), GrassNode(Leaf(1, 1), 0)}, 2, true},
        {"chain deeper than log2 + 1",
         {Inner(true, 1, false, 0, 1), Inner(true, 2, false, 0, 1), Inner(true, 3, false, 0, 1),
          Inner(true, 4, false, 0, 1), GrassNode(Leaf(0, 1), 0)},
         1,
         false},
    };
    for (const Case& c : cases)
    {
        Array<GrassNode> nodes;
        for (const GrassNode& node : c.mNodes)
        {
            nodes.Add(node);
        }
        EXPECT_EQ(Grass::ValidateTree(nodes, c.mInstances).GetLength() == 0, c.mValid) << c.mName;
    }

    // A refused tree draws nothing, even where its instances would be in range.
    Counted<Grass> grass = MakeField(2);
    grass->mNodes[1] = GrassNode(Leaf(0, 10), 0);
    MsgPostLoad loaded;
    grass->OnPostLoad(loaded);
    EXPECT_FALSE(grass->IsTreeValid());
    std::vector<Grass::Entry> entries;
    EXPECT_EQ(Walk(*grass, Vector3(0, 0, 0), 100.0f, entries), 0);
}

TEST(Grass, WalkKeepsTheLimitDistanceVisitsFartherHalvesFirstAndStopsAtTheCap)
{
    Counted<Grass> grass = MakeField(3);
    ASSERT_TRUE(grass->IsTreeValid());
    std::vector<Grass::Entry> entries;
    // The eye at x = 1.5: the upper leaf (x from 2.0) is nearer, so the lower leaf comes first.
    ASSERT_EQ(Walk(*grass, Vector3(1.5f, 0, 0), 100.0f, entries), 6);
    EXPECT_LT(entries[0].mMatrix.GetTranslation().x, 0.0f);
    EXPECT_GT(entries[5].mMatrix.GetTranslation().x, 0.0f);
    EXPECT_EQ(entries[0].mColour, 0xFFFFFFFFu);
    EXPECT_EQ(entries[0].mClipFlags, 0);
    // Instance 3 sits at x = 2.0: at exactly the limit it is kept, just inside 2.0 + a step it is the only one.
    grass->SetMeshBounds(Box(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    EXPECT_EQ(Walk(*grass, Vector3(0, 0, 0), 2.0f, entries), 2);
    EXPECT_EQ(Walk(*grass, Vector3(0, 0, 0), 1.99f, entries), 0);

    // A field of 1200 instances in reach gathers exactly 1000.
    Counted<Grass> large = MakeField(600);
    EXPECT_EQ(Walk(*large, Vector3(0, 0, 0), 1000.0f, entries), Grass::kMaxEntries);
}

TEST(Grass, SplitAxisCodesOtherThanOneSplitOnY)
{
    for (uint32_t axis : {0u, 2u, 3u, 1u})
    {
        Counted<Grass> grass(new Grass());
        grass->mNodes.Add(Inner(true, 1, false, 0, axis));
        grass->mNodes.Add(GrassNode(Leaf(0, 1), 0));
        // One instance in the lower half on y but the upper half on x.
        grass->mInstances.Add(MakeInstance(50, -50, 0));
        grass->mAABB = Box(Vector3(-2.0f, -2.0f, -1.0f), Vector3(2.0f, 2.0f, 1.0f));
        MsgPostLoad loaded;
        grass->OnPostLoad(loaded);
        std::vector<Grass::Entry> entries;
        // Child 1 takes x < 0 for axis 1 and y < 0 for the others. The eye at (1.5, -1) with a limit of 1 reaches
        // the instance at (1, -1) only through the y half: the x half lies 1.5 away.
        const int32_t found = Walk(*grass, Vector3(1.5f, -1.0f, 0.0f), 1.0f, entries);
        EXPECT_EQ(found, axis == 1 ? 0 : 1) << axis;
    }
}

TEST(Grass, ThePackedSampleFieldIsAcceptedAndEveryInstanceIsReached)
{
    std::vector<GrassPlacement> placements;
    for (int i = 0; i < 700; ++i)
    {
        GrassPlacement p;
        // A dense cluster and a few far strays: midpoint splits would go deep on them.
        p.mX = i < 690 ? 0.01f * float(i % 30) : 100.0f + 0.5f * float(i);
        p.mY = i < 690 ? 0.01f * float(i / 30) : -50.0f;
        placements.push_back(p);
    }
    PackedGrass packed;
    std::string error;
    ASSERT_TRUE(PackGrass(placements, packed, error)) << error;
    Counted<Grass> grass(new Grass());
    for (size_t i = 0; i < packed.mNodes.size(); i += 2)
    {
        grass->mNodes.Add(GrassNode(packed.mNodes[i], packed.mNodes[i + 1]));
    }
    for (size_t i = 0; i < packed.mInstances.size(); i += 16)
    {
        GrassInstance instance;
        std::memcpy(&instance.mX, &packed.mInstances[i], 6);
        grass->mInstances.Add(instance);
    }
    grass->mAABB = Box(Vector3(packed.mMin[0], packed.mMin[1], packed.mMin[2]),
                       Vector3(packed.mMax[0], packed.mMax[1], packed.mMax[2]));
    MsgPostLoad loaded;
    grass->OnPostLoad(loaded);
    ASSERT_TRUE(grass->IsTreeValid());
    std::vector<Grass::Entry> entries;
    EXPECT_EQ(Walk(*grass, Vector3(0, 0, 0), 10000.0f, entries), 700);
    // A placement outside what 16 bits at 0.02 hold is refused, not wrapped.
    placements[0].mX = 700.0f;
    EXPECT_FALSE(PackGrass(placements, packed, error));
}

TEST(Grass, LoadedDefaultsSortBackToFrontInOrderEleven)
{
    RegisterEffects();
    SendCreateCallback create(nullptr);
    Counted<Grass> grass(RttiCast<Grass>(ClassRegistry::CreateObjectByName(String("Grass"), create)));
    ASSERT_TRUE(grass);
    EXPECT_EQ(grass->GetRenderState()->GetSortOrder(), 11u);
    EXPECT_EQ(grass->GetRenderState()->GetSortMode(), uint32_t(DrawableRenderState::kSortBackToFront));
    EXPECT_EQ(grass->mMaxViewDistance, 20.0f);
    EXPECT_EQ(grass->GetClassDescriptor()->GetClassFlags(), Grass::kClassFlags);
    // No tree, no resource: nothing to walk.
    std::vector<Grass::Entry> entries;
    EXPECT_EQ(Walk(*grass, Vector3(0, 0, 0), 100.0f, entries), 0);
}
