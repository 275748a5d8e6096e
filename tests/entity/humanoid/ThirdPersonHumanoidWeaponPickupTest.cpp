/*
 * Checks how a humanoid decides about an offered weapon and what changes once it takes one. The
 * fixture builds a body that already carries a Rifle, plus an entity whose answer to a use can be
 * switched. Decision checks go through Evaluate, which reduces EvaluateWeaponPickup to a reason
 * number, while the other tests call TakeWeapon directly and inspect slots, rounds and counters.
 * Each test gets a new fixture from gtest, but inside a test the later expectations depend on the
 * weapons added before them.
 */
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/entity/HumanoidTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A weapon pickup as the humanoid sees it: an entity that accepts a use or not.
class OfferingEntity : public TestEntity
{
    DROVMARK_DECLARE_CLASS(OfferingEntity)

public:
    bool InteractionHook3(Entity*, UsePlacement&) override { return mAccepts; }
    bool mAccepts = true;
};

DROVMARK_DEFINE_CLASS(OfferingEntity, TestEntity) {}

// The body starts with the Rifle selected at index 0 and two slots free, which a Pistol and a
// Shotgun fill. Launcher is the one resource with two fire modes, so it shows how rounds are
// spread over modes.
class WeaponPickupHumanoidTest : public HumanoidWorld
{
protected:
    WeaponPickupHumanoidTest()
    {
        ClassRegistry::RegisterClass(&ThirdPersonHumanoidActor::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&OfferingEntity::StaticClassDescriptor);
        // A weapon is taken by its resource name, so these come before the first AddWeapon. A name
        // with no resource here, such as Crossbow, is turned down by TakeWeapon.
        MakeWeaponResource("Rifle", {actor_test::FireModeSpec{1, 30, 90, false}});
        MakeWeaponResource("Pistol", {actor_test::FireModeSpec{1, 12, 36, false}});
        MakeWeaponResource("Shotgun", {actor_test::FireModeSpec{2, 6, 24, false}});
        MakeWeaponResource("Launcher",
                           {actor_test::FireModeSpec{4, 1, 5, false}, actor_test::FireModeSpec{3, 2, 4, true, false}});
        mBody = RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, mCreate));
        mBody->SetResource(mHumanResource.Get());
        (void)mBody->SetName(String("Picker"));
        MsgInit init(nullptr, mDatabase);
        mBody->SendMessage(init);
        mDatabase->AddObject(mBody);
        (void)PutController(*mBody, "ActorTestController");
        mBody->SetUseWeaponPickups(true);
        EXPECT_TRUE(mBody->AddWeapon(String("Rifle"), 30, 0));
        // A swap gives up the current weapon, so this choice makes the Rifle the first one to go.
        mBody->SelectWeapon(0);
        mOffer = RttiCast<OfferingEntity>(ClassRegistry::CreateObject(&OfferingEntity::StaticClassDescriptor, mCreate));
        mDatabase->AddObject(mOffer);
    }
    // Returns the reason: 0 when a carried weapon can use the rounds, 1 when a free slot takes the
    // weapon, 2 when it would be swapped in, 3 when the offer is refused.
    int Evaluate(const char* weapon, std::vector<int32_t> rounds, bool freshPress)
    {
        Array<int32_t> ammo;
        for (int32_t r : rounds)
        {
            ammo.Add(r);
        }
        ControlState control;
        control.mUseButton.Write(freshPress);
        // Starts outside the range 0 to 3, so a call that returns false without writing a reason
        // fails the check below instead of passing as a refusal.
        int reason = -1;
        const bool ok = mBody->EvaluateWeaponPickup(mOffer, String(weapon), ammo, control, reason);
        EXPECT_EQ(ok, reason != 3);
        return reason;
    }
    // Lists names in slot order, so a comparison also shows which slot a new weapon went into.
    std::vector<std::string> WeaponNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < mBody->GetWeaponCount(); ++i)
        {
            names.push_back(mBody->GetWeapon(i)->GetResourceName().GetText());
        }
        return names;
    }

    SendCreateCallback mCreate{mDatabase};
    ThirdPersonHumanoidActor* mBody = nullptr;
    OfferingEntity* mOffer = nullptr;
};

TEST_F(WeaponPickupHumanoidTest, TheDecisionFollowsWhatTheHumanoidCarries)
{
    // The rifle's spare pool is empty, so it has room.
    EXPECT_EQ(Evaluate("Rifle", {20, 0}, false), 0);
    EXPECT_EQ(Evaluate("Rifle", {0, 0}, false), 3);
    EXPECT_EQ(Evaluate("Pistol", {12, 0}, false), 1);
    ASSERT_TRUE(mBody->AddWeapon(String("Pistol"), 12, 0));
    ASSERT_TRUE(mBody->AddWeapon(String("Shotgun"), 6, 0));
    ASSERT_FALSE(mBody->HasFreeWeaponSlot());
    // With all slots taken, a swap needs a fresh press of the use button: the same offer gives 3
    // without it and 2 with it.
    EXPECT_EQ(Evaluate("Launcher", {1, 2}, false), 3);
    EXPECT_EQ(Evaluate("Launcher", {1, 2}, true), 2);
    mOffer->mAccepts = false;
    EXPECT_EQ(Evaluate("Launcher", {1, 2}, true), 3);
    mBody->GetWeapon(0)->GetFireMode(0)->AddSpareAmmo(90);
    EXPECT_EQ(Evaluate("Rifle", {20, 0}, true), 3);
    mBody->SetUseWeaponPickups(false);
    int reason = 7;
    // Called directly because Evaluate also ties the result to the reason, and only the result
    // matters here.
    EXPECT_FALSE(mBody->EvaluateWeaponPickup(mOffer, String("Pistol"), Array<int32_t>(), ControlState(), reason));
}

