/*
 * Checks how a spawn point turns its transform into a heading, how an actor is placed on one, and
 * how the next free or a random point is chosen for a faction. Most tests fill the fixture's list
 * through Add and hand it to the choosers directly, while the last one goes through a started
 * level and its script functions. The search index in the fixture is carried from call to call, so
 * the order of calls inside a test decides the expected names, and tests set it anew where they
 * need a known start.
 */
#include "weapons/SpawnPoint.h"

#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "game/system/SpawnPointSelection.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr float kPi = 3.14159265f;

// Spawn points made by name (so with their attribute defaults) in the test's database.
class SpawnPointTest : public LumpWorld
{
protected:
    // The order of the Add calls is the order in which the choosers walk the list. The flags are
    // written over whatever the creation set, so a point from here says nothing about the class's
    // own default flags.
    SpawnPoint* Add(const char* name, float x, float y, uint32_t flags = SpawnPoint::kUcf | SpawnPoint::kDraskari)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* point = RttiCast<SpawnPoint>(ClassRegistry::CreateObject(&SpawnPoint::StaticClassDescriptor, callback));
        (void)point->SetName(String(name));
        point->SetTranslation(x, y, 0.0f);
        point->mMultiplayerFlags = flags;
        mPoints.Add(point);
        return point;
    }

    // A null result becomes "(none)", so a failed comparison prints a readable name instead of
    // reading through a null pointer.
    std::string NextFree(bool ucf, bool draskari, const Array<Vector3>& players)
    {
        SpawnPoint* point = ChooseNextFreeSpawnPoint(mPoints, ucf, draskari, mNext, players);
        return point != nullptr ? point->GetName().GetText() : "(none)";
    }

    Array<SpawnPoint*> mPoints;
    // Index at which the next search begins. The chooser updates it to one past the point it chose
    // and does not wrap it, so it may equal the number of points.
    int32_t mNext = 0;
};

TEST_F(SpawnPointTest, ServesBothFactionsByDefaultAndHeadsByItsThirdEulerAngle)
{
    SpawnPoint* point = Add("P", 0.0f, 0.0f);
    SendCreateCallback callback(nullptr);
    // This point is made without Add, which would overwrite the flags, so the check below sees the
    // default ones.
    Counted<SpawnPoint> fresh(RttiCast<SpawnPoint>(ClassRegistry::CreateObjectByName(String("SpawnPoint"), callback)));
    ASSERT_NE(fresh.Get(), nullptr);
    EXPECT_EQ(fresh->GetMultiplayerFlags(), SpawnPoint::kUcf | SpawnPoint::kDraskari);
    EXPECT_EQ(fresh->GetActors().GetCount(), 0);

    // Pairs of turn angle and expected heading. Headings run from 0 up to a full turn: -pi/2 comes
    // back as 3pi/2, and 2pi + 0.25 as 0.25.
    const std::pair<float, float> headings[] = {
        {0.5f, 0.5f}, {-kPi / 2.0f, 3.0f * kPi / 2.0f}, {2.0f * kPi + 0.25f, 0.25f}, {kPi, kPi}};
    for (const auto& [angle, heading] : headings)
    {
        SCOPED_TRACE(angle);
        Matrix4x4 transform = Matrix4x4::Identity;
        Quaternion turn;
        turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), angle);
        transform.FromQuaternion(turn);
        point->SetLocalTransform(transform);
        EXPECT_NEAR(point->GetHeading(), heading, 1e-5f);
    }
}

