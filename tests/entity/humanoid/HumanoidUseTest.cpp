/*
 * Checks how a humanoid finds and uses objects, how it serves as a use target itself, and how it
 * keeps pickup lists and picks animation sets. Props are placed in the database, the entity
 * manager's tree is rebuilt, and the search then leaves its result in the user as the use
 * candidate. The prop's hooks answer from fields and record what they were asked, so a test sees
 * both the outcome and the questions that led to it. The tree must be rebuilt after props are
 * placed and before a search or an update that is meant to find them.
 */
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/RecordingWeaponLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using humanoid_test::GateAction;
using humanoid_test::TestHumanoid;

// A usable object: it offers its use word, answers the hooks from fields and records what the user handed it.
class UsableProp : public TestEntity
{
    DROVMARK_DECLARE_CLASS(UsableProp)

public:
    // The prompt and use code are recorded as they arrive. The centre is written even when the
    // prop then refuses, so a caller that moved the user before looking at the answer would be
    // caught.
    bool InteractionHook3(Entity*, UsePlacement& placement) override
    {
        mPromptSeen = placement.mPrompt;
        mUseCodeSeen = placement.mUseCode;
        placement.mUseBox.mCentre = mPlaceAt;
        return mPlaces;
    }
    // Keeps each kind it was asked about; an empty list proves that the prop was passed over
    // without a question.
    bool InteractionHook4(Entity*, int kind) override
    {
        mAcceptKinds.push_back(kind);
        return mAccepts;
    }
    // The kind and the button are recorded before the decision, so they are there even when
    // nothing starts. Null means no action. A new action belongs to the user that receives it, and
    // mStarted must not be followed once that user has let go of it.
    ActorAction* InteractionHook5(Entity*, int kind, ControlState& state) override
    {
        mStartKind = kind;
        mStartPressed = state.mUseButton.IsPressed();
        if (!mStarts)
        {
            return nullptr;
        }
        auto* action = new GateAction();
        mStarted = action;
        return action;
    }

    // A prop agrees to everything at first, so a test switches off just the answer it is about.
    bool mPlaces = true;
    bool mAccepts = true;
    bool mStarts = true;
    Vector3 mPlaceAt;
    // The -1 here and in the start kind means that the hook was not called yet.
    int mPromptSeen = -1;
    int mUseCodeSeen = -1;
    std::vector<int> mAcceptKinds;
    int mStartKind = -1;
    bool mStartPressed = false;
    GateAction* mStarted = nullptr;
};

DROVMARK_DEFINE_CLASS(UsableProp, TestEntity) {}

class HumanoidUseTest : public HumanoidWorld
{
protected:
    HumanoidUseTest()
    {
        // Both classes must be known to the registry before the tests create objects by their
        // descriptors.
        ClassRegistry::RegisterClass(&UsableProp::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&ThirdPersonHumanoidActor::StaticClassDescriptor);
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        // The game system must hand out the same manager whose tree the tests rebuild, or the
        // props would not be found.
        mServices.mGameSystem.mEntityManager = mManager;
        MakeWeaponResource("Rifle", {actor_test::FireModeSpec{1, 30, 90, false}});
        // What makes this weapon the hand grenade is its type, kHandGrenadeType.
        MakeWeaponResource("HandGrenade", {actor_test::FireModeSpec{HumanoidActor::kHandGrenadeType, 1, 4, false}});
    }

    // The word holds one bit for each kind of use the user is capable of. The controller is needed
    // by the tests that steer the user through its control state. The check on it is an EXPECT
    // because an ASSERT cannot stand in a function that returns a value.
    TestHumanoid* MakeUser(uint32_t canUse)
    {
        TestHumanoid* user = MakeHumanoid("User");
        EXPECT_NE(PutController(*user, "ActorTestController"), nullptr);
        user->SetFlags(user->GetFlags() | kEntityActor);
        user->SetCanUse(canUse);
        return user;
    }
    // A prop overlapping the user at the offset, offering the use word.
    UsableProp* MakeProp(const char* name, uint32_t usableAs, const Vector3& at)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* prop = RttiCast<UsableProp>(ClassRegistry::CreateObject(&UsableProp::StaticClassDescriptor, callback));
        EXPECT_NE(prop, nullptr);
        (void)prop->SetName(String(name));
        prop->SetFlags(kEntityObject);
        prop->SetUsableAs(usableAs);
        prop->SetPlacement(at, Quaternion::Identity);
        return prop;
    }
    // Returns null when the search finds nothing, also when an earlier search had left a
    // candidate.
    Entity* Search(HumanoidActor& user)
    {
        mManager->RebuildTree();
        user.FindUsableObject(user.GetCanUse());
        return user.GetUseCandidate();
    }

    EntityManager* mManager = nullptr;
};

