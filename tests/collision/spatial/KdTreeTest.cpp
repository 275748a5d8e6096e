/*
 * Tests a kd-tree of boxed objects: how a rebuild chooses splits and files records, how updates
 * and removals keep each object's node reference true, and what the queries return. The usual path
 * is to fill a Fixture, call Rebuild to create the splits, then query and compare ids. Results
 * come back in tree order, a node's own records before those of its lower and then its upper
 * child, and touching counts as a hit. Small cases are worked out by hand, while a random run
 * compares the tree with a plain scan of the same boxes. Result holders draw on a shared
 * scratchpad stack, which is reset around each test.
 */
#include "collision/spatial/KdTree.h"

#include "base/math/ConvexVolume.h"
#include "base/system/ScratchpadStack.h"
#include "collision/spatial/KdTreeQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <random>
#include <vector>

namespace
{

// An object with a name to find it by.
struct Item : KdTreeObject
{
    int mId = 0;
};

// The cast is unchecked; it holds because the objects filed in these tests are all Items.
int IdOf(KdTreeObject* object)
{
    return static_cast<Item*>(object)->mId;
}

// The order is kept, so comparing these lists checks tree order as well as membership. Tests that
// care only about membership sort them first.
std::vector<int> Ids(const Array<KdTreeObject*>& objects)
{
    std::vector<int> ids;
    for (KdTreeObject* object : objects)
    {
        ids.push_back(IdOf(object));
    }
    return ids;
}

std::vector<int> Ids(const KdTreeQuery& query)
{
    std::vector<int> ids;
    for (int i = 0; i < query.GetCount(); ++i)
    {
        ids.push_back(IdOf(query.GetObject(i)));
    }
    return ids;
}

// Reaches half a unit each way: x = 10 spans 9.5 to 10.5, the faces that the touching cases aim
// at.
Box UnitBoxAt(float x, float y = 0.0f, float z = 0.0f)
{
    return Box(Vector3(x - 0.5f, y - 0.5f, z - 0.5f), Vector3(x + 0.5f, y + 0.5f, z + 0.5f));
}

// Objects and the boxes they were filed with.
struct Fixture
{
    // The items get their final number here and must not be resized later, because the tree keeps
    // pointers to them. An item's id is its index.
    explicit Fixture(int count) : items(static_cast<size_t>(count))
    {
        for (int i = 0; i < count; ++i)
        {
            items[size_t(i)].mId = i;
        }
    }
    // Clear resets the items' node references while tree and items both still exist.
    ~Fixture() { tree.Clear(); }

    // Files the object and notes its box under the same id. Calling tree.Update directly does not
    // touch boxes, so a test that reads them later must store the new box itself.
    void Insert(int id, const Box& box)
    {
        tree.Insert(&items[size_t(id)], box);
        boxes.resize(std::max(boxes.size(), size_t(id) + 1));
        boxes[size_t(id)] = box;
    }

    std::vector<Item> items;
    std::vector<Box> boxes;
    KdTree tree;
};

// Nine unit boxes centred at x = 0, 10, ... 80.
void FillRow(Fixture& f)
{
    // Nine is one more than the eight objects that a node keeps without trying to split, so a
    // Rebuild after this makes two children.
    for (int i = 0; i < 9; ++i)
    {
        f.Insert(i, UnitBoxAt(10.0f * float(i)));
    }
}

class KdTreeTest : public testing::Test
{
protected:
    // Locals of a test body, result holders among them, are destroyed before TearDown, so neither
    // reset happens under a live holder.
    void SetUp() override { ScratchpadStack::Reset(); }
    void TearDown() override { ScratchpadStack::Reset(); }
};

} // namespace

TEST_F(KdTreeTest, EightObjectsOrFewerLeaveOnlyTheRoot)
{
    // Zero is included because even an empty tree keeps its root as node 0.
    for (int count : {0, 1, 8})
    {
        SCOPED_TRACE(count);
        Fixture f(count);
        for (int i = 0; i < count; ++i)
        {
            f.Insert(i, UnitBoxAt(10.0f * float(i)));
        }
        f.tree.Rebuild();
        EXPECT_EQ(f.tree.GetNodeCount(), 1);
        EXPECT_EQ(f.tree.GetNode(0).mLower, KdTreeNode::kNoChild);
        EXPECT_EQ(f.tree.CountObjects(), count);
    }
}

