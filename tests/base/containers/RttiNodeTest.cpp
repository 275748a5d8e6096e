/*
 * Checks the run-time type records: nodes that hold a name, an object size, flags and a list of
 * bases with byte offsets. Cast walks that list from a node towards its bases and adds up the
 * offsets, so the tests build small hierarchies by hand and compare the resulting addresses. Lazy
 * inits are followed through a log shared by the callbacks, which shows both the order and that
 * nothing runs twice. The last tests compare the offset helpers with the compiler's own
 * conversions and look at the records of two real types.
 */
#include "base/containers/RttiNode.h"
#include "base/image/Surface.h"
#include "base/math/SimplePolygon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Outlives a single test, so a test that reads it has to clear it first.
std::vector<std::string> lazyInitLog;

void LogInit(RttiNode* node)
{
    lazyInitLog.push_back(node->GetName());
}

// The base that AddInInit adds; the test that runs the inits makes its nodes afresh, so a second run of it (or of
// the whole program) starts from nodes whose inits are still pending.
RttiNode* addedInInit = nullptr;

// Adds a base of its own before its bases are completed.
void AddInInit(RttiNode* node)
{
    LogInit(node);
    // The list of bases grows while the node's init is running, so the walk over the bases has to
    // pick up this entry as well.
    node->AddBase(addedInInit, 4);
}

unsigned char* At(unsigned char* object, int offset)
{
    return object + offset;
}
} // namespace

TEST(RttiNode, ConstructionStoresTheValues)
{
    RttiNode abstractNode("StateObject", 4, true, nullptr);
    RttiNode concreteNode("SimplePolygon", 64, false, &RttiNode::EmptyLazyInit);
    EXPECT_STREQ(abstractNode.GetName(), "StateObject");
    EXPECT_EQ(abstractNode.GetObjectSize(), 4);
    // Bit 0 is the abstract flag; with no derived node added yet, it is the only one set.
    EXPECT_EQ(abstractNode.GetFlags(), 1u);
    EXPECT_TRUE(abstractNode.IsAbstract());
    EXPECT_EQ(concreteNode.GetFlags(), 0u);
    EXPECT_FALSE(concreteNode.HasDerived());
    EXPECT_TRUE(concreteNode.GetBases().IsEmpty());
}

TEST(RttiNode, CastFollowsTheBasesAndAddsTheirOffsets)
{
    RttiNode root("Root", 8, true, nullptr);
    RttiNode stateObject("StateObject", 4, true, nullptr);
    RttiNode whole("Whole", 200, false, nullptr);
    RttiNode unrelated("Unrelated", 4, false, nullptr);
    RttiNode grandChild("GrandChild", 240, false, nullptr);
    whole.AddBase(&root, 0);
    whole.AddBase(&stateObject, 96);
    grandChild.AddBase(&whole, 0);

    // Just an address to add offsets to: nothing is ever constructed in it, so a cast must not
    // read the object.
    unsigned char object[240];
    EXPECT_EQ(whole.Cast(object, &whole), object);
    EXPECT_EQ(whole.Cast(object, &root), object);
    EXPECT_EQ(whole.Cast(object, &stateObject), At(object, 96));
    EXPECT_EQ(whole.Cast(object, &unrelated), nullptr);
    EXPECT_EQ(whole.Cast(object, &grandChild), nullptr); // no casts downwards through the records
    // Two steps: 0 from GrandChild to Whole, then 96 from Whole to StateObject.
    EXPECT_EQ(grandChild.Cast(object, &stateObject), At(object, 96));
    EXPECT_EQ(grandChild.CastConst(static_cast<const void*>(object), &stateObject), At(object, 96));
    EXPECT_EQ(root.Cast(object, &stateObject), nullptr);

    // Offsets add up along a path; a class reaching one base by two paths takes the earlier-added one.
    RttiNode left("Left", 32, false, nullptr);
    RttiNode right("Right", 48, false, nullptr);
    RttiNode diamond("Diamond", 100, false, nullptr);
    left.AddBase(&root, 16);
    right.AddBase(&root, 8);
    diamond.AddBase(&left, 0);
    diamond.AddBase(&right, 40);
    // Through Left the offset is 0 + 16 = 16, through Right it would be 40 + 8 = 48; Left was
    // added first and wins.
    EXPECT_EQ(diamond.Cast(object, &root), At(object, 16));
    EXPECT_EQ(diamond.Cast(object, &right), At(object, 40));
}