TEST_F(HumanoidUseTest, OfTwoUsableObjectsTheNearerWinsUnlessItsUseWordIsSmaller)
{
    // The farther prop is made first, so it is the first candidate the query finds.
    struct Case
    {
        const char* mName;
        uint32_t mNear;
        uint32_t mFar;
        bool mNearWins;
    };
    // The greater use word wins at any distance, and distance decides between equal words. So 0x10
    // at 0.9 beats 0x08 at 0.3, while with 0x10 on both the prop at 0.3 wins.
    const Case cases[] = {
        {"same word", 0x10, 0x10, true},
        {"greater word", 0x10, 0x08, true},
        {"smaller word", 0x08, 0x10, false},
        // Signed: the high bit makes the word negative, hence smaller than any ordinary one.
        {"high bit near", 0x80000010u, 0x10, false},
        {"high bit far", 0x10, 0x80000010u, true},
    };
    for (const Case& c : cases)
    {
        // This word shares a bit with every prop in the table, so no row is decided by a prop
        // being left out.
        TestHumanoid* user = MakeUser(0x80000018u);
        user->SetPlacement(Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity);
        UsableProp* far = MakeProp("Far", c.mFar, Vector3(0.0f, 0.9f, 0.0f));
        UsableProp* near = MakeProp("Near", c.mNear, Vector3(0.0f, 0.3f, 0.0f));
        EXPECT_EQ(Search(*user), c.mNearWins ? static_cast<Entity*>(near) : far) << c.mName;
        // Each is asked in the lowest kind it shares with the user.
        ASSERT_EQ(near->mAcceptKinds.size(), 1u) << c.mName;
        // For the near word 0x80000010 the bits shared with the user are 0x80000010, and the
        // lowest of them is 0x10. The high bit affects the ranking but not the kind asked for.
        EXPECT_EQ(static_cast<uint32_t>(near->mAcceptKinds[0]), c.mNear == 0x08 ? 0x08u : 0x10u) << c.mName;
        // Whatever stayed in the database would be found by the next row's search.
        mDatabase->RemoveObject(near);
        mDatabase->RemoveObject(far);
        mDatabase->RemoveObject(user);
    }
}