TEST_F(WeaponPickupHumanoidTest, ASwapDropsTheCurrentWeaponAndHandsBackItsClipAndSpare)
{
    ASSERT_TRUE(mBody->AddWeapon(String("Pistol"), 12, 0));
    ASSERT_TRUE(mBody->AddWeapon(String("Shotgun"), 6, 0));
    WeaponFunctionService* rifle = mBody->GetWeapon(0)->GetFireMode(0);
    rifle->SetClipCount(17);
    (void)rifle->AddSpareAmmo(40);
    Array<int32_t> ammo;
    ammo.Add(1);
    ammo.Add(2);
    Array<int32_t> dropped;
    EXPECT_EQ(mBody->TakeWeapon(String("Launcher"), ammo, dropped), String("Rifle"));
    ASSERT_EQ(dropped.GetCount(), 1);
    // Clip and spare are handed back as one sum per fire mode: 17 + 40 = 57.
    EXPECT_EQ(dropped[0], 57);
    // The Launcher takes over slot 0 from the Rifle, and the other weapons keep their places.
    EXPECT_EQ(WeaponNames(), (std::vector<std::string>{"Launcher", "Pistol", "Shotgun"}));
    WeaponInstanceService* launcher = mBody->GetWeapon(0);
    EXPECT_EQ(launcher->GetFireMode(0)->GetClipCount(), 1);
    EXPECT_EQ(launcher->GetFireMode(1)->GetClipCount(), 2);
}

TEST_F(WeaponPickupHumanoidTest, AWeaponTakenIntoAFreeSlotDropsNothing)
{
    Array<int32_t> ammo;
    ammo.Add(12);
    Array<int32_t> dropped;
    dropped.Add(99);
    EXPECT_EQ(mBody->TakeWeapon(String("Pistol"), ammo, dropped), String());
    EXPECT_EQ(WeaponNames(), (std::vector<std::string>{"Rifle", "Pistol"}));
    EXPECT_EQ(mBody->TakeWeapon(String("Crossbow"), ammo, dropped), String());
    EXPECT_EQ(WeaponNames(), (std::vector<std::string>{"Rifle", "Pistol"}));
}

// A player who swaps away a weapon adds the rounds its first fire mode fired to his view's counter of that fire
// mode's ammunition: bullets and heavy bullets to the first, grenades to the second, missiles to the third, any other
// to none. Without a view nothing is counted.
TEST_F(WeaponPickupHumanoidTest, AWeaponAPlayerGivesUpAddsItsFiredRoundsToHisViewsCounters)
{
    mBody->SetFlags(mBody->GetFlags() | kEntityPlayer);
    SendCreateCallback create(nullptr);
    Counted<FirstPerson> view(
        RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, create)));
    mServices.mGameSystem.mPlayers.push_back({mBody, view.Get()});
    view->SetOwner(mBody);
    ASSERT_EQ(FirstPerson::FindForActor(mBody), view.Get());
    ASSERT_TRUE(mBody->AddWeapon(String("Pistol"), 12, 0));
    ASSERT_TRUE(mBody->AddWeapon(String("Shotgun"), 6, 0));
    struct Case
    {
        int32_t mAmmunitionType;
        int32_t mBullets;
        int32_t mGrenades;
        int32_t mMissiles;
    };
    // Expected values are running totals, as the view is kept across cases. Type 2 raises bullets
    // from 5 to 10, type 3 then adds 5 grenades, and type 6 leaves all three unchanged.
    const Case cases[] = {{1, 5, 0, 0}, {2, 10, 0, 0}, {3, 10, 5, 0}, {4, 10, 5, 5}, {6, 10, 5, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAmmunitionType);
        // Fetched again in each round, because the previous swap replaced the current weapon and
        // its fire modes.
        auto* first = static_cast<actor_test::TestFireMode*>(mBody->GetCurrentWeapon()->GetFireMode(0));
        first->mShots = 5;
        first->mAmmunitionType = c.mAmmunitionType;
        Array<int32_t> ammo;
        Array<int32_t> dropped;
        ASSERT_NE(mBody->TakeWeapon(String(c.mAmmunitionType % 2 == 0 ? "Rifle" : "Pistol"), ammo, dropped), String());
        EXPECT_EQ(view->GetFiredBullets(), c.mBullets);
        EXPECT_EQ(view->GetFiredGrenades(), c.mGrenades);
        EXPECT_EQ(view->GetFiredMissiles(), c.mMissiles);
    }
    // Unlinks the view and empties the player list while the local reference still holds the view,
    // since mServices outlives this test body.
    view->SetOwner(nullptr);
    mServices.mGameSystem.mPlayers.clear();
}

} // namespace
