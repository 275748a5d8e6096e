#include "ai/agents/actions/AIActionSelectWeapon.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"

#include "ai/bodies/AIFrameTime.h"
#include "core/object/ClassRegistry.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <gtest/gtest.h>

using action_test::AddPreference;
using action_test::Rig;
using action_test::Weapon;

namespace
{

class MakeOnly : public ObjectCreationCallback
{
public:
    MakeOnly() : ObjectCreationCallback(nullptr) {}
    void OnCreated(CoreObject*) override {}
};

Counted<AIAction> MakeStep(const char* name)
{
    MakeOnly none;
    Counted<CoreObject> made(ClassRegistry::CreateObjectByName(String(name), none));
    return Counted<AIAction>(made != nullptr ? RttiCast<AIAction>(made.Get()) : nullptr);
}

// A rig with a rifle in hand and a pistol beside it; the preferences say which one the situation wants.
struct TwoWeapons : Rig
{
    TwoWeapons()
    {
        body->mWeapons = {rifle.Get(), pistol.Get()};
        body->mCurrent = 0;
    }
    Counted<Weapon> rifle{new Weapon("rifle")};
    Counted<Weapon> pistol{new Weapon("pistol")};
};

} // namespace

// Each select step either finds its weapon held already (done, nothing posted), posts the switch in slot 3 (running),
// or answers its own way when no weapon qualifies.
TEST(AIActionSelectWeapon, InitSwitchesOrAnswersWithoutWeapon)
{
    struct Case
    {
        const char* mStep;
        const char* mRifle;
        const char* mPistol;
        int32_t mExpected;
        // The weapon the posted goal asks for; null when nothing is posted.
        bool mPostsPistol;
    };
    const Case cases[] = {
        {"AIActionSelectBestWeapon", "result 1", "result 0.5", AIAction::kDone, false},
        {"AIActionSelectBestWeapon", "result 0.5", "result 1", AIAction::kRunning, true},
        {"AIActionSelectBestWeapon", "result -1", "result -1", AIAction::kFailed, false},
        {"AIActionSelectSuppressiveWeapon", "result 1", "if SUPR > 0.5; result 2; else; result 0; end",
         AIAction::kRunning, true},
        {"AIActionSelectSuppressiveWeapon", "result -1", "result -1", AIAction::kFailed, false},
        {"AIActionSelectScanWeapon", "result -1", "if SCAN > 0.5; result 2; else; result -1; end", AIAction::kRunning,
         true},
        {"AIActionSelectScanWeapon", "result -1", "result -1", AIAction::kDone, false},
        {"AIActionSelectMoveWeapon", "result -1", "if MOVE > 0.5; result 2; else; result -1; end", AIAction::kRunning,
         true},
        {"AIActionSelectMoveWeapon", "result -1", "result -1", AIAction::kDone, false},
        {"AIActionSelectCloseCombatWeapon", "result -1", "if CCA > 0.5; result 2; else; result -1; end",
         AIAction::kRunning, true},
        {"AIActionSelectCloseCombatWeapon", "result -1", "result -1", AIAction::kFailed, false},
        {"AIActionSelectOrderedWeapon", "result 0.5", "result 1", AIAction::kRunning, true},
        {"AIActionSelectOrderedWeapon", "result -1", "result -1", AIAction::kFailed, false},
        // Without "Stow Weapon" in a configuration the weapon stays where it is.
        {"AIActionSelectNullWeapon", "result 1", "result 1", AIAction::kDone, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mStep) + " " + c.mRifle + " / " + c.mPistol);
        TwoWeapons rig;
        AddPreference(*rig.resource, "rifle", c.mRifle);
        AddPreference(*rig.resource, "pistol", c.mPistol);
        rig.Ready();
        Counted<AIAction> step = MakeStep(c.mStep);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->Init(*rig.individual, 0.0f), c.mExpected);
        auto* select = rig.individual->GetBody().FindGoal<AIBodyGoalSelectWeapon>();
        if (c.mPostsPistol)
        {
            ASSERT_EQ(rig.Slot(3), select);
            EXPECT_EQ(select->mWeapon, rig.pistol.Get());
            EXPECT_TRUE(select->IsActive());
        }
        else
        {
            EXPECT_EQ(rig.Slot(3), nullptr);
        }
        EXPECT_EQ(rig.body->mCurrent, 0);
    }
}