TEST_F(HumanoidUseTest, OnlyObjectsOfferingAKindTheUserCanUseAndAcceptingItAreCandidates)
{
    TestHumanoid* user = MakeUser(0x18);
    // The nearest prop, with a kind the user shares, but it refuses; being near does not help it.
    UsableProp* refusing = MakeProp("Refusing", 0x10, Vector3(0.0f, 0.2f, 0.0f));
    refusing->mAccepts = false;
    // 0x18 and 0x04 have no bit in common, so this prop is dropped before its hook is called.
    UsableProp* foreign = MakeProp("Foreign", 0x04, Vector3(0.0f, 0.3f, 0.0f));
    EXPECT_EQ(Search(*user), nullptr);
    EXPECT_TRUE(foreign->mAcceptKinds.empty());
    // Wins although it is the farthest and has a smaller word than the refusing prop, because it
    // is the one that both shares a kind and accepts.
    UsableProp* far = MakeProp("Far", 0x08, Vector3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(Search(*user), far);
    // Nothing can be used with an empty word; no query is made.
    user->SetCanUse(0);
    EXPECT_EQ(Search(*user), nullptr);
}

TEST_F(HumanoidUseTest, AHumanoidHoldingTheHandGrenadeFindsNoUseCandidate)
{
    TestHumanoid* user = MakeUser(0x10);
    ASSERT_TRUE(user->AddWeapon(String("Rifle"), 30, 0));
    ASSERT_TRUE(user->AddWeapon(String("HandGrenade"), 1, 0));
    UsableProp* prop = MakeProp("Ladder", 0x10, Vector3(0.0f, 0.2f, 0.0f));
    // With no action started the prop can remain the candidate, since a running action would leave
    // the user without one.
    prop->mStarts = false;
    // The search runs inside Update here, not through the fixture's helper, so the tree has to be
    // rebuilt by hand.
    mManager->RebuildTree();
    // The grenade went to index 0; with it in hand there is no candidate.
    Control(*user).mWeaponIndex = 0;
    user->Update(1.0f / 30.0f);
    ASSERT_EQ(user->GetCurrentWeaponIndex(), 0);
    EXPECT_EQ(user->GetUseCandidate(), nullptr);
    // The search does not even ask the prop while the grenade is in hand.
    EXPECT_TRUE(prop->mAcceptKinds.empty());
    Control(*user).mWeaponIndex = 1;
    user->Update(1.0f / 30.0f);
    ASSERT_EQ(user->GetCurrentWeaponIndex(), 1);
    EXPECT_EQ(user->GetUseCandidate(), prop);
}

TEST_F(HumanoidUseTest, ACandidateStartsItsActionWhichRunsUntilItEnds)
{
    // The user's 0x1C and the prop's 0x18 share 0x18, whose lowest bit is the 0x08 the action is
    // started with.
    TestHumanoid* user = MakeUser(0x1C);
    UsableProp* prop = MakeProp("Rope", 0x18, Vector3(0.0f, 0.2f, 0.0f));
    mManager->RebuildTree();
    ControlState& control = Control(*user);
    control.mUseButton.mDown = 1;
    user->Update(1.0f / 30.0f);
    ASSERT_NE(prop->mStarted, nullptr);
    EXPECT_EQ(user->GetAction(), prop->mStarted);
    EXPECT_EQ(prop->mStartKind, 0x08);
    EXPECT_TRUE(prop->mStartPressed);
    // While it runs there is no candidate, and the movers take the action's speed factor.
    user->SetMoveSpeedScale(0.7f);
    // The 0.7 is kept while the action's own factor is reported, and it shows again once the
    // action is gone.
    EXPECT_EQ(user->GetMoveSpeedScale(), 1.0f);
    user->Update(1.0f / 30.0f);
    EXPECT_EQ(user->GetUseCandidate(), nullptr);
    // It ends: deleted, and the search runs again the next frame.
    prop->mStarted->mKeepRunning = false;
    // The button is still held, so without this the next search would start a second action and
    // the prop would not stay the candidate. The frame that ends the action does no search yet.
    prop->mStarts = false;
    user->Update(1.0f / 30.0f);
    EXPECT_EQ(user->GetAction(), nullptr);
    EXPECT_EQ(user->GetMoveSpeedScale(), 0.7f);
    user->Update(1.0f / 30.0f);
    EXPECT_EQ(user->GetUseCandidate(), prop);
    EXPECT_EQ(user->GetAction(), nullptr);
}

TEST_F(HumanoidUseTest, UseMovesTheHumanoidAndStartsTheActionOnlyWhenEverythingAgrees)
{
    struct Case
    {
        const char* mName;
        bool mRunning;
        bool mPlaces;
        bool mAccepts;
        bool mUsed;
    };
    // One refusal is enough to stop the use, and the user must then still stand at (1, 1) with no
    // part of the placement applied.
    const Case cases[] = {
        {"all agree", false, true, true, true},
        {"an action runs", true, true, true, false},
        {"no placement", false, false, true, false},
        {"refuses the user", false, true, false, false},
    };
    for (const Case& c : cases)
    {
        // An empty use word, and a prop 20 units away: using an entity directly depends on neither
        // the user's kinds nor the distance.
        TestHumanoid* user = MakeUser(0);
        user->SetPlacement(Vector3(1.0f, 1.0f, 0.0f), Quaternion::Identity);
        if (c.mRunning)
        {
            user->SetAction(std::make_unique<GateAction>());
        }
        UsableProp* prop = MakeProp("Area", 0x40, Vector3(20.0f, 0.0f, 0.0f));
        prop->mPlaces = c.mPlaces;
        prop->mAccepts = c.mAccepts;
        prop->mPlaceAt = Vector3(5.0f, 6.0f, 0.0f);
        EXPECT_EQ(user->UseEntity(prop), c.mUsed) << c.mName;
        const Vector3 expected = c.mUsed ? prop->mPlaceAt : Vector3(1.0f, 1.0f, 0.0f);
        EXPECT_EQ(user->GetPosition().x, expected.x) << c.mName;
        EXPECT_EQ(user->GetPosition().y, expected.y) << c.mName;
        if (c.mUsed)
        {
            // These are the values a placement has before any hook fills it in.
            EXPECT_EQ(prop->mPromptSeen, UsePlacement::kNoPrompt);
            EXPECT_EQ(prop->mUseCodeSeen, UsePlacement::kDefaultUseCode);
            EXPECT_EQ(prop->mStartKind, 0x40);
            // Nobody pressed the button in this test; the prop is given a control state in which
            // it counts as pressed.
            EXPECT_TRUE(prop->mStartPressed);
            EXPECT_EQ(user->GetAction(), prop->mStarted);
        }
        // Ends the running action, whether it was set above or started by the prop.
        user->SetAction(nullptr);
    }
    // A null entity is refused without a call to any hook.
    EXPECT_FALSE(MakeUser(0)->UseEntity(nullptr));
}

TEST_F(HumanoidUseTest, AHumanoidPlacesItsUserInFrontAndIsNeverUsedByScript)
{
    SendCreateCallback create(mDatabase);
    // Created by hand because MakeHumanoid returns the test class and this one has to be
    // ThirdPersonHumanoidActor itself. The resource is set first, then the init message is sent,
    // and the database takes the object last.
    auto* victim = RttiCast<ThirdPersonHumanoidActor>(
        ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, create));
    ASSERT_NE(victim, nullptr);
    victim->SetResource(mHumanResource.Get());
    MsgInit init(nullptr, mDatabase);
    victim->SendMessage(init);
    mDatabase->AddObject(victim);
    victim->SetPlacement(Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity);
    struct Case
    {
        const char* mName;
        Vector3 mAt;
        uint32_t mCanUse;
        bool mPlaced;
    };
    // The height difference may be 0.4 but not 0.6. On the same spot there is no horizontal
    // direction to place the user along. The last row differs from the first in lacking bit 0x02,
    // the kind under which a humanoid can be used.
    const Case cases[] = {
        {"in reach", Vector3(0.0f, 1.0f, 0.4f), 0x06, true},
        {"too high", Vector3(0.0f, 1.0f, 0.6f), 0x06, false},
        {"same spot", Vector3(0.0f, 0.0f, 0.2f), 0x06, false},
        {"cannot use humanoids", Vector3(0.0f, 1.0f, 0.0f), 0x04, false},
    };
    for (const Case& c : cases)
    {
        TestHumanoid* user = MakeUser(c.mCanUse);
        user->SetPlacement(c.mAt, Quaternion::Identity);
        UsePlacement placement;
        EXPECT_EQ(victim->InteractionHook3(user, placement), c.mPlaced) << c.mName;
        // A refusal must leave the placement's use code as it was.
        EXPECT_EQ(placement.mUseCode, c.mPlaced ? UsePlacement::kHumanoidUseCode : UsePlacement::kDefaultUseCode)
            << c.mName;
        if (c.mPlaced)
        {
            // In front (along the body's forward axis), turned round to face it.
            EXPECT_GT(placement.GetPosition().y, 0.0f);
            EXPECT_NEAR(placement.GetPosition().x, 0.0f, 1e-5f);
            // The user's forward axis is +y before the turn, so a y of -1 after it means a half
            // turn, back towards the victim at the origin.
            Vector3 userForward;
            Quaternion::Rotate(userForward, placement.GetRotation(), Vector3(0.0f, 1.0f, 0.0f));
            EXPECT_NEAR(userForward.y, -1.0f, 1e-5f);
        }
        // No script use: the humanoid refuses every user.
        EXPECT_FALSE(user->UseEntity(victim)) << c.mName;
    }
}

