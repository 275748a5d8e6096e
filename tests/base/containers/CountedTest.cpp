#include "base/containers/Counted.h"

#include "base/containers/Array.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
std::vector<std::string> events;

// A counted object that logs its count changes and its destruction, as CoreObject counts (born with none).
class Tally
{
public:
    explicit Tally(std::string name) : mName(std::move(name)) {}
    virtual ~Tally() { events.push_back(mName + " gone"); }
    void AddRef()
    {
        ++mCount;
        events.push_back(mName + " +" + std::to_string(mCount));
    }
    void Release()
    {
        --mCount;
        events.push_back(mName + " -" + std::to_string(mCount));
        if (mCount == 0)
        {
            delete this;
        }
    }
    int mCount = 0;
    std::string mName;
};

class Derived : public Tally
{
public:
    using Tally::Tally;
};

class CountedTest : public testing::Test
{
protected:
    void SetUp() override { events.clear(); }
};

TEST_F(CountedTest, TheLastHandleGoneDestroysTheObject)
{
    {
        Counted<Tally> a(new Tally("a"));
        Counted<Tally> b = a;
        EXPECT_EQ(a->mCount, 2);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"a +1", "a +2", "a -1", "a -0", "a gone"}));
}

TEST_F(CountedTest, AMoveHandsTheReferenceOver)
{
    Counted<Tally> a(new Tally("a"));
    Counted<Tally> b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b->mCount, 1);
    Counted<Tally> c;
    c = std::move(b);
    EXPECT_EQ(c->mCount, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"a +1"}));
}

// The old object may be the last holder of the new one: the new reference comes first.
TEST_F(CountedTest, ReplacingTakesTheNewReferenceBeforeDroppingTheOld)
{
    Counted<Tally> slot(new Tally("old"));
    Tally* fresh = new Tally("new");
    EXPECT_TRUE(slot.Reset(fresh));
    EXPECT_FALSE(slot.Reset(fresh));
    EXPECT_EQ(events, (std::vector<std::string>{"old +1", "new +1", "old -0", "old gone"}));
}

TEST_F(CountedTest, AssigningTheHeldObjectToItselfKeepsIt)
{
    Counted<Tally> a(new Tally("a"));
    Counted<Tally>& alias = a;
    a = alias;
    a = std::move(alias);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mCount, 1);
}

TEST_F(CountedTest, AdoptingAndDetachingMoveAReferenceAcrossTheHandEdge)
{
    Tally* object = new Tally("a");
    object->AddRef();
    {
        Counted<Tally> adopted = AdoptCounted(object);
        EXPECT_EQ(object->mCount, 1);
        Tally* bare = adopted.Detach();
        EXPECT_EQ(bare, object);
        EXPECT_FALSE(adopted);
    }
    EXPECT_EQ(object->mCount, 1);
    object->Release();
    EXPECT_EQ(events, (std::vector<std::string>{"a +1", "a -0", "a gone"}));
}

TEST_F(CountedTest, ADerivedHandleConvertsToItsBase)
{
    Counted<Derived> derived(new Derived("d"));
    Counted<Tally> base = derived;
    EXPECT_EQ(base->mCount, 2);
    Counted<Tally> moved = std::move(derived);
    EXPECT_EQ(moved->mCount, 2);
    EXPECT_TRUE(base == moved.Get());
    base = nullptr;
    EXPECT_EQ(moved->mCount, 1);
}

// Lists of handles lean on Array constructing, moving and destroying its elements: a byte copy or a missed destructor
// would show here as a count that no longer matches the entries holding the object.
TEST_F(CountedTest, AnArrayOfHandlesCountsEveryEntryThroughItsOperations)
{
    Counted<Tally> a(new Tally("a"));
    Counted<Tally> b(new Tally("b"));
    {
        Array<Counted<Tally>> list;
        for (int i = 0; i < 20; ++i)
        {
            list.Add(i % 2 == 0 ? a : b); // grows past its first buffers
        }
        EXPECT_EQ(a->mCount, 11);
        list.Insert(3, a);
        list.Insert(0, Counted<Tally>());
        list.RemoveRange(5, 4); // two a and two b
        EXPECT_EQ(list.GetCount(), 18);
        EXPECT_EQ(a->mCount, 10);
        EXPECT_EQ(b->mCount, 9);
        Array<Counted<Tally>> copy(list);
        EXPECT_EQ(a->mCount, 19);
        copy.SetCount(2);
        list = std::move(copy);
        EXPECT_EQ(a->mCount, 1 + (list[1] == a.Get() ? 1 : 0));
        EXPECT_EQ(b->mCount, 1 + (list[1] == b.Get() ? 1 : 0));
        list.Resize(4);
        EXPECT_FALSE(list[3]);
    }
    EXPECT_EQ(a->mCount, 1);
    EXPECT_EQ(b->mCount, 1);
    a = nullptr;
    EXPECT_EQ(events.back(), "a gone");
}
} // namespace