TEST_F(KdTreeTest, NineBoxesInARowSplitAtTheMiddleBox)
{
    Fixture f(9);
    FillRow(f);
    f.tree.Rebuild();

    ASSERT_EQ(f.tree.GetNodeCount(), 3);
    const KdTreeNode& root = f.tree.GetNode(0);
    EXPECT_EQ(root.mAxis, 0u);
    // Box 4 spans 39.5 to 40.5 and so straddles this plane; it stays in the root, with four boxes
    // clear of the plane on each side.
    EXPECT_EQ(root.mSplit, 40.0f);
    ASSERT_EQ(root.mRecords.GetCount(), 1);
    EXPECT_EQ(IdOf(root.mRecords[0].mObject), 4);
    for (uint16_t child : {root.mLower, root.mUpper})
    {
        ASSERT_NE(child, KdTreeNode::kNoChild);
        const KdTreeNode& node = f.tree.GetNode(child);
        EXPECT_EQ(node.mRecords.GetCount(), 4);
        EXPECT_EQ(node.mLower, KdTreeNode::kNoChild);
        EXPECT_EQ(node.mUpper, KdTreeNode::kNoChild);
    }
    std::vector<int> lower = Ids(
        [&]
        {
            Array<KdTreeObject*> out;
            for (const KdTreeObjectData& r : f.tree.GetNode(root.mLower).mRecords)
            {
                out.Add(r.mObject);
            }
            return out;
        }());
    // The order inside a leaf depends on how the partition swapped records, so only membership is
    // compared here.
    std::sort(lower.begin(), lower.end());
    EXPECT_EQ(lower, (std::vector<int>{0, 1, 2, 3}));

    // The split's cost: nothing unbalanced, one of nine straddling at twenty units.
    std::vector<KdTreeObjectData> records;
    // The object pointers are left unset, since the cost is worked out from the boxes alone.
    for (int i = 0; i < 9; ++i)
    {
        KdTreeObjectData r;
        r.mMin = f.boxes[size_t(i)].mMin;
        r.mMax = f.boxes[size_t(i)].mMax;
        records.push_back(r);
    }
    EXPECT_FLOAT_EQ(KdTree::SplitCost(records.data(), 0, 9, 0, 40.0f), 20.0f / 9.0f);
    // On the y axis each box spans -0.5 to 0.5, so a plane at 0 cuts all nine and separates
    // nothing. FLT_MAX makes such a plane lose to one that does divide the records.
    EXPECT_EQ(KdTree::SplitCost(records.data(), 0, 9, 1, 0.0f), FLT_MAX);
    // Past the knee of 0.25 an imbalance costs its square: 8 below, 1 above, none straddling.
    EXPECT_FLOAT_EQ(KdTree::SplitCost(records.data(), 0, 9, 0, 75.0f),
                    (7.0f / 9.0f - 0.25f) * (7.0f / 9.0f - 0.25f) + 0.25f);
}

TEST_F(KdTreeTest, TenIdenticalBoxesStayALeafWithTheDefaultSplit)
{
    Fixture f(10);
    for (int i = 0; i < 10; ++i)
    {
        f.Insert(i, Box(Vector3(1.0f, 1.0f, 1.0f), Vector3(2.0f, 2.0f, 2.0f)));
    }
    // Ten is over the limit of eight, but no plane can part identical boxes: each leaves them all
    // on one side or all straddling. The build has to stop here, as splitting further would make
    // no progress.
    f.tree.Rebuild();
    EXPECT_EQ(f.tree.GetNodeCount(), 1);
    const KdTreeNode& root = f.tree.GetNode(0);
    EXPECT_EQ(root.mAxis, 0u);
    EXPECT_EQ(root.mSplit, 0.0f);
    EXPECT_EQ(root.mRecords.GetCount(), 10);
}