TEST_F(HumanoidUseTest, PickupListsRecordOnlyWhatTheWeaponTablesKnow)
{
    // The test humanoid's own AddWeaponPickup takes a resource; the script's takes a weapon name.
    HumanoidActor* humanoid = MakeUser(0);
    // Without the tables nothing is known.
    humanoid->AddAmmoPickup(String("Pistol"), 2);
    humanoid->AddWeaponPickup(String("Rifle"));
    EXPECT_TRUE(humanoid->GetAmmoPickups().IsEmpty());
    EXPECT_EQ(humanoid->GetWeaponPickupCount(), 0);

    // Nothing hands this object to the humanoid; constructing it is what makes the tables
    // available to the calls that follow.
    RecordingWeaponLookup weapons;
    weapons.mTypes = {{"Knife", 1}, {"Pistol", 4}};
    Counted<EntityResource> pickup(new EntityResource());
    weapons.mPickups = {{"Rifle", pickup.Get()}};
    // The lookup ignores case, so this is the "Pistol" of type 4. The count is 5 and not 7,
    // because the 2 added before the tables existed were not kept.
    humanoid->AddAmmoPickup(String("pISTOL"), 5);
    // The ammunition pickup's own name is in no table.
    humanoid->AddAmmoPickup(String("General"), 3);
    ASSERT_EQ(humanoid->GetAmmoPickups().GetCount(), 1);
    EXPECT_EQ(humanoid->GetAmmoPickups()[0].mWeaponType, 4);
    EXPECT_EQ(humanoid->GetAmmoPickups()[0].mCount, 5);
    // Taken here because the variable, and possibly the table, already hold references; what
    // matters is the one added by the list.
    const int before = pickup->GetReferenceCount();
    humanoid->AddWeaponPickup(String("Rifle"));
    // The second call with the name in lower case adds neither an entry nor a reference.
    humanoid->AddWeaponPickup(String("rifle"));
    EXPECT_EQ(humanoid->GetWeaponPickupCount(), 1);
    EXPECT_EQ(pickup->GetReferenceCount(), before + 1);
}