// An actor sent to a tilted, rolled spawn point stands upright at its place, facing its heading, and stands still.
TEST_F(SpawnPointTest, ATiltedPointSpawnsTheActorUpright)
{
    SpawnPoint* point = Add("Ridge", 4.0f, -2.0f);
    Quaternion tilt;
    // The axis lies in the horizontal plane, so the turn tips the point's up direction away from
    // the vertical.
    tilt.FromAxisAngle(Vector3(1.0f, 1.0f, 0.0f), 0.4f);
    Matrix4x4 transform = Matrix4x4::Identity;
    transform.FromQuaternion(tilt);
    transform.SetTranslation(Vector3(4.0f, -2.0f, 1.5f));
    point->SetLocalTransform(transform);
    // Read from the tilted point itself, so the actor is compared with the heading the point
    // reports and not with an angle worked out here.
    const float heading = point->GetHeading();

    Counted<Actor> actor(new Actor());
    // The teleport is given only a name, so the actor joins the database that holds the point
    // called "Ridge".
    mDatabase->AddObject(actor.Get());
    *actor->GetVelocity() = Vector3(3.0f, 0.0f, 0.0f);
    actor->TeleportToSpawnPoint(String("Ridge"));
    const Matrix4x4 placed = actor->GetLocalTransform();
    EXPECT_EQ(placed.GetTranslation(), Vector3(4.0f, -2.0f, 1.5f));
    // A rotation whose third row is (0, 0, 1) can only be a turn about the vertical axis, so these
    // three values together prove that no tilt or roll was taken over.
    EXPECT_NEAR(placed(2, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(placed(2, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(placed(2, 2), 1.0f, 1e-6f);
    // The same direction can be written as angles a full turn apart, so the yaw is wrapped before
    // it is compared.
    EXPECT_NEAR(WrapAngle(actor->GetYaw()), heading, 1e-5f);
    EXPECT_EQ(*actor->GetVelocity(), Vector3());
    mDatabase->RemoveObject(actor.Get());
}

TEST_F(SpawnPointTest, TheNextFreePointSkipsThoseAPlayerStandsNear)
{
    Add("First", 0.0f, 0.0f);
    Add("Second", 20.0f, 0.0f);
    Array<Vector3> onFirst;
    onFirst.Add(Vector3(0.5f, 0.0f, 0.0f));
    // The player stands 0.5 from First and 19.5 from Second. Repeating the call shows that First
    // stays skipped wherever the carried index makes the search begin.
    for (int call = 0; call < 4; ++call)
    {
        EXPECT_EQ(NextFree(true, true, onFirst), "Second") << call;
    }
    // 5.0 away is free: only nearer is too close.
    Array<Vector3> atFive;
    atFive.Add(Vector3(5.0f, 0.0f, 0.0f));
    // Starting over at index 0 makes First the first point tried. It is exactly 5.0 from the
    // player, so a limit that included 5.0 would give Second.
    mNext = 0;
    EXPECT_EQ(NextFree(true, true, atFive), "First");
    // Nobody anywhere: the points in turn.
    EXPECT_EQ(NextFree(true, true, Array<Vector3>()), "Second");
    // The index is now 2, past the last point, so the search begins again at First.
    EXPECT_EQ(NextFree(true, true, Array<Vector3>()), "First");
}

TEST_F(SpawnPointTest, WithEveryPointTakenTheFifthTriedIsChosen)
{
    Add("A", 0.0f, 0.0f);
    Add("B", 1.0f, 0.0f);
    Add("C", 2.0f, 0.0f);
    Array<Vector3> crowd;
    // The distances are 1 to B and about 1.41 to A and C, all below 5, so no point is free.
    crowd.Add(Vector3(1.0f, 1.0f, 0.0f));
    mNext = 1;
    // Tried: B, C, A, B, C.
    EXPECT_EQ(NextFree(true, true, crowd), "C");
    // C has index 2 and the index is left one past it. That equals the number of points, and the
    // wrap is left to the next call.
    EXPECT_EQ(mNext, 3);
    // An index past the end of a shorter candidate list starts it over.
    mNext = 7;
    // With three candidates, index 7 is not reduced modulo the count, which would give 1 and so B;
    // it falls back to 0.
    EXPECT_EQ(NextFree(true, true, Array<Vector3>()), "A");
}

TEST_F(SpawnPointTest, CandidatesByFaction)
{
    Add("Both", 0.0f, 0.0f);
    Add("Draskari", 10.0f, 0.0f, SpawnPoint::kDraskari);
    Add("Nobody", 20.0f, 0.0f, 0);
    struct Case
    {
        bool mUcf, mDraskari;
        std::vector<std::string> mOrder;
    };
    // One shared faction is enough when both are asked for, so the Draskari point follows Both in
    // the last row. When neither is asked for, a point must still serve some faction: the third
    // answer is Both again, never Nobody.
    const Case cases[] = {
        {true, false, {"Both", "Both"}},
        {false, true, {"Both", "Draskari", "Both"}},
        {false, false, {"Both", "Draskari", "Both"}},
        {true, true, {"Both", "Draskari"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mUcf) + std::to_string(c.mDraskari));
        // Each row's order is written for a search from the first point.
        mNext = 0;
        for (const std::string& name : c.mOrder)
        {
            EXPECT_EQ(NextFree(c.mUcf, c.mDraskari, Array<Vector3>()), name);
        }
    }
    // Without a candidate, the level's first point; without points, none.
    Array<SpawnPoint*> onlyNobody;
    onlyNobody.Add(mPoints[2]);
    onlyNobody.Add(mPoints[0]);
    // From here neither point in the list serves the UCF. The fallback must be the first of the
    // list passed in, which is mPoints[2], and not the first point made.
    mPoints[0]->mMultiplayerFlags = SpawnPoint::kDraskari;
    EXPECT_EQ(ChooseNextFreeSpawnPoint(onlyNobody, true, false, mNext, Array<Vector3>()), mPoints[2]);
    EXPECT_EQ(ChooseRandomSpawnPoint(onlyNobody, true, false), mPoints[2]);
    EXPECT_EQ(ChooseRandomSpawnPoint(Array<SpawnPoint*>(), true, true), nullptr);
    EXPECT_EQ(ChooseNextFreeSpawnPoint(Array<SpawnPoint*>(), true, true, mNext, Array<Vector3>()), nullptr);
}

// The draw is (state >> 8) mod the count, and it steps the generator once.
TEST_F(SpawnPointTest, TheRandomPointIsDrawnFromTheGeneratorsState)
{
    // All five points serve both factions, so the candidates are the whole list and the drawn
    // number is directly an index into mPoints.
    for (int i = 0; i < 5; ++i)
    {
        Add(("P" + std::to_string(i)).c_str(), float(10 * i), 0.0f);
    }
    for (uint32_t seed : {0u, 1234567u, 0xdeadbeefu})
    {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed);
        // For seed 1234567 the shifted value is 4822, and 4822 mod 5 is 2, so P2 is drawn.
        EXPECT_EQ(ChooseRandomSpawnPoint(mPoints, true, true), mPoints[int((seed >> 8) % 5u)]);
        // RandomStep answers the state it finds before stepping. One step by the draw therefore
        // leaves exactly the seed multiplied and added to once, in wrapping 32-bit arithmetic.
        EXPECT_EQ(RandomStep(), seed * 1664525u + 1013904223u);
    }
}

// The level start collects the world's spawn points; the script functions answer their names.
TEST_F(SpawnPointTest, TheLevelsSpawnPointsAnswerTheScriptFunctions)
{
    Counted<ScriptInterface> application(RttiCast<ScriptInterface>(CreateApplication()));
    SetApplication(application.Get());
    application->Start();
    EXPECT_TRUE(application->ReadUserSettings());
    GamePlayInfo* game = application->GetGamePlayInfo();
    (void)game->SetLevelFile(String("T"));
    (void)game->SetModeScript(String("T"));
    (void)game->SetMissionScript(String("T"));
    SetLump(kLumpCategoryGameMode, "T", ScriptLump(1, ""));
    SetLump(kLumpCategoryMission, "T", ScriptLump(1, ""));
    // Before the level starts no points have been collected, and the answer is an empty name.
    EXPECT_EQ(application->FindRandomSpawnPoint(true, true).GetLength(), 0);
    for (const char* name : {"North", "South"})
    {
        // These points go into the application's world database, which the level start searches,
        // and so cannot come from the fixture's Add. They must exist before StartLevel.
        AddToDatabaseInitCallback callback(application->GetWorldDatabase());
        auto* point = RttiCast<SpawnPoint>(ClassRegistry::CreateObject(&SpawnPoint::StaticClassDescriptor, callback));
        (void)point->SetName(String(name));
    }
    application->StartLevel();
    ASSERT_EQ(application->GetSpawnPoints().GetCount(), 2);
    // Asking for neither faction accepts points of any faction, so the two names come in turn.
    EXPECT_STREQ(application->FindNextFreeSpawnPoint(false, false).GetText(), "North");
    EXPECT_STREQ(application->FindNextFreeSpawnPoint(false, false).GetText(), "South");
    // 0x300 shifted right by 8 is 3, and 3 mod 2 points gives index 1, South.
    SetRandomSeed(0x300);
    EXPECT_STREQ(application->FindRandomSpawnPoint(true, false).GetText(), "South");
    // The global pointer is cleared while the local handle still holds the application.
    SetApplication(nullptr);
}

} // namespace