TEST_F(KdTreeTest, ABoxTouchingASplitStaysInTheSplittingNode)
{
    Fixture f(11);
    FillRow(f);
    f.tree.Rebuild();
    struct Case
    {
        const char* what;
        Box box;
        int node; // 0 root, 1 lower, 2 upper
    };
    for (const Case& c : {Case{"maximum on the split", Box(Vector3(30, 0, 0), Vector3(40, 1, 1)), 0},
                          Case{"minimum on the split", Box(Vector3(40, 0, 0), Vector3(41, 1, 1)), 0},
                          Case{"just below", Box(Vector3(30, 0, 0), Vector3(39.99f, 1, 1)), 1},
                          Case{"just above", Box(Vector3(40.01f, 0, 0), Vector3(41, 1, 1)), 2}})
    {
        SCOPED_TRACE(c.what);
        const KdTreeNode& root = f.tree.GetNode(0);
        const KdTreeNode* expected = c.node == 0   ? &root
                                     : c.node == 1 ? &f.tree.GetNode(root.mLower)
                                                   : &f.tree.GetNode(root.mUpper);
        // A box goes down only when it lies strictly on one side: a maximum of 39.99 is below 40,
        // while 40 itself stays in the root. The nodes are compared by address, so this is the
        // tree's own node and not a copy.
        EXPECT_EQ(f.tree.FindNode(c.box), expected);
    }
}

TEST_F(KdTreeTest, UpdateRewritesInPlaceOrRefilesAcrossASplit)
{
    Fixture f(11);
    FillRow(f);
    f.tree.Rebuild();
    // Update moves records between nodes and leaves the nodes where they are, so these references
    // hold for the whole test. A Rebuild in between would break that assumption.
    KdTreeNode& root = f.tree.GetNode(0);
    KdTreeNode& lower = f.tree.GetNode(root.mLower);
    ASSERT_EQ(lower.mRecords.GetCount(), 4);
    KdTreeObject* first = lower.mRecords[0].mObject;
    KdTreeObject* last = lower.mRecords[3].mObject;

    // Within the lower region: the same record, new box.
    Box moved = UnitBoxAt(15.0f);
    // The new box spans 14.5 to 15.5, still below the split at 40, so the record keeps its slot.
    f.tree.Update(first, moved);
    EXPECT_EQ(first->GetNode(), &lower);
    EXPECT_EQ(lower.mRecords[0].mObject, first);
    EXPECT_EQ(lower.mRecords[0].mMin, moved.mMin);
    EXPECT_EQ(lower.mRecords[0].mMax, moved.mMax);

    // Across the split: into the upper child, and the last record of the lower child takes its place.
    f.tree.Update(first, UnitBoxAt(65.0f));
    EXPECT_EQ(first->GetNode(), &f.tree.GetNode(root.mUpper));
    // Removal fills the gap with the last record instead of shifting the rest, so slot 3 moves to
    // slot 0. A record's index is therefore not stable across removals, and the order of later
    // results can change.
    ASSERT_EQ(lower.mRecords.GetCount(), 3);
    EXPECT_EQ(lower.mRecords[0].mObject, last);
    EXPECT_EQ(f.tree.GetNode(root.mUpper).mRecords.GetLast().mObject, first);

    // An object in no tree is left alone.
    Item stranger;
    // Update does not double as an insert: with no node reference there is nothing to move, and
    // the count stays at 9.
    f.tree.Update(&stranger, UnitBoxAt(0.0f));
    f.tree.Remove(&stranger);
    f.tree.RemoveIfPresent(&stranger);
    EXPECT_EQ(stranger.GetNode(), nullptr);
    EXPECT_EQ(f.tree.CountObjects(), 9);
}

