// The player's pistol against the sample level's guards, on the disc's soldier: a shot at a guard finds the hit zone
// of the part of his body it meets, and the pistol's hits take his health as the damage rules say until he falls.

#include "tests/game/levels/SampleLevelFixture.h"

#include "entity/actor/Actor.h"
#include "weapons/damage/DamageRules.h"
#include "weapons/damage/ShotTrace.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

using SampleLevelShots = SampleLevelFixture;

// The mask the fire modes trace bullets with, and the pistol's damage ("Pistol Single").
constexpr uint32_t kBulletMask = 0x7F0F;
constexpr float kPistolDamage = 35.0f;

TEST_F(SampleLevelShots, AShotAtAGuardFindsTheZoneOfThePartOfHisBodyItMeets)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Run(Idle(), 5));
    // Across a guard who faces -y, seen from 4 m in front of him: x is the offset from his centre (his left is -x).
    struct Case
    {
        const char* mName;
        float mX;
        float mZ;
        int mZone;
    } cases[] = {
        {"the head", 0.0f, 1.75f, 4},        {"the helmet", 0.0f, 1.9f, 4},        {"the chest", 0.0f, 1.45f, 3},
        {"the belly", 0.0f, 1.1f, 3},        {"the left thigh", -0.1f, 0.7f, 7},   {"the right thigh", 0.1f, 0.7f, 8},
        {"over the helmet", 0.0f, 2.1f, -1}, {"between the legs", 0.0f, 0.5f, -1},
    };
    for (const char* name : {"Guard1", "Guard2", "Guard3"})
    {
        auto* guard = Find<ThirdPersonHumanoidActor>(name);
        ASSERT_NE(guard, nullptr);
        const Vector3 at = guard->GetPosition();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(name) + ", " + c.mName);
            ShotTrace trace;
            trace.Set(at + Vector3(c.mX, -4.0f, c.mZ), Vector3(0.0f, 1.0f, 0.0f), 10.0f);
            trace.Trace(mPlayer, kBulletMask, true);
            EXPECT_EQ(trace.mHitZone, c.mZone);
            if (c.mZone >= 0)
            {
                EXPECT_EQ(trace.mHitNode, guard);
                EXPECT_TRUE(trace.IsEntityHit());
            }
            else
            {
                EXPECT_NE(trace.mHitNode, guard);
            }
        }
    }
}

// The damage the rules give one pistol hit in the zone, at most the health left.
float HitDamage(Entity* attacker, Entity* victim, int zone, float health)
{
    return std::min(health, kPistolDamage * GetZoneDamageFactor(attacker, victim, zone));
}

class SampleLevelPistol : public SampleLevelFixture
{
protected:
    // One pull of the trigger and the frames the bullet takes to arrive; false when the level has ended.
    bool Fire() { return Run(ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f, {PadKeys::kR1}), 2) && Run(Idle(), 8); }

    // The player, 4 m in front of the first guard with his head in the sights, fires the pistol one shot at a time
    // until the guard falls or the shots run out. Every hit takes what one pistol hit in one of the guard's zones takes
    // by the damage rules; the number of hits is given back.
    void ShootTheFirstGuardDown(int mostShots, int& hits)
    {
        hits = 0;
        WeaponInstanceService* weapon = mPlayer->GetWeapon(mPlayer->GetCurrentWeaponIndex());
        ASSERT_NE(weapon, nullptr);
        ASSERT_EQ(weapon->GetResourceName(), String("Pistol"));
        WeaponFunctionService* pistol = weapon->GetFireMode(0);
        ASSERT_NE(pistol, nullptr);
        EXPECT_FLOAT_EQ(mGuard->GetHealth(), mGuard->GetMaxHealth());
        for (int shot = 0; shot < mostShots && mGuard->IsAlive(); ++shot)
        {
            SCOPED_TRACE(shot);
            const float before = mGuard->GetHealth();
            const int32_t clip = pistol->GetClipCount();
            ASSERT_TRUE(Fire());
            ASSERT_EQ(pistol->GetClipCount(), clip - 1) << "one shot";
            const float taken = before - mGuard->GetHealth();
            if (taken == 0.0f)
            {
                continue; // a miss, by the pistol's spread
            }
            ++hits;
            bool matched = false;
            for (int zone = 1; zone <= 8; ++zone)
            {
                matched = matched || std::fabs(taken - HitDamage(mPlayer, mGuard, zone, before)) < 1e-3f;
            }
            EXPECT_TRUE(matched) << "he lost " << taken << " of " << before;
        }
        EXPECT_FALSE(mGuard->IsAlive()) << "he falls within " << mostShots << " shots";
        EXPECT_LE(mGuard->GetHealth(), 0.0f);
        EXPECT_TRUE(mPlayer->IsAlive());
    }

    void StartFacingTheFirstGuard()
    {
        StartLevel();
        ASSERT_FALSE(HasFatalFailure());
        mGuard = Find<ThirdPersonHumanoidActor>("Guard1");
        ASSERT_NE(mGuard, nullptr);
        PutPlayerAt(-0.3f, 9.0f);
        ASSERT_TRUE(Run(Idle(), 25));
    }

    ThirdPersonHumanoidActor* mGuard = nullptr;
};

// The application's default modifier makes a player's hit on a Draskari count a thousand times.
TEST_F(SampleLevelPistol, AtTheDefaultModifiersThePlayersFirstHitFellsAGuard)
{
    StartFacingTheFirstGuard();
    ASSERT_FALSE(HasFatalFailure());
    int hits = 0;
    ShootTheFirstGuardDown(1, hits);
    EXPECT_EQ(hits, 1);
}

// With the player's modifier at 1 (as a level's script may set it) each hit takes the pistol's damage times the
// factor of the guard's zone, and it takes more than one to fell him.
TEST_F(SampleLevelPistol, EachHitTakesThePistolsDamageTimesTheZonesFactorUntilTheGuardFalls)
{
    StartFacingTheFirstGuard();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mApplication->SetAttributeText("Damage modifiers.Player to enemy", String("1")));
    int hits = 0;
    ShootTheFirstGuardDown(12, hits);
    EXPECT_GE(hits, 2);
}

} // namespace
