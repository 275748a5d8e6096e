#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "level/use/CrawlAction.h"
#include "level/use/CrawlAreaInstance.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/use/ScriptedHands.h"
#include "tests/level/use/UseTestWeapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kKovraFlags = kEntityPlayer | kEntityLocalPlayer | kEntityKovra;

// A passage 4 m long (along Y), 1 m wide and 0.5 m high at the origin.
class CrawlAreaTest : public LevelObjectFixture
{
protected:
    CrawlAreaInstance* MakePassage()
    {
        auto* passage = Make<CrawlAreaInstance>("Passage");
        passage->mExtents = Vector3(0.5f, 2.0f, 0.5f);
        Init(passage);
        return passage;
    }
    HumanoidActor* MakeUser(uint32_t flags, const Vector3& position = Vector3(0.0f, 0.0f, 0.0f))
    {
        auto* user = Make<ThirdPersonHumanoidActor>("User");
        user->SetCanUse(CrawlAreaInstance::kUsableAsCrawl);
        user->SetFlags(flags);
        (void)user->Teleport(position, Quaternion::Identity, true);
        user->SetBinding(std::make_unique<ModelSetBinding>(user));
        return user;
    }
    FirstPerson* GiveView(HumanoidActor* user)
    {
        auto* view = Make<FirstPerson>("View");
        view->SetOwner(user);
        mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{user, view, -1});
        return view;
    }
    // Weapons of the types and names, the current one selected.
    void Arm(HumanoidActor* user, const std::vector<std::pair<int32_t, const char*>>& weapons, int current)
    {
        for (const auto& [type, name] : weapons)
        {
            auto* weapon = new UseTestWeapon();
            weapon->mType = type;
            auto* resource = Make<LevelBoxEntity>(name);
            weapon->mResource.Reset(resource);
            (void)user->InsertWeapon(weapon, -1);
        }
        user->SelectWeapon(current);
    }
    static ControlState Press(bool fresh)
    {
        ControlState control;
        control.mUseButton.mDown = 1;
        control.mUseButton.mWasDown = fresh ? 0 : 1;
        return control;
    }

    ScriptedHands mHands;
};