TEST_F(KdTreeTest, ContainsRemoveAndClearKeepTheNodeReferencesTrue)
{
    Fixture f(10);
    FillRow(f);
    f.tree.Rebuild();
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_TRUE(f.tree.Contains(&f.items[size_t(i)]));
    }
    // A reference to a node of another tree is not reachable from this tree's root.
    KdTree other;
    other.Insert(&f.items[9], UnitBoxAt(0.0f));
    EXPECT_FALSE(f.tree.Contains(&f.items[9]));
    // Must do nothing, because item 9 belongs to the other tree; acting on its node reference
    // alone would pull it out of there.
    f.tree.RemoveIfPresent(&f.items[9]);
    EXPECT_TRUE(other.Contains(&f.items[9]));
    // The other tree is destroyed before f, whose items outlive it. Item 9 has to leave first, and
    // clearing f's tree would not reset its reference.
    other.Remove(&f.items[9]);
    EXPECT_FALSE(other.Contains(&f.items[9]));

    f.tree.Remove(&f.items[4]);
    EXPECT_FALSE(f.tree.Contains(&f.items[4]));
    EXPECT_EQ(f.tree.GetNode(0).mRecords.GetCount(), 0);
    // Taking out a node's last record also releases the array's storage.
    EXPECT_EQ(f.tree.GetNode(0).mRecords.GetCapacity(), 0);

    f.tree.Clear();
    EXPECT_EQ(f.tree.CountObjects(), 0);
    EXPECT_EQ(f.tree.GetNode(0).mLower, KdTreeNode::kNoChild);
    for (Item& item : f.items)
    {
        EXPECT_EQ(item.GetNode(), nullptr);
    }
    // Clear cuts the root's links but does not shrink the node array, so the two former children
    // still count although nothing leads to them.
    EXPECT_EQ(f.tree.GetNodeCount(), 3);
}

TEST_F(KdTreeTest, TouchingShapesAreFound)
{
    Fixture f(12);
    FillRow(f);
    f.tree.Rebuild();
    Array<KdTreeObject*> out;
    struct BoxCase
    {
        const char* what;
        Box query;
        std::vector<int> ids;
    };
    // Box 1 ends at 10.5, exactly where the first query begins, so the comparisons must include
    // equality. The last case meets 4 in the root, then 3 below the split and 5 above it.
    for (const BoxCase& c : {BoxCase{"touching a face", Box(Vector3(10.5f, 0, 0), Vector3(12, 1, 1)), {1}},
                             BoxCase{"touching a corner", Box(Vector3(40.5f, 0.5f, 0.5f), Vector3(45, 3, 3)), {4}},
                             BoxCase{"between two", Box(Vector3(41, -1, -1), Vector3(49, 1, 1)), {}},
                             BoxCase{"across the split", Box(Vector3(30, -1, -1), Vector3(50, 1, 1)), {4, 3, 5}}})
    {
        SCOPED_TRACE(c.what);
        f.tree.QueryBox(c.query, out);
        EXPECT_EQ(Ids(out), c.ids);
    }

    struct SegmentCase
    {
        const char* what;
        Segment segment;
        std::vector<int> ids;
    };
    // In "passing an edge diagonally" the segment's own bounds touch box 1, yet at x = 10.5 it is
    // at y = 0.6, above the top at 0.5. Comparing bounds axis by axis is not enough to reject it.
    for (const SegmentCase& c :
         // Tree order: the root's box, then the lower child's, then the upper child's as the partition left them
         // (each box above the split swapped to the end of the range in turn).
         {SegmentCase{"along a face", Segment(Vector3(-5, 0.5f, 0), Vector3(85, 0.5f, 0)), {4, 0, 1, 2, 3, 6, 7, 8, 5}},
          SegmentCase{"ending on a face", Segment(Vector3(12, 0, 0), Vector3(10.5f, 0, 0)), {1}},
          SegmentCase{"grazing an edge diagonally", Segment(Vector3(9.5f, 1.5f, 0), Vector3(10.5f, 0.5f, 0)), {1}},
          SegmentCase{"passing an edge diagonally", Segment(Vector3(9.5f, 1.6f, 0), Vector3(10.6f, 0.5f, 0)), {}},
          SegmentCase{"a point inside", Segment(Vector3(20.25f, 0, 0), Vector3(20.25f, 0, 0)), {2}},
          SegmentCase{"a point outside", Segment(Vector3(25, 0, 0), Vector3(25, 0, 0)), {}}})
    {
        SCOPED_TRACE(c.what);
        KdTreeSegmentQuery query;
        f.tree.QuerySegment(c.segment, query);
        EXPECT_EQ(Ids(query), c.ids);
    }

    // The sphere reaches back to 11.5 - 1 = 10.5, just touching the face of box 1.
    f.tree.QuerySphere(Sphere(Vector3(11.5f, 0, 0), 1.0f), out);
    EXPECT_EQ(Ids(out), (std::vector<int>{1}));
    // The nearest point of box 1 is now its edge at (10.5, 0.5), about 1.41 away and beyond the
    // radius of 1, although the sphere's bounds still touch the box.
    f.tree.QuerySphere(Sphere(Vector3(11.5f, 1.5f, 0), 1.0f), out);
    EXPECT_EQ(Ids(out), (std::vector<int>{}));
    // The clip state is stored on the object, not in the result list. It reads as tested here
    // after a query that returned nothing, so it is no sign of a hit.
    EXPECT_EQ(f.items[1].mClipState, KdTreeObject::kClipTested);

    std::vector<int> visited;
    // Captures nothing and gets its list through the context pointer; returning true lets the
    // visit go on.
    auto record = [](void* context, KdTreeObject* object)
    {
        static_cast<std::vector<int>*>(context)->push_back(IdOf(object));
        return true;
    };
    // This point is a corner of box 3, so it is on the boundary in all three axes.
    f.tree.VisitPoint(Vector3(30.5f, 0.5f, -0.5f), record, &visited);
    EXPECT_EQ(visited, (std::vector<int>{3}));
}

