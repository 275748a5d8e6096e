/*
 * Fires artillery shells the way a level script would, through the application's FireProjectile
 * and FireProjectileAtPlayer, and then searches the world database for the shells they left. The
 * fixture puts ground into the collision world, names one shell resource and spawns the player who
 * serves as owner and, in one test, as target. Shells are read straight after the call with no
 * game update between, so the expected values are the launch state. The bad-input test matches
 * each call with the report it must leave.
 */
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/PlayersTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/projectiles/TargetedProjectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// A started level whose collision world has ground at z = 0, a loaded artillery shell resource "Shell" and a
// player standing at the spawn point "South" (20, 0, 0).
class ScriptShellsTest : public PlayersTestSupport::PlayersTest
{
protected:
    void SetUp() override
    {
        StartGame();
        ObjectDatabase* world = mApplication->GetWorldDatabase();
        AddToDatabaseInitCallback callback(world);
        mResource = RttiCast<TargetedProjectileResource>(
            ClassRegistry::CreateObject(&TargetedProjectileResource::StaticClassDescriptor, callback));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // mResource and mPlayer without a null check.
        ASSERT_NE(mResource, nullptr);
        (void)mResource->SetName(String("Shell"));

        mGroundShape.Reset(new CollisionResourceBox());
        mGroundShape->SetLocalBounds(Box(Vector3(-100.0f, -100.0f, -1.0f), Vector3(100.0f, 100.0f, 0.0f)));
        mGround.Reset(new CollisionInstance());
        mGround->SetResource(mGroundShape.Get(), kAttributeReasonDefault);
        mGround->SetChanged();
        ASSERT_NE(CollisionWorld::GetCurrent(), nullptr);
        CollisionWorld::GetCurrent()->Add(mGround.Get());

        mGame->SetNrOfPlayers(1);
        mGame->SetPlayerCreationFunction(0, String("MakePlayer"));
        mGame->CreatePlayer(0, String("South"), false);
        mPlayer = RttiCast<Actor>(mGame->GetPlayerActor(0));
        ASSERT_NE(mPlayer, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped halfway, when there may be no collision
        // world. The ground leaves the world here, while mGround still holds the instance: members
        // are released later, when the fixture is destroyed.
        if (CollisionWorld* collision = CollisionWorld::GetCurrent())
        {
            collision->Remove(mGround.Get());
        }
    }

    std::vector<TargetedProjectileInstance*> Shells() const
    {
        Array<CoreObject*> found;
        mApplication->GetWorldDatabase()->FindAllObjectsOfClass(&TargetedProjectileInstance::StaticClassDescriptor,
                                                                found);
        std::vector<TargetedProjectileInstance*> shells;
        for (CoreObject* object : found)
        {
            shells.push_back(RttiCast<TargetedProjectileInstance>(object));
        }
        return shells;
    }

    TargetedProjectileResource* mResource = nullptr;
    // Members are destroyed in reverse order, so the shape, declared first, is still held while
    // the instance using it goes.
    Counted<CollisionResourceBox> mGroundShape;
    Counted<CollisionInstance> mGround;
    Actor* mPlayer = nullptr;
};

TEST_F(ScriptShellsTest, FireProjectileDropsAnOwnedShellOnTheSpawnPoint)
{
    mApplication->FireProjectile(String("Shell"), mPlayer, String("North"), 30.0f, 0.0f, 3.0f, 0.0f);
    const std::vector<TargetedProjectileInstance*> shells = Shells();
    ASSERT_EQ(shells.size(), 1u);
    TargetedProjectileInstance* shell = shells[0];
    EXPECT_EQ(shell->GetResource(), mResource);
    EXPECT_EQ(shell->GetOwner(), mPlayer);
    EXPECT_EQ(shell->GetTargetPoint(), Vector3(0.0f, 0.0f, 0.0f));
    // The start is the target minus the offset: 0 - 30 = -30. Covering 30 units in 3 s takes a
    // speed of 10, and the upward 15 is 10 * 3 / 2, which brings the shell back to its starting
    // height after 3 s under a pull of 10.
    EXPECT_EQ(shell->GetPosition(), Vector3(-30.0f, 0.0f, 0.0f));
    EXPECT_EQ(*shell->GetVelocity(), Vector3(10.0f, 0.0f, 15.0f));
    // Initialised: the fuse runs to 0.1 s past the planned impact.
    EXPECT_NEAR(shell->GetFuseTimer(), 3.1f, 1e-6f);
    EXPECT_GT(shell->GetHealth(), 0.0f);
}

TEST_F(ScriptShellsTest, FireProjectileAtPlayerDropsTheShellOnThePlayersActor)
{
    mApplication->FireProjectileAtPlayer(String("Shell"), mPlayer, 0.0f, -20.0f, 2.0f, 0.0f);
    const std::vector<TargetedProjectileInstance*> shells = Shells();
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(shells[0]->GetTargetPoint(), Vector3(20.0f, 0.0f, 0.0f));
    EXPECT_EQ(shells[0]->GetPosition(), Vector3(20.0f, 20.0f, 0.0f));
    // The offset of -20 over 2 s gives -10 in y, and 10 * 2 / 2 gives the upward 10.
    EXPECT_EQ(*shells[0]->GetVelocity(), Vector3(0.0f, -10.0f, 10.0f));
}

TEST_F(ScriptShellsTest, WhatTheScriptGetsWrongIsReportedAndLaunchesNothing)
{
    struct Case
    {
        const char* mResource;
        const char* mSpawnPoint;
        float mTime;
        const char* mReport;
        // A shell is made but spent at once.
        bool mSpent;
    };
    const Case cases[] = {
        {"", "North", 3.0f, "NO PROJECTILE-RESOURCE NAME GIVEN", false},
        {"Mortar", "North", 3.0f, "\"Mortar\" is not loaded", false},
        {"Shell", "", 3.0f, "NO SPAWNPOINT-NAME GIVEN", false},
        {"Shell", "West", 3.0f, "SpawnPoint 'West' NOT FOUND", false},
        {"Shell", "North", 0.0f, "FireProjectile : FLIGHT TIME 0 IS NOT ABOVE 0", true},
        {"Shell", "North", -2.0f, "FireProjectile : FLIGHT TIME -2 IS NOT ABOVE 0", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mReport);
        // Shells of earlier cases may still be in the world, so each case compares with the count
        // just before its own call.
        const size_t before = Shells().size();
        SystemReportCapture::Clear();
        mApplication->FireProjectile(String(c.mResource), mPlayer, String(c.mSpawnPoint), 30.0f, 0.0f, c.mTime, 0.0f);
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport));
        const std::vector<TargetedProjectileInstance*> shells = Shells();
        if (c.mSpent)
        {
            ASSERT_EQ(shells.size(), before + 1);
            // Taking the last entry as the new shell relies on the search listing objects in the
            // order they were added.
            TargetedProjectileInstance* shell = shells.back();
            EXPECT_EQ(shell->GetHealth(), 0.0f);
            EXPECT_TRUE(shell->IsRemovable());
            // Dividing the offset of 30 by a flight time of 0 would give an infinite speed, so the
            // launch must not do it.
            EXPECT_TRUE(std::isfinite(shell->GetVelocity()->x));
        }
        else
        {
            EXPECT_EQ(shells.size(), before);
        }
    }
    SystemReportCapture::Clear();
    mApplication->FireProjectileAtPlayer(String("Shell"), mPlayer, 30.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SystemReportCapture::Contains("FireProjectileAtPlayer : FLIGHT TIME 0 IS NOT ABOVE 0"));
}

} // namespace