TEST(RttiNode, AddBaseMarksTheBaseAndGrowsLikeAnArray)
{
    RttiNode base("B", 4, false, nullptr);
    RttiNode derived("D", 16, false, nullptr);
    derived.AddBase(&base, 8);
    EXPECT_TRUE(base.HasDerived());
    // Comparing the whole flag word also shows that no other bit, such as the abstract one, was
    // set along the way.
    EXPECT_EQ(base.GetFlags(), RttiNode::kFlagHasDerived);
    EXPECT_FALSE(derived.HasDerived());
    ASSERT_EQ(derived.GetBases().GetCount(), 1);
    EXPECT_EQ(derived.GetBases()[0].mOffset, 8);
    EXPECT_EQ(derived.GetBases()[0].mNode, &base);

    // The capacity grows to n + n/8 + 2 when the n-th entry does not fit.
    RttiNode wide("Wide", 64, false, nullptr);
    RttiNode parts[10] = {{"P", 4, true, nullptr}, {"P", 4, true, nullptr}, {"P", 4, true, nullptr},
                          {"P", 4, true, nullptr}, {"P", 4, true, nullptr}, {"P", 4, true, nullptr},
                          {"P", 4, true, nullptr}, {"P", 4, true, nullptr}, {"P", 4, true, nullptr},
                          {"P", 4, true, nullptr}};
    // Growth happens at the 1st, 4th, 7th and 10th entry: 1 + 0 + 2 = 3, 4 + 0 + 2 = 6, 7 + 0 + 2
    // = 9 and 10 + 1 + 2 = 13.
    const int expected[10] = {3, 3, 3, 6, 6, 6, 9, 9, 9, 13};
    for (int i = 0; i < 10; ++i)
    {
        wide.AddBase(&parts[i], 4 * i);
        EXPECT_EQ(wide.GetBases().GetCapacity(), expected[i]) << "after " << i + 1;
        // Marking a node as a base must add its flag and keep the abstract one.
        EXPECT_TRUE(parts[i].IsAbstract());
        EXPECT_TRUE(parts[i].HasDerived());
    }
    // Read back only after the last growth, so entries lost or mixed up while moving to a larger
    // block would show.
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(wide.GetBases()[i].mNode, &parts[i]);
        EXPECT_EQ(wide.GetBases()[i].mOffset, 4 * i);
    }
}

TEST(RttiNode, RunLazyInitRunsOnceThenCompletesTheBases)
{
    RttiNode lazyLeaf("Leaf", 4, true, &LogInit);
    RttiNode lazyAdded("Added", 4, true, &LogInit);
    RttiNode lazyMiddle("Middle", 8, true, &LogInit);
    RttiNode lazyTop("Top", 16, false, &AddInInit);
    // AddInInit reads this pointer when it runs, so it must be set before RunLazyInit is called on
    // the top node.
    addedInInit = &lazyAdded;
    lazyMiddle.AddBase(&lazyLeaf, 0);
    lazyTop.AddBase(&lazyMiddle, 0);
    lazyInitLog.clear();
    EXPECT_TRUE(lazyTop.IsLazyInitPending());
    // Runs the node's own init first, then goes depth first through the bases: Middle and its base
    // Leaf come before Added, which joined the list last.
    lazyTop.RunLazyInit();
    // The top's init added a base, which is completed too, after the bases that were there before.
    EXPECT_EQ(lazyInitLog, (std::vector<std::string>{"Top", "Middle", "Leaf", "Added"}));
    EXPECT_FALSE(lazyTop.IsLazyInitPending());
    EXPECT_FALSE(lazyAdded.IsLazyInitPending());

    // Neither the top nor a base that was completed through it may run its init again, so the log
    // stays at four entries.
    lazyTop.RunLazyInit();
    lazyMiddle.RunLazyInit();
    EXPECT_EQ(lazyInitLog.size(), 4u);

    unsigned char object[16];
    // The base added during the init takes part in casts like any other, at the offset 4 given
    // there.
    EXPECT_EQ(lazyTop.Cast(object, &lazyAdded), At(object, 4));
}

namespace
{
// The virtual destructors and data members keep both bases from being empty, so Second cannot
// share offset 0 with First inside Both.
struct First
{
    virtual ~First() = default;
    int mA = 0;
};
struct Second
{
    virtual ~Second() = default;
    double mB = 0.0;
};
struct Both : First, Second
{
    char mC = 0;
};
} // namespace

TEST(RttiNode, BaseOffsetIsTheCompilersConversion)
{
    Both both;
    EXPECT_EQ((BaseOffset<Both, First>()), 0);
    // The expected value comes from a real static_cast, so the test holds for any object layout
    // the platform chooses.
    EXPECT_EQ((BaseOffset<Both, Second>()),
              reinterpret_cast<char*>(static_cast<Second*>(&both)) - reinterpret_cast<char*>(&both));
    EXPECT_NE((BaseOffset<Both, Second>()), 0);

    EXPECT_EQ(MemberOffset<Both>(&Both::mC), reinterpret_cast<char*>(&both.mC) - reinterpret_cast<char*>(&both));
    // The member is declared in a base, yet the offset counts from the start of Both, so it has to
    // include where Second lies within it.
    EXPECT_EQ(MemberOffset<Both>(&Second::mB), reinterpret_cast<char*>(&both.mB) - reinterpret_cast<char*>(&both));
    EXPECT_EQ(MemberOffset<Both>(&First::mA), reinterpret_cast<char*>(&both.mA) - reinterpret_cast<char*>(&both));
}

TEST(RttiNode, ValueTypesOfTheBaseLibraryHaveTypeRecords)
{
    struct Case
    {
        // A reference, so the registered node itself is examined and not a copy of it.
        const RttiNode& node;
        const char* name;
        int32_t size;
    };
    for (const Case& c : {Case{SimplePolygon::StaticRttiNode, "SimplePolygon", int32_t(sizeof(SimplePolygon))},
                          Case{SurfaceFormat::StaticRttiNode, "SurfaceFormat", 16}})
    {
        EXPECT_STREQ(c.node.GetName(), c.name);
        EXPECT_EQ(c.node.GetObjectSize(), c.size);
        EXPECT_FALSE(c.node.IsAbstract());
        EXPECT_EQ(c.node.GetBases().GetCount(), 0);
    }
}