TEST_F(KdTreeTest, AVisitEndsAtTheFirstFalse)
{
    Fixture f(9);
    FillRow(f);
    f.tree.Rebuild();
    int calls = 0;
    auto stop = [](void* context, KdTreeObject*)
    {
        ++*static_cast<int*>(context);
        return false;
    };
    f.tree.QueryBoxFiltered(Box(Vector3(-100, -1, -1), Vector3(100, 1, 1)), stop, &calls);
    // The shape covers all nine boxes. The root's record comes first, and its false must end the
    // whole walk, not just the loop over that node's records.
    EXPECT_EQ(calls, 1);
    calls = 0;
    f.tree.VisitSphere(Sphere(Vector3(40, 0, 0), 100.0f), stop, &calls);
    EXPECT_EQ(calls, 1);
}

namespace
{
// A volume of half-spaces x >= low (when given) and x <= high, unbounded in y and z.
ConvexVolume SlabVolume(float low, float high, bool hasLow)
{
    ConvexVolume volume;
    // Slots 0 and 1 are the near and far planes, unused here.
    volume.mPlanes.Add(Vector4(0, 0, 0, 0));
    volume.mPlanes.Add(Vector4(0, 0, 0, 0));
    // A point is inside a plane when x, y and z times the first three numbers, plus the fourth, is
    // not negative. With high = 45, x = 40 gives 5 and is inside, while x = 50 gives -5 and is
    // outside.
    volume.mPlanes.Add(Vector4(-1, 0, 0, high));
    if (hasLow)
    {
        volume.mPlanes.Add(Vector4(1, 0, 0, -low));
    }
    return volume;
}
} // namespace

TEST_F(KdTreeTest, VolumeQueriesSkipTheTestsOfRegionsWhollyInside)
{
    Fixture f(9);
    FillRow(f);
    f.tree.Rebuild();
    Array<KdTreeObject*> out;
    f.tree.QueryVolume(SlabVolume(0, 45.0f, false), out);
    // The root's box is tested; the lower child's region (x up to 40) lies wholly inside; the upper one's boxes miss.
    std::vector<int> ids = Ids(out);
    // Boxes 0 to 3 and the root's box 4, which ends at 40.5, fit below 45; box 5 begins at 49.5.
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(f.items[4].mClipState, KdTreeObject::kClipTested);
    for (int i = 0; i < 4; ++i)
    {
        // Taken without a test of their own, because the region of their node was already known to
        // be inside.
        EXPECT_EQ(f.items[size_t(i)].mClipState, KdTreeObject::kClipNone) << i;
    }

    // A volume holding the whole region takes even the root's objects untested.
    ConvexVolume everything = SlabVolume(-2e10f, 2e10f, true);
    everything.mPlanes.Add(Vector4(0, 1, 0, 2e10f));
    everything.mPlanes.Add(Vector4(0, -1, 0, 2e10f));
    everything.mPlanes.Add(Vector4(0, 0, 1, 2e10f));
    everything.mPlanes.Add(Vector4(0, 0, -1, 2e10f));
    // The root's region must fit within 2e10 of the origin on each axis, or box 4 would still be
    // tested. Its state changes from tested to none, so each query that takes an object overwrites
    // the mark.
    f.tree.QueryVolume(everything, out);
    EXPECT_EQ(out.GetCount(), 9);
    EXPECT_EQ(f.items[4].mClipState, KdTreeObject::kClipNone);
}

