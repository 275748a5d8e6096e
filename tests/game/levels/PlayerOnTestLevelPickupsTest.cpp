// The pickups of the sample disc's test level walked over by the player, driven through the game system's frames by a
// scripted pad: the box of pistol clips in the player's corner of the room gives its rounds to his spare ammunition,
// goes, and comes back after its respawn time; the level's medkit and hand grenades, laid in his way, are taken the
// same way, the medkit coming back and the grenades gone for good. A reload takes its rounds from the spare ones, and
// the rifle lying under the player tops them up from its own. The player takes each kind only once its switch is on,
// which a level script sets through the soldier's script methods.

#include "tests/game/PlayerOnTestLevel.h"

#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "tests/support/ScriptTestSupport.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"

#include <algorithm>
#include <string>

namespace
{

class PickupsWalkedOver : public PlayerOnTestLevel
{
protected:
    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(
            mApplication->GetWorldDatabase()->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }
    // Walks east along the south wall until the pickup goes, a frame at a time; answers where the player was then.
    float WalkUntilTaken(Pickup* pickup, int frames)
    {
        mDrawLast = false;
        for (int i = 0; i < frames && pickup->IsVisible(); ++i)
        {
            Run(Forward(), 1);
        }
        mDrawLast = true;
        return mPlayer->GetPosition().x;
    }
    // Lets the level's clock run on to the moment, as a wait would, without playing every frame of it.
    void WaitUntil(float time)
    {
        mApplication->GetClock().mTime = time;
        Run(Idle(), 2);
    }
    // The player's pickup switch, set as a level script sets it: through the soldier's script method.
    void SwitchFromScript(const char* method, bool on)
    {
        CoreScript script;
        const std::string source = std::string("function switch(on) player:") + method + "(on) end";
        ASSERT_TRUE(LoadScriptSource(script.GetContext(), source));
        script.SetGlobalObject(String("player"), mPlayer);
        EXPECT_TRUE(script.GetContext().CallFunctionWithArgs("switch", "b", int(on)))
            << method << ": " << script.GetContext().GetLastError().GetText();
    }
    void LayInTheWay(Pickup* pickup, float x)
    {
        (void)pickup->Teleport(Vector3(x, -2.0f, 0.0f), Quaternion::Identity, true);
    }
    // The trigger held for half a second from a full clip; answers the rounds left in the clip.
    int32_t FireForHalfASecond(WeaponFunctionService* mode)
    {
        mode->SetClipCount(mode->GetClipSize());
        Run(Press({PadKeys::kR1}), 30);
        Run(Idle(), 10);
        const int32_t left = mode->GetClipCount();
        EXPECT_LT(left, mode->GetClipSize()) << "rounds left the weapon";
        EXPECT_GT(left, 0);
        return left;
    }
    // The reload button, and the hands play the reload through; answers whether it ran.
    bool Reload(WeaponFunctionService* mode)
    {
        Run(Press({PadKeys::kTriangle}), 2);
        bool reloading = false;
        mDrawLast = false;
        for (int frame = 0; frame < 90 && (!reloading || mode->IsReloading()); ++frame)
        {
            Run(Idle(), 1);
            reloading = reloading || mode->IsReloading();
        }
        mDrawLast = true;
        Run(Idle(), 5);
        return reloading && !mode->IsReloading();
    }
};

TEST_F(PickupsWalkedOver, TheBoxOfPistolClipsFillsTheSpareRoundsGoesAndComesBackAfterItsRespawnTime)
{
    MakePlayer({"Pistol"}, false);
    ASSERT_FALSE(HasFatalFailure());
    auto* clips = Find<PickupAmmo>("RoomPistolClips");
    ASSERT_NE(clips, nullptr);
    ASSERT_EQ(clips->GetAmount(), 3);
    WeaponFunctionService* pistol = mPlayer->GetWeapon(0)->GetFireMode(0);
    ASSERT_NE(pistol, nullptr);
    Run(Idle(), 30);
    const int32_t spare = pistol->GetSpareAmmo();
    ASSERT_LT(spare, pistol->GetSpareCapacity()) << "room for the clips";

    // Without the level script's switch the player walks through the box and leaves it.
    SwitchFromScript("SetUseAmmoPickups", false);
    EXPECT_GT(WalkUntilTaken(clips, 60), 0.0f);
    EXPECT_TRUE(clips->IsVisible());
    EXPECT_EQ(pistol->GetSpareAmmo(), spare);

    // With it, the walk back over the box takes it: its three clips go to the spare rounds, as far as they fit.
    Run(Idle(), 10);
    SwitchFromScript("SetUseAmmoPickups", true);
    const Vector3 start = mPlayer->GetPosition();
    (void)mPlayer->Teleport(Vector3(-3.0f, -2.0f, 0.0f), mPlayer->GetRotation(), true);
    Run(Idle(), 5);
    ASSERT_LT(mPlayer->GetPosition().x, -2.5f) << "from " << start.x;
    const float at = WalkUntilTaken(clips, 60);
    EXPECT_FALSE(clips->IsVisible()) << "walked to " << at;
    EXPECT_GT(at, -1.3f) << "taken at the box, not before";
    EXPECT_LT(at, 0.3f);
    EXPECT_EQ(pistol->GetSpareAmmo(), std::min(pistol->GetSpareCapacity(), spare + 3 * pistol->GetClipSize()));
    EXPECT_TRUE(clips->IsEmpty());
    EXPECT_FALSE(clips->IsTriggerListed()) << "it looks for nobody while it waits";
    EXPECT_TRUE(clips->IsAlive());
    Run(Idle(), 1);
    ExpectViewDrawn(WriteFrame("clips_taken"));

    // "PistolClips" comes back 30 s after it was taken, full again, and not before.
    WaitUntil(clips->GetCollectionTime() + 29.5f);
    EXPECT_FALSE(clips->IsVisible());
    WaitUntil(clips->GetCollectionTime() + 30.0f);
    EXPECT_TRUE(clips->IsVisible());
    EXPECT_EQ(clips->GetAmount(), 3);
    EXPECT_TRUE(clips->IsTriggerListed());
}

TEST_F(PickupsWalkedOver, TheMedkitAndTheHandGrenadesInTheWayAreTakenTheSameWay)
{
    MakePlayer({"Pistol"}, true);
    ASSERT_FALSE(HasFatalFailure());
    SwitchFromScript("SetUseHealthPickups", true);
    SwitchFromScript("SetUseHandGrenadePickups", true);
    // The level's own, from beyond the room's north wall, laid on the player's way along the south wall.
    Counted<PickupHealth> medkit(Find<PickupHealth>("Medkit1"));
    Counted<PickupHandGrenades> grenades(Find<PickupHandGrenades>("Grenades1"));
    ASSERT_NE(medkit.Get(), nullptr);
    ASSERT_NE(grenades.Get(), nullptr);
    LayInTheWay(medkit.Get(), -1.5f);
    LayInTheWay(grenades.Get(), 0.5f);
    Run(Idle(), 30);
    const float maxHealth = mPlayer->GetMaxHealth();
    mPlayer->SetHealth(maxHealth * 0.5f);
    const int carried = mView->GetGrenadeCount();
    ASSERT_GT(carried, 0);

    const float atMedkit = WalkUntilTaken(medkit.Get(), 60);
    EXPECT_FALSE(medkit->IsVisible()) << "walked to " << atMedkit;
    EXPECT_GT(atMedkit, -2.3f);
    EXPECT_LT(atMedkit, -0.7f);
    EXPECT_FLOAT_EQ(mPlayer->GetHealth(), maxHealth * 0.75f) << "a quarter of the maximum";
    EXPECT_TRUE(grenades->IsVisible());

    const float atGrenades = WalkUntilTaken(grenades.Get(), 60);
    EXPECT_FALSE(grenades->IsVisible()) << "walked to " << atGrenades;
    EXPECT_GT(atGrenades, -0.3f);
    EXPECT_LT(atGrenades, 1.3f);
    EXPECT_EQ(mView->GetGrenadeCount(), carried + 2);
    // Collected once: dead, and the entity manager takes it out of the level.
    EXPECT_FALSE(grenades->IsAlive());
    Run(Idle(), 5);
    EXPECT_EQ(Find<PickupHandGrenades>("Grenades1"), nullptr);

    // The medkit comes back 20 s after it was taken; the grenades do not.
    WaitUntil(medkit->GetCollectionTime() + 19.5f);
    EXPECT_FALSE(medkit->IsVisible());
    WaitUntil(medkit->GetCollectionTime() + 20.0f);
    EXPECT_TRUE(medkit->IsVisible());
    EXPECT_FLOAT_EQ(medkit->GetAmount(), 25.0f);
    EXPECT_FALSE(grenades->IsVisible());
}

// A reload moves rounds from the spare ones into the clip; none are made.
TEST_F(PickupsWalkedOver, AReloadTakesItsRoundsFromTheSpareOnes)
{
    MakePlayer({"Rifle"}, false);
    ASSERT_FALSE(HasFatalFailure());
    Run(Idle(), 30);
    WeaponFunctionService* rifle = mPlayer->GetWeapon(0)->GetFireMode(0);
    ASSERT_NE(rifle, nullptr);
    (void)rifle->AddSpareAmmo(rifle->GetClipSize());
    const int32_t left = FireForHalfASecond(rifle);
    const int32_t spare = rifle->GetSpareAmmo();
    ASSERT_GE(spare, rifle->GetClipSize());
    EXPECT_TRUE(Reload(rifle));
    EXPECT_EQ(rifle->GetClipCount(), rifle->GetClipSize());
    EXPECT_EQ(rifle->GetSpareAmmo(), spare - (rifle->GetClipSize() - left));
}

// Where the player stands on the rifle lying in the room (back at once after it was taken: its respawn time is 0),
// the rifle gives the carried one rounds from its own as soon as there is room: the spare count comes back up while
// the rounds of both together stay the same.
TEST_F(PickupsWalkedOver, TheRifleUnderfootTopsUpTheSpareRoundsAReloadTook)
{
    MakePlayer({"Pistol"}, true);
    ASSERT_FALSE(HasFatalFailure());
    Run(Idle(), 30);
    // Walked onto, the rifle is taken without a button: the player has a free slot.
    Run(Forward(), 12);
    Run(Idle(), 10);
    ASSERT_EQ(mPlayer->GetWeaponCount(), 3) << "the rifle taken";
    auto* lying = Find<WeaponPickupInstance>("RoomRifle");
    ASSERT_NE(lying, nullptr);
    Run(Press({PadKeys::kCircle}), 2);
    Run(Idle(), 30);
    ASSERT_EQ(mPlayer->GetCurrentWeaponIndex(), 2);
    WeaponFunctionService* rifle = mPlayer->GetWeapon(2)->GetFireMode(0);
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(lying->GetResource(), nullptr) << "back at once";
    ASSERT_FALSE(lying->GetAmmo().IsEmpty());
    EXPECT_EQ(rifle->GetSpareAmmo(), rifle->GetSpareCapacity()) << "topped up from the rifle lying there";

    const int32_t left = FireForHalfASecond(rifle);
    const int32_t spare = rifle->GetSpareAmmo();
    const int32_t offered = lying->GetAmmo()[0];
    ASSERT_GE(offered, rifle->GetClipSize() - left);
    EXPECT_TRUE(Reload(rifle));
    EXPECT_EQ(rifle->GetClipCount(), rifle->GetClipSize());
    EXPECT_EQ(rifle->GetSpareAmmo(), spare);
    EXPECT_EQ(lying->GetAmmo()[0], offered - (rifle->GetClipSize() - left));
}

} // namespace
