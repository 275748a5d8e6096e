/*
 * Checks the order in which a display state lets go of the objects it holds, and that a view owns
 * both its display state and its AI body. The noted classes write their tag to a shared list when
 * destroyed, so a test empties that list, hands tagged objects to a display state, destroys the
 * owner and compares the list. The body class keeps a count of living instances instead, which
 * shows whether the bodies go with their views.
 */
#include "entity/view/FirstPersonDisplayState.h"

#include "core/object/ClassRegistry.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Tags in order of destruction. The list outlives a single test, so each test that reads it clears
// it first.
std::vector<std::string> gReleased;

// An object that notes its destruction under its tag.
class NotedObject : public CoreObject
{
public:
    explicit NotedObject(const char* tag) : mTag(tag) {}
    ~NotedObject() override { gReleased.push_back(mTag); }

    std::string mTag;
};

// An entity that does the same, for the hit entries' attacker.
class NotedEntity : public TestEntity
{
public:
    explicit NotedEntity(const char* tag) : mTag(tag) {}
    ~NotedEntity() override { gReleased.push_back(mTag); }

    std::string mTag;
};

// The AI's body as the AI will register it; counts the bodies alive.
class AIBodyHumanoidZor : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIBodyHumanoidZor)

public:
    AIBodyHumanoidZor() { ++sAlive; }
    ~AIBodyHumanoidZor() override { --sAlive; }
    static inline int sAlive = 0;
};

DROVMARK_DEFINE_CLASS(AIBodyHumanoidZor, CoreObject) {}

using FirstPersonDisplayStateTest = EntityWorld;

TEST_F(FirstPersonDisplayStateTest, TheTeardownReleasesInTheDisplayOrder)
{
    gReleased.clear();
    auto state = std::make_unique<FirstPersonDisplayState>();
    state->mObject.Reset(new NotedObject("object"));
    FirstPersonDisplayState::HitEntry hit;
    hit.mHit.mAttacker.Reset(new NotedEntity("hit"));
    state->mHitEntries.Add(hit);
    // The local entry holds a reference of its own. Were it kept, the attacker would outlive the
    // state and "hit" would be missing from the list below; the timed entry is emptied for the
    // same reason.
    hit = FirstPersonDisplayState::HitEntry();
    state->mValues.Add(7u);
    FirstPersonDisplayState::TimedEntry timed;
    timed.mObject.Reset(new NotedObject("timed"));
    state->mTimedEntries.Add(timed);
    timed = FirstPersonDisplayState::TimedEntry();
    state->mNamedEntries.Add(FirstPersonDisplayState::NamedEntry{String("Named"), 1});
    state->mPickupNotice.mPickup.Reset(new NotedObject("pickup"));
    state->mRecords[0].mObject.Reset(new NotedObject("first record"));
    state->mRecords[1].mObject.Reset(new NotedObject("second record"));
    // With the locals emptied, the entries in the lists are what keeps the attacker and the timed
    // object alive.
    EXPECT_TRUE(gReleased.empty());

    state.reset();
    // The exact reverse of the filling order above, with record 1 going before record 0. The plain
    // values and the named entry hold no noted object and so add no tag.
    const std::vector<std::string> expected = {"second record", "first record", "pickup", "timed", "hit", "object"};
    EXPECT_EQ(gReleased, expected);
}

TEST_F(FirstPersonDisplayStateTest, AViewHasADisplayStateAndNoAIBodyUntilTheAIExists)
{
    SendCreateCallback create(mDatabase);
    Counted<CoreObject> made(ClassRegistry::CreateObjectByName(String("FirstPerson"), create));
    auto* view = RttiCast<FirstPerson>(made.Get());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->GetDisplayState(), nullptr);
    EXPECT_EQ(ClassRegistry::FindClass(String(FirstPerson::kAIBodyClass)), nullptr);
    EXPECT_EQ(view->GetAIBody(), nullptr);
    // The display state goes with the view, and what it holds is let go.
    gReleased.clear();
    view->GetDisplayState()->mObject.Reset(new NotedObject("object"));
    // Dropping this reference destroys the view, so the raw pointer to it must not be used
    // afterwards.
    made.Reset();
    EXPECT_EQ(gReleased, std::vector<std::string>{"object"});
}

TEST_F(FirstPersonDisplayStateTest, WithTheAIsBodyClassEachViewOwnsABodyOfItsOwn)
{
    // Registered before the views are made, since each is expected to have its body straight after
    // creation.
    ASSERT_TRUE(ClassRegistry::RegisterClass(&AIBodyHumanoidZor::StaticClassDescriptor));
    SendCreateCallback create(mDatabase);
    Counted<CoreObject> first(ClassRegistry::CreateObjectByName(String("FirstPerson"), create));
    Counted<CoreObject> second(ClassRegistry::CreateObjectByName(String("FirstPerson"), create));
    auto* one = RttiCast<FirstPerson>(first.Get());
    auto* two = RttiCast<FirstPerson>(second.Get());
    ASSERT_TRUE(one != nullptr && two != nullptr);
    ASSERT_NE(one->GetAIBody(), nullptr);
    EXPECT_NE(one->GetAIBody(), two->GetAIBody());
    // The inequality above would also hold if the second view had no body; a count of 2 rules that
    // out.
    EXPECT_EQ(AIBodyHumanoidZor::sAlive, 2);
    // Outside the level's database: the level never lists or removes the player's body.
    EXPECT_FALSE(mDatabase->Contains(one->GetAIBody()));
    first.Reset();
    second.Reset();
    EXPECT_EQ(AIBodyHumanoidZor::sAlive, 0);
}

} // namespace