TEST_F(KdTreeTest, OccludersHideWhatLiesWhollyInsideThem)
{
    Fixture f(10);
    FillRow(f);
    f.tree.Rebuild();
    f.Insert(9, Box(Vector3(54, -0.5f, -0.5f), Vector3(56, 0.5f, 0.5f))); // half behind the occluder below
    Array<KdTreeObject*> out;
    Box all(Vector3(-100, -10, -10), Vector3(100, 10, 10));

    Array<ConvexVolume> occluders;
    occluders.Add(SlabVolume(55.0f, 65.0f, true));
    // The occluder covers x from 55 to 65. Box 6, from 59.5 to 60.5, is wholly inside and
    // disappears; box 9 begins at 54, sticks out and stays.
    f.tree.QueryBoxOccluded(all, occluders, out);
    std::vector<int> ids = Ids(out);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8, 9}));

    // An occluder holding the lower region hides its subtree without testing the boxes; the root's box 4 is inside too.
    occluders.Add(SlabVolume(0, 41.0f, false));
    // The query volume takes in everything, so only the occluders remove objects: 0 to 4 end by
    // 40.5, within 41, and 6 is still hidden by the first one.
    f.tree.QueryVolumeOccluded(SlabVolume(-1e11f, 1e11f, true), occluders, out);
    ids = Ids(out);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{5, 7, 8, 9}));
    // The occluder list is the caller's and stays as it was.
    EXPECT_EQ(occluders.GetCount(), 2);

    // No occluders: the plain queries.
    Array<ConvexVolume> none;
    f.tree.QueryBoxOccluded(all, none, out);
    EXPECT_EQ(out.GetCount(), 10);
    // Box 9 begins at 54, past 45, so the count is the same five as without it.
    f.tree.QueryVolumeOccluded(SlabVolume(0, 45.0f, false), none, out);
    EXPECT_EQ(out.GetCount(), 5);
}

TEST_F(KdTreeTest, MoreResultsThanTheBufferHoldsAllComeBackInTreeOrder)
{
    constexpr int kCount = 2500;
    Fixture f(kCount);
    // A fixed seed, so repeated runs of a build file the same boxes.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int i = 0; i < kCount; ++i)
    {
        // The factor keeps y within 0.25 of zero. With a half size of 0.5, each box therefore
        // still crosses the x axis, which the segment query at the end relies on.
        f.Insert(i, UnitBoxAt(coordinate(random), coordinate(random) * 0.005f, 0.0f));
    }
    f.tree.Rebuild();
    Array<KdTreeObject*> all;
    f.tree.CollectObjects(all);
    ASSERT_EQ(all.GetCount(), kCount);

    Box everything(Vector3(-100, -100, -100), Vector3(100, 100, 100));
    Array<KdTreeObject*> out;
    out.Add(nullptr); // emptied first
    f.tree.QueryBox(everything, out);
    // Compares the order too, so results that go past the buffer's capacity must neither be lost
    // nor come back in a different sequence.
    EXPECT_EQ(Ids(out), Ids(all));
    f.tree.QuerySphere(Sphere(Vector3::Zero, 200.0f), out);
    EXPECT_EQ(Ids(out), Ids(all));

    // The holders keep every result too.
    KdTreeQuery boxQuery;
    f.tree.QueryVisitor(everything, boxQuery);
    EXPECT_EQ(Ids(boxQuery), Ids(all));
    // Every box reaches y = 0 at z = 0, so a segment along x through the whole row touches them all.
    KdTreeSegmentQuery segmentQuery;
    f.tree.QuerySegment(Segment(Vector3(-60, 0, 0), Vector3(60, 0, 0)), segmentQuery);
    EXPECT_EQ(Ids(segmentQuery), Ids(all));
}