TEST_F(CrawlAreaTest, OnlyKovraCrouchedOrStandingInsideFindsItUsableFacingAnyWay)
{
    struct Case
    {
        const char* mWhat;
        uint32_t mFlags;
        int32_t mStance;
        Vector3 mPosition;
        float mHeading;
        bool mUsable;
    };
    const Case cases[] = {
        {"Kovra standing", kKovraFlags, HumanoidActor::kStanceStand, Vector3(0.0f, 1.0f, 0.0f), 0.0f, true},
        {"Kovra crouched facing back", kKovraFlags, HumanoidActor::kStanceCrouch, Vector3(0.0f, 1.0f, 0.0f), 3.0f,
         true},
        {"Kovra prone", kKovraFlags, HumanoidActor::kStanceProne, Vector3(0.0f, 1.0f, 0.0f), 0.0f, false},
        {"Kovra outside", kKovraFlags, HumanoidActor::kStanceStand, Vector3(0.0f, 2.5f, 0.0f), 0.0f, false},
        {"Kovra on the face", kKovraFlags, HumanoidActor::kStanceStand, Vector3(0.5f, 0.0f, 0.0f), 0.0f, false},
        {"Corwell", kEntityPlayer | kEntityLocalPlayer | kEntityCorwell, HumanoidActor::kStanceStand,
         Vector3(0.0f, 1.0f, 0.0f), 0.0f, false},
        {"Velnir", kEntityPlayer | kEntityLocalPlayer | kEntityVelnir, HumanoidActor::kStanceStand,
         Vector3(0.0f, 1.0f, 0.0f), 0.0f, false},
        {"no character", kEntityPlayer | kEntityLocalPlayer, HumanoidActor::kStanceStand, Vector3(0.0f, 1.0f, 0.0f),
         0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        CrawlAreaInstance* passage = MakePassage();
        HumanoidActor* user = MakeUser(c.mFlags, c.mPosition);
        (void)user->Teleport(c.mPosition,
                             Quaternion(0.0f, 0.0f, std::sin(c.mHeading * 0.5f), std::cos(c.mHeading * 0.5f)), true);
        user->SetStance(c.mStance);
        Arm(user, {{5, "SMG"}}, 0);
        EXPECT_EQ(passage->InteractionHook4(user, int(CrawlAreaInstance::kUsableAsCrawl)), c.mUsable);
        user->Remove();
        passage->Remove();
    }
}

TEST_F(CrawlAreaTest, CrawlWeaponIsTheCurrentOneOrTheLastCarriedOne)
{
    struct Case
    {
        const char* mWhat;
        std::vector<std::pair<int32_t, const char*>> mWeapons;
        int mCurrent;
        int mChosen;
    };
    const Case cases[] = {
        {"SMG kept", {{4, "Pistol"}, {5, "SMG"}}, 1, 1},
        {"type 6 switches to the last crawl weapon", {{15, "D_Knife"}, {4, "Pistol"}, {6, "Rifle"}}, 2, 1},
        {"Knife with D_Pistol carried", {{1, "Knife"}, {16, "D_Pistol"}}, 0, 1},
        {"Knife alone", {{1, "Knife"}}, 0, -1},
        {"no weapon", {}, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        HumanoidActor* user = MakeUser(kKovraFlags);
        Arm(user, c.mWeapons, c.mCurrent);
        EXPECT_EQ(CrawlAreaInstance::ChooseCrawlWeapon(*user),
                  c.mWeapons.empty() ? user->GetCurrentWeaponIndex() : c.mChosen);
        user->Remove();
    }
}

// Without a crawl weapon the hands need "Crawl.Hands", and loaded.
TEST_F(CrawlAreaTest, WithoutACrawlWeaponTheLoadedCrawlHandsSetDecides)
{
    CrawlAreaInstance* passage = MakePassage();
    HumanoidActor* user = MakeUser(kKovraFlags);
    Arm(user, {{1, "Knife"}}, 0);
    EXPECT_FALSE(passage->InteractionHook4(user, 0x100));
    mHands.mModelSets["Crawl.Hands"] = false;
    EXPECT_FALSE(passage->InteractionHook4(user, 0x100));
    mHands.mModelSets["Crawl.Hands"] = true;
    EXPECT_TRUE(passage->InteractionHook4(user, 0x100));
    String name;
    int weapon = 7;
    EXPECT_TRUE(CrawlAreaInstance::FindCrawlState(*user, CrawlAreaInstance::kCrawlKind, name, weapon));
    EXPECT_EQ(name, "Crawl.Hands");
    EXPECT_EQ(weapon, 0);
    // Not this machine's player: nothing is found.
    user->SetFlags(kEntityPlayer | kEntityKovra);
    EXPECT_FALSE(CrawlAreaInstance::FindCrawlState(*user, CrawlAreaInstance::kCrawlKind, name, weapon));
    EXPECT_EQ(weapon, -1);
    EXPECT_EQ(name, "");
}

TEST_F(CrawlAreaTest, OnlyAFreshPressOfAKovraPlayerStarts)
{
    CrawlAreaInstance* passage = MakePassage();
    HumanoidActor* user = MakeUser(kKovraFlags);
    ControlState held = Press(false);
    EXPECT_EQ(passage->InteractionHook5(user, 0x100, held), nullptr);
    ControlState fresh = Press(true);
    EXPECT_EQ(passage->InteractionHook5(user, 0x40, fresh), nullptr);
    EXPECT_EQ(passage->InteractionHook5(user, 0, fresh), nullptr);
    user->SetFlags(kEntityLocalPlayer | kEntityKovra);
    EXPECT_EQ(passage->InteractionHook5(user, 0x100, fresh), nullptr) << "not a player";
    user->SetFlags(kKovraFlags);
    std::unique_ptr<ActorAction> action(passage->InteractionHook5(user, 0x100, fresh));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(user->GetStance(), HumanoidActor::kStanceProne);
    EXPECT_EQ(user->GetStanceTimer(), -1.0f);
    EXPECT_NE(user->GetAnimationState() & CrawlAction::kCrawlFlag, 0u);
}

// The timeline: inside the box the crawl holds; the first update outside starts the exit and asks for the saved
// stance again; once the hands leave the "Crawl." states the action ends in the second update after.
TEST_F(CrawlAreaTest, ExitEndsInTheSecondUpdateAfterTheHandsLeaveTheCrawlStates)
{
    CrawlAreaInstance* passage = MakePassage();
    HumanoidActor* user = MakeUser(kKovraFlags, Vector3(0.0f, 1.0f, 0.0f));
    user->SetStance(HumanoidActor::kStanceCrouch);
    Arm(user, {{16, "D_Pistol"}, {6, "Rifle"}}, 1);
    FirstPerson* view = GiveView(user);
    user->GetControllers().Push(&DummyControllerImp::StaticClassDescriptor);
    ASSERT_NE(user->GetControllers().GetTop(), nullptr);
    ControlState fresh = Press(true);
    std::unique_ptr<ActorAction> action(passage->InteractionHook5(user, 0x100, fresh));
    ASSERT_NE(action, nullptr);
    auto* crawl = static_cast<CrawlAction*>(action.get());
    EXPECT_EQ(crawl->GetSavedStance(), HumanoidActor::kStanceCrouch);
    EXPECT_EQ(view->GetStance(), FirstPerson::kStanceProne);
    EXPECT_NE(view->GetFlags() & CrawlAction::kCrawlFlag, 0u);
    EXPECT_EQ(action->GetWantedWeaponIndex(), 0);
    EXPECT_TRUE(action->AllowsFiring(0));
    EXPECT_EQ(action->GetAnimationSetName(), "Crawl.");
    mHands.mCurrentState = "Crawl.Idle";
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(action->Update(dt));
        EXPECT_EQ(crawl->GetState(), CrawlAction::kCrawling);
    }
    (void)user->Teleport(Vector3(0.0f, 2.5f, 0.0f), Quaternion::Identity, true);
    ASSERT_TRUE(action->Update(dt));
    EXPECT_EQ(crawl->GetState(), CrawlAction::kLeaving);
    EXPECT_EQ(user->GetAnimationState(), 0u);
    EXPECT_EQ(view->GetFlags(), 0u);
    EXPECT_EQ(action->GetAnimationSetName(), "");
    EXPECT_FALSE(action->AllowsControl());
    // The hands are still crawling: the saved stance is asked for and nothing ends.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(action->Update(dt));
        EXPECT_EQ(user->GetTargetStance(), HumanoidActor::kStanceCrouch);
    }
    mHands.mCurrentState = "Idle";
    EXPECT_TRUE(action->Update(dt)) << "the update that finds the hands outside";
    user->CurrentControlState().mForward = 1.0f;
    user->CurrentControlState().mWeaponIndex = 1;
    EXPECT_TRUE(action->Update(dt)) << "the update between";
    EXPECT_EQ(user->CurrentControlState().mForward, 0.0f);
    EXPECT_EQ(user->CurrentControlState().mWeaponIndex, 0);
    EXPECT_FALSE(action->Update(dt)) << "the second update after";
    action.reset();
    mServices.mGameSystem.mPlayers.clear();
}

TEST_F(CrawlAreaTest, FiringDuringTheCrawlOnlyWithACrawlWeapon)
{
    CrawlAreaInstance* passage = MakePassage();
    HumanoidActor* user = MakeUser(kKovraFlags);
    Arm(user, {{1, "Knife"}}, 0);
    ControlState fresh = Press(true);
    std::unique_ptr<ActorAction> action(passage->InteractionHook5(user, 0x100, fresh));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->AllowsFiring(0));
    EXPECT_FALSE(action->AllowsButtons());
    EXPECT_EQ(action->GetWantedWeaponIndex(), 0);
}

} // namespace