TEST_F(HumanoidUseTest, WhileAnActionRunsTheAnimationSetCarriesItsPrefix)
{
    // The sets go into the shared resource before any humanoid of this test is made.
    for (const char* name : {"Rifle", "Ladder.Hands", "Rope.Rifle"})
    {
        mHumanResource->GetModelSets().Add(MakeSet(name, mMesh.Get(), mHumanMachine.Get()));
    }
    struct PrefixAction : GateAction
    {
        String GetAnimationSetName() override { return mPrefix; }
        String mPrefix;
    };
    struct Case
    {
        const char* mPrefix; // null: no action
        bool mSwitched;
        const char* mSet;
    };
    // The action's prefix is put before the wanted name, and if that set does not exist, before
    // "Hands". There is no "Ladder.Rifle", so the second row ends on "Ladder.Hands". Without an
    // action the name is used as it is.
    const Case cases[] = {
        {"Rope.", true, "Rope.Rifle"},
        {"Ladder.", true, "Ladder.Hands"},
        // Neither "Peek.Rifle" nor "Peek.Hands": refused, the set stays.
        {"Peek.", false, "Walk"},
        {nullptr, true, "Rifle"},
    };
    for (const Case& c : cases)
    {
        TestHumanoid* humanoid = MakeUser(0);
        ASSERT_NE(humanoid->GetBinding(), nullptr);
        bool kept = false;
        bool changed = false;
        ASSERT_EQ(humanoid->GetBinding()->GetCurrentSet().mName, String("Walk"));
        if (c.mPrefix != nullptr)
        {
            auto action = std::make_unique<PrefixAction>();
            action->mPrefix = String(c.mPrefix);
            humanoid->SetAction(std::move(action));
        }
        // Neither value is the one a switch resets to, so the checks can tell a reset from a set
        // that was left alone.
        humanoid->SetMoveSpeedScale(0.5f);
        humanoid->SetViewMode(3);
        EXPECT_EQ(humanoid->SetModelSet(String("Rifle"), true, kept, changed), c.mSwitched) << c.mSet;
        EXPECT_EQ(humanoid->GetBinding()->GetCurrentSet().mName, String(c.mSet)) << c.mSet;
        // A switch starts the view mode and the speed factors afresh; a refused one leaves them.
        EXPECT_EQ(humanoid->GetViewMode(), c.mSwitched ? 0 : 3) << c.mSet;
        // The action must go before the factor is read, because while one runs its own factor is
        // returned and would hide the 0.5.
        humanoid->SetAction(nullptr);
        EXPECT_EQ(humanoid->GetMoveSpeedScale(), c.mSwitched ? 1.0f : 0.5f) << c.mSet;
    }
}

} // namespace