TEST_F(KdTreeTest, QueriesAgreeWithABruteForceModelUnderRandomChanges)
{
    constexpr int kCount = 400;
    Fixture f(kCount);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    std::uniform_real_distribution<float> size(0.0f, 12.0f);
    auto randomBox = [&]
    {
        Vector3 min(coordinate(random), coordinate(random), coordinate(random));
        return Box(min, min + Vector3(size(random), size(random), size(random)));
    };
    std::vector<bool> filed(kCount, false);
    for (int step = 0; step < 3000; ++step)
    {
        int id = int(random() % kCount);
        switch (random() % 5)
        {
            case 0:
            case 1:
                // An object already filed is updated instead of inserted again, so it has no more
                // than one record in the tree.
                if (!filed[size_t(id)])
                {
                    f.Insert(id, randomBox());
                    filed[size_t(id)] = true;
                }
                else
                {
                    Box box = randomBox();
                    f.tree.Update(&f.items[size_t(id)], box);
                    // The scan below reads this copy, and tree.Update does not write it; with the
                    // old box, model and tree would disagree.
                    f.boxes[size_t(id)] = box;
                }
                break;
            case 2:
                // Called whether or not the object is filed, so removing an absent object is
                // exercised as well.
                f.tree.Remove(&f.items[size_t(id)]);
                filed[size_t(id)] = false;
                break;
            case 3:
                // Rebuilds are rare, so the tree mostly works with splits chosen for boxes that
                // have since moved, been added or gone.
                if (step % 50 == 0)
                {
                    f.tree.Rebuild();
                }
                break;
            default:
                break;
        }
        if (step % 25 != 0)
        {
            continue;
        }
        // Tree order is the order of CollectObjects: each query answers that list filtered by its own test.
        Array<KdTreeObject*> all;
        f.tree.CollectObjects(all);
        ASSERT_EQ(int(std::count(filed.begin(), filed.end(), true)), all.GetCount());
        Box query = randomBox();
        // Thirty extra units on each axis make the query box large enough to meet objects
        // regularly.
        query.mMax += Vector3(30, 30, 30);
        Sphere sphere(Vector3(coordinate(random), coordinate(random), coordinate(random)), size(random) * 3.0f);
        Segment segment(Vector3(coordinate(random), coordinate(random), coordinate(random)),
                        Vector3(coordinate(random), coordinate(random), coordinate(random)));
        std::vector<int> boxes, spheres, segments;
        for (KdTreeObject* object : all)
        {
            const Box& b = f.boxes[size_t(IdOf(object))];
            // Equality counts as overlap, matching the tree's rule that touching is a hit.
            if (b.mMax.x >= query.mMin.x && b.mMax.y >= query.mMin.y && b.mMax.z >= query.mMin.z &&
                query.mMax.x >= b.mMin.x && query.mMax.y >= b.mMin.y && query.mMax.z >= b.mMin.z)
            {
                boxes.push_back(IdOf(object));
            }
            // The model uses the library's own shape tests, so a mismatch here points to the walk
            // through the tree, such as a skipped child, rather than to the geometry.
            if (Sphere::IntersectsBox(sphere, b))
            {
                spheres.push_back(IdOf(object));
            }
            if (Box::OverlapsSegment(b, segment))
            {
                segments.push_back(IdOf(object));
            }
        }
        Array<KdTreeObject*> out;
        f.tree.QueryBox(query, out);
        // The step number is enough to find a failure again, since the seed is fixed.
        ASSERT_EQ(Ids(out), boxes) << step;
        f.tree.QuerySphere(sphere, out);
        ASSERT_EQ(Ids(out), spheres) << step;
        KdTreeSegmentQuery segmentQuery;
        f.tree.QuerySegment(segment, segmentQuery);
        ASSERT_EQ(Ids(segmentQuery), segments) << step;
    }
}