// With "Stow Weapon" in the configuration the individual chose, the null step puts the weapon in hand away (the switch
// posted towards no weapon) and, with nothing in hand, is done at once; without it nothing moves.
TEST(AIActionSelectWeapon, TheNullStepStowsOnlyWhenTheConfigurationSaysSo)
{
    struct Case
    {
        const char* mName;
        bool mStow;
        int32_t mInHand;
        int32_t mExpected;
        bool mPosts;
    };
    const Case cases[] = {
        {"stow, rifle in hand", true, 0, AIAction::kRunning, true},
        {"stow, nothing in hand", true, -1, AIAction::kDone, false},
        {"keep, rifle in hand", false, 0, AIAction::kDone, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        TwoWeapons rig;
        rig.body->mCurrent = c.mInHand;
        auto* config = new AIIndividualConfig();
        config->mStowWeapon = c.mStow;
        AddCounted(rig.resource->mConfigurations, config);
        rig.resource->mConfigurationCondition = AssembleConditional("result 0");
        rig.Ready();
        // The individual takes its configuration from the resource at its think, as in the game.
        rig.individual->Update(AITimeSlice());
        ASSERT_EQ(rig.individual->GetConfiguration(), config);
        Counted<AIAction> step = MakeStep("AIActionSelectNullWeapon");
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->Init(*rig.individual, 0.0f), c.mExpected);
        auto* select = rig.individual->GetBody().FindGoal<AIBodyGoalSelectWeapon>();
        ASSERT_NE(select, nullptr);
        if (c.mPosts)
        {
            ASSERT_EQ(rig.Slot(3), select);
            EXPECT_EQ(select->mWeapon, nullptr);
            EXPECT_TRUE(select->IsActive());
        }
        else
        {
            EXPECT_EQ(rig.Slot(3), nullptr);
        }
        EXPECT_EQ(rig.body->mCurrent, c.mInHand);
    }
}

// The switch runs until the body holds the weapon and the container retires the goal; finishing empties the slot.
TEST(AIActionSelectWeapon, RunsUntilTheSwitchGoalIsRetired)
{
    for (const char* name : {"AIActionSelectBestWeapon", "AIActionSelectReloadWeapon"})
    {
        SCOPED_TRACE(name);
        TwoWeapons rig;
        rig.rifle->mClip = 1.0f;
        rig.pistol->mClip = 0.5f;
        AddPreference(*rig.resource, "rifle", "result 0.5");
        AddPreference(*rig.resource, "pistol", "result 1");
        rig.Ready();
        Counted<AIAction> step = MakeStep(name);
        const AITimeSlice slice{0.2f, 0.2f};
        ASSERT_EQ(step->Init(*rig.individual, 0.0f), AIAction::kRunning);
        EXPECT_EQ(step->Update(*rig.individual, slice), AIAction::kRunning);
        rig.body->mCurrent = 1;
        rig.individual->GetBody().Update(AIFrameTime{0.2f, AIFrameTime::kDefaultStep});
        EXPECT_EQ(step->Update(*rig.individual, slice), AIAction::kDone);
        step->OnFinish(*rig.individual, 0.2f);
        EXPECT_EQ(rig.Slot(3), nullptr);
    }
}

// Without a weapon facet nothing can be chosen: the best and ordered choices fail, the scan choice keeps to itself.
TEST(AIActionSelectWeapon, ABodyWithoutWeapons)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"AIActionSelectBestWeapon", AIAction::kFailed},
        {"AIActionSelectOrderedWeapon", AIAction::kFailed},
        {"AIActionSelectReloadWeapon", AIAction::kFailed},
        {"AIActionSelectScanWeapon", AIAction::kDone},
    };
    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE(name);
        Rig rig;
        rig.body->mHasWeapons = false;
        rig.Ready();
        EXPECT_EQ(MakeStep(name)->Init(*rig.individual, 0.0f), expected);
        EXPECT_EQ(rig.Slot(3), nullptr);
    }
}
