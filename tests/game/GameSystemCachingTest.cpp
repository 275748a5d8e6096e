/*
 * Checks the importance given to a zone by its distance, then the caching of actors that spawn
 * points can create. The second test collects actors from a list of points directly, then lets the
 * application run its own caching pass frame by frame and reads the script's result text.
 */
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "game/ScriptInterface.h"
#include "tests/game/PlayersTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(ResourceCaching, ZoneImportanceFallsByEighthsOfTheFarDistance)
{
    struct Case
    {
        float mDistance;
        float mFar;
        uint32_t mImportance;
    };
    // Within the far distance the low bits fall from 7 to 0: 4 of 16 is two eighths, so 7 - 2
    // gives 0x8005. At or beyond it, or with a far distance of zero, the value is 0x4000.
    const Case cases[] = {
        {0.0f, 16.0f, 0x8007},  {4.0f, 16.0f, 0x8005},   {15.9f, 16.0f, 0x8000},
        {16.0f, 16.0f, 0x4000}, {100.0f, 16.0f, 0x4000}, {4.0f, 0.0f, 0x4000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mDistance) + " of " + std::to_string(c.mFar));
        EXPECT_EQ(GameSystem::ZoneCacheImportance(c.mDistance, c.mFar), c.mImportance);
    }
}

// A name two spawn points in the camera's sphere list calls its "Cache" function once; a point outside counts not.
using CachingTest = PlayersTestSupport::PlayersTest;

TEST_F(CachingTest, ASpawnableActorOfTwoPointsIsCachedOnceAtTheNearer)
{
    StartGame("gCount = 0\n"
              "function CacheGrunt() gCount = gCount + 1; gGameInterface:SetResultText('Grunt ' .. gCount) end\n"
              "function CacheFar() gGameInterface:SetResultText('Far') end\n");
    ASSERT_EQ(mApplication->GetSpawnPoints().GetCount(), 2);
    for (SpawnPoint* point : mApplication->GetSpawnPoints())
    {
        point->mActors.Add(String("Grunt"));
    }
    SpawnPoint* far = AddSpawnPoint("Far", 500.0f);
    far->mActors.Add(String("Far"));

    Array<GameSystem::SpawnableActor> actors;
    Array<SpawnPoint*> points = mApplication->GetSpawnPoints();
    points.Add(far);
    GameSystem::CollectSpawnableActors(points, Vector3(19.0f, 0.0f, 0.0f), 150.0f, actors);
    ASSERT_EQ(actors.GetCount(), 1);
    EXPECT_EQ(actors[0].mPosition, Vector3(20.0f, 0.0f, 0.0f));

    if (gGlobalContext.mStreamingManager == nullptr)
    {
        GTEST_SKIP() << "the level has no streaming manager";
    }
    mGame->SetNrOfPlayers(1);
    GameSystem::PlayerView* view = mApplication->GetPlayerView(0);
    ASSERT_NE(view, nullptr);
    view->mHasCamera = true;
    MsgUpdate message;
    bool passed = false;
    // A pass may take several calls, each returning false until it is done; the limit of 50 makes
    // a pass that never ends fail the test instead of hanging it.
    for (int frame = 0; frame < 50 && !passed; ++frame)
    {
        passed = mApplication->CacheResources(message);
    }
    ASSERT_TRUE(passed);
    // Both points name "Grunt", so a second call of its function would have left "Grunt 2" here.
    EXPECT_STREQ(mApplication->GetResultText().GetText(), "Grunt 1");
}

} // namespace