TEST_F(KdTreeTest, TheBuildStopsSplittingAtTheNodeLimit)
{
    std::vector<KdTreeObjectData> records(200);
    Item items[200];
    for (int i = 0; i < 200; ++i)
    {
        Box box = UnitBoxAt(float(i) * 3.0f);
        records[size_t(i)].mMin = box.mMin;
        records[size_t(i)].mMax = box.mMax;
        records[size_t(i)].mObject = &items[i];
    }
    // All limits build from the same array, which partitioning reorders in place, so a later run
    // may start from another order of the same 200 records.
    for (int limit : {1, 3, 7, KdTree::kMaxNodes})
    {
        SCOPED_TRACE(limit);
        Array<KdTreeNode> nodes;
        // BuildNode fills the node at the given index, here 0, so that node must exist before the
        // call.
        nodes.Add(KdTreeNode());
        KdTree::BuildNode(0, records.data(), 0, 200, nodes, limit);
        EXPECT_LE(nodes.GetCount(), limit);
        for (const KdTreeNode& node : nodes)
        {
            // Where the limit stops a split, the links must stay at kNoChild; an index past the
            // end would send a later walk outside the array.
            EXPECT_TRUE(node.mLower == KdTreeNode::kNoChild || node.mLower < nodes.GetCount());
            EXPECT_TRUE(node.mUpper == KdTreeNode::kNoChild || node.mUpper < nodes.GetCount());
        }
    }
}

TEST_F(KdTreeTest, ResultBuffersFlushIntoTheirListAndGiveTheScratchpadBack)
{
    std::vector<Item> items(13);
    Array<KdTreeObject*> list;
    for (int i = 0; i < 10; ++i)
    {
        list.Add(&items[size_t(i)]);
    }
    uint32_t before = ScratchpadStack::GetUsed();
    {
        KdTreeResultBuffer outer(&list);
        {
            // Opened and closed while outer is live: the scratchpad is a stack, so a later holder
            // has to give its space back before an earlier one does.
            KdTreeQuery inner;
            inner.Add(&items[0]);
            EXPECT_EQ(inner.GetCount(), 1);
        }
        for (int i = 10; i < 13; ++i)
        {
            outer.Add(&items[size_t(i)]);
        }
        // The three additions are only buffered so far. They reach the list when outer is
        // destroyed at the end of this block.
        EXPECT_EQ(list.GetCount(), 10);
        EXPECT_EQ(outer.GetBuffered(), 3);
    }
    EXPECT_EQ(ScratchpadStack::GetUsed(), before);
    // The flush appends behind the ten entries already there; constructing a buffer on a list does
    // not empty it.
    ASSERT_EQ(list.GetCount(), 13);
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ(list[i], &items[size_t(i)]);
    }
}

TEST_F(KdTreeTest, NodeCopiesAreDeepAndSelfAssignmentKeepsTheRecords)
{
    KdTreeNode node;
    node.mAxis = 2;
    node.mSplit = 3.5f;
    node.mLower = 4;
    Item item;
    KdTreeObjectData record;
    record.mObject = &item;
    record.mMax = Vector3(1, 2, 3);
    node.mRecords.Add(record);
    node.mRecords.Add(record);

    KdTreeNode& same = node;
    // An assignment that dropped its own records before copying would find nothing left to copy
    // here.
    node = same;
    ASSERT_EQ(node.mRecords.GetCount(), 2);
    EXPECT_EQ(node.mRecords[1].mObject, &item);

    KdTreeNode copy;
    copy = node;
    EXPECT_EQ(copy.mAxis, 2u);
    EXPECT_EQ(copy.mSplit, 3.5f);
    EXPECT_EQ(copy.mLower, 4);
    EXPECT_EQ(copy.mUpper, KdTreeNode::kNoChild);
    ASSERT_EQ(copy.mRecords.GetCount(), 2);
    // The copy gets storage for exactly the records it holds.
    EXPECT_EQ(copy.mRecords.GetCapacity(), 2);
    // Separate storage means that each node can change or release its records alone. The object
    // pointers within are copied as they are, so both nodes refer to the same item.
    EXPECT_NE(copy.mRecords.GetData(), node.mRecords.GetData());
    EXPECT_EQ(copy.mRecords[0].mMax, Vector3(1, 2, 3));
}
