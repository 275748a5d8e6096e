/*
 * Checks the Counted handle through objects that log their own life. Tally appends a line to
 * events whenever its count moves and another from its destructor, so a test can compare the whole
 * sequence even after the object is deleted. That sequence shows both how many references were
 * taken and in which order. The tests share the log, so the fixture empties it before each of
 * them.
 */
#include "core/object/Counted.h"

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
    // Virtual because Release deletes through Tally, also when the object is a Derived.
    virtual ~Tally() { events.push_back(mName + " gone"); }
    void AddRef()
    {
        ++mCount;
        events.push_back(mName + " +" + std::to_string(mCount));
    }
    // Logs before deleting, so the last release gives "a -0" and then "a gone"; the object must
    // not be touched afterwards.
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
    // b is destroyed before a, as it was declared later: the count goes 2, 1, 0.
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
    // One entry in all: neither the move construction nor the move assignment touched the count.
    EXPECT_EQ(events, (std::vector<std::string>{"a +1"}));
}

// The old object may be the last holder of the new one: the new reference comes first.
TEST_F(CountedTest, ReplacingTakesTheNewReferenceBeforeDroppingTheOld)
{
    Counted<Tally> slot(new Tally("old"));
    Tally* fresh = new Tally("new");
    EXPECT_TRUE(slot.Reset(fresh));
    EXPECT_FALSE(slot.Reset(fresh));
    // "new" shows no release, as slot still holds it; the second Reset logged nothing.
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
    // This count is the one that is adopted, detached and finally released by hand.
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
} // namespace
