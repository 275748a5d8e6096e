#include "game/system/GameSystem.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "effects/game/GameEffect.h"
#include "entity/core/CheckpointMembers.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/humanoid/HumanoidActor.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/CheckpointComparison.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"
#include "weapons/triggers/Trigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// A checkpoint as a level script would make one: it keeps the actors it was given as members.
class MemberCheckpoint : public CoreObject, public CheckpointMembers
{
    DROVMARK_DECLARE_CLASS(MemberCheckpoint)

public:
    bool IsMember(Entity* entity) override
    {
        for (Entity* member : mMembers)
        {
            if (member == entity)
            {
                return (entity->GetFlags() & kEntityActor) != 0;
            }
        }
        return false;
    }
    bool HasSquad(CoreObject*) override { return false; }

    std::vector<Entity*> mMembers;
};

DROVMARK_DEFINE_CLASS(MemberCheckpoint, CoreObject)
{
    DROVMARK_BASE(CheckpointMembers);
}

// The checkpoint level, with a checkpoint that keeps the members a test gives it.
class GameSystemCheckpointTest : public LumpWorld
{
protected:
    GameSystemCheckpointTest()
    {
        std::string error;
        EXPECT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
        mLevel = std::make_unique<CheckpointLevel>();
        mApplication = mLevel->GetApplication();
        mSoldiers = mLevel->mSoldiers;
        mEffect = mLevel->mEffect.Get();
        mCheckpoint.Reset(new MemberCheckpoint());
    }
    ~GameSystemCheckpointTest() override
    {
        mCheckpoint = nullptr;
        mLatecomer = nullptr;
        mLevel.reset();
    }

    ObjectDatabase* World() { return mApplication->GetWorldDatabase(); }

    Bytes Take()
    {
        mApplication->TakeCheckpoint(mCheckpoint.Get());
        const CheckpointStream* stream = mApplication->GetCheckpointStream();
        return Bytes(stream->GetBytes(), stream->GetBytes() + stream->GetSize());
    }
    CheckpointSnapshot TakeSnapshot()
    {
        mApplication->TakeCheckpoint(mCheckpoint.Get());
        return CheckpointSnapshot::Take(*mApplication->GetCheckpointStream());
    }
    std::string Globals() { return mLevel->DescribeGlobals(); }
    // The latecomer is held here so that the test can ask whether it left the level.
    void Play() { mLatecomer.Reset(mLevel->Play()); }

    std::unique_ptr<CheckpointLevel> mLevel;
    ScriptInterface* mApplication = nullptr;
    std::vector<GameTestEntity*> mSoldiers;
    GameEffectInstance* mEffect = nullptr;
    Counted<MemberCheckpoint> mCheckpoint;
    Counted<GameTestEntity> mLatecomer;
};

// The differences of b from a outside the fields a load resets (or beyond their tolerance), as the comparison names
// them.
std::vector<std::string> UnexpectedDifferences(const CheckpointSnapshot& a, const CheckpointSnapshot& b)
{
    Array<CheckpointDifference> differences;
    CompareCheckpoints(a, b, differences);
    std::vector<std::string> found;
    for (const CheckpointDifference& difference : differences)
    {
        if (!difference.mAllowed)
        {
            found.push_back(difference.mText.GetText());
        }
    }
    return found;
}

// A checkpoint restored into the running level gives the level back as it was: the checkpoint taken at once after
// the restore holds the same bytes apart from the fields a load resets, and so does one taken after restoring that.
TEST_F(GameSystemCheckpointTest, ARestoredCheckpointIsTakenAgainAsItWas)
{
    const std::string globalsA = Globals();
    const CheckpointSnapshot a = TakeSnapshot();
    Play();
    ASSERT_NE(Globals(), globalsA);

    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_EQ(Globals(), globalsA);
    EXPECT_EQ(mSoldiers[0]->GetPosition(), Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(mSoldiers[2]->GetPosition(), Vector3(8.0f, -3.0f, 0.5f));
    EXPECT_NEAR(mSoldiers[2]->GetYaw(), 0.5f, 1e-6f);
    EXPECT_EQ(*mSoldiers[2]->GetVelocity(), Vector3());
    EXPECT_EQ(mSoldiers[1]->GetFlags(), kEntityActor | kEntityAI | kEntityUCF);
    EXPECT_EQ(mEffect->GetCurrentTime(), 0.5f);
    EXPECT_TRUE(mLevel->mTrigger->IsEnabled());
    EXPECT_EQ(mLevel->mTrigger->GetStateTime(), 0.25f);
    // The entity that joined after the checkpoint is gone with the restore.
    EXPECT_FALSE(World()->Contains(mLatecomer.Get()));

    const CheckpointSnapshot b = TakeSnapshot();
    EXPECT_EQ(UnexpectedDifferences(a, b), std::vector<std::string>());
    Play();
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_EQ(UnexpectedDifferences(b, TakeSnapshot()), std::vector<std::string>());
}

// A global one level script hands the other after the checkpoint (as the sample mission hands the game-mode script its
// "gLevelDone" at the exit) held nil there when the checkpoint was taken: the restore takes it back to nil, and the
// checkpoint taken again holds A's globals.
TEST_F(GameSystemCheckpointTest, ARestoreClearsAGlobalHandedToAScriptAfterTheCheckpoint)
{
    const std::string globalsA = Globals();
    const CheckpointSnapshot a = TakeSnapshot();
    CoreScript* gameMode = mApplication->GetGameModeScript();
    CoreScript* mission = mApplication->GetMissionScript();
    ASSERT_TRUE(mission->CopyGlobal(gameMode, String("gKills")));

    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_EQ(Globals(), globalsA);
    EXPECT_EQ(UnexpectedDifferences(a, TakeSnapshot()), std::vector<std::string>());
}

// A humanoid's record (its stance after the actor's: health, aim, push priority and its controllers) comes back with
// the rest.
using GameSystemCheckpointHumanoid = LumpWorld;

TEST_F(GameSystemCheckpointHumanoid, AHumanoidsStanceAndPlaceComeBack)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level(true);
    ScriptInterface* application = level.GetApplication();
    const float health = level.mHumanoid->GetHealth();
    const int32_t push = level.mHumanoid->GetPushPriority();
    ActorControllerImp* controller = level.mHumanoid->GetControllers().GetTop();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetKind(), ActorControllerImp::kKindAI);
    application->TakeCheckpoint(application->GetDeadObject());
    Counted<GameTestEntity> latecomer(level.Play());
    ASSERT_EQ(level.mHumanoid->GetStance(), HumanoidActor::kStanceStand);
    ASSERT_NE(level.mHumanoid->GetHealth(), health);
    ASSERT_TRUE(application->RestoreCheckpoint());
    EXPECT_EQ(level.mHumanoid->GetStance(), HumanoidActor::kStanceCrouch);
    EXPECT_EQ(level.mHumanoid->GetPosition(), Vector3(0.0f, -5.0f, 0.0f));
    EXPECT_EQ(level.mHumanoid->GetHealth(), health);
    EXPECT_EQ(level.mHumanoid->GetAimHeading(), 0.0f);
    EXPECT_EQ(level.mHumanoid->GetAimPitch(), 0.0f);
    EXPECT_EQ(level.mHumanoid->GetPushPriority(), push);
    ASSERT_EQ(level.mHumanoid->GetControllers().GetCount(), 1);
    EXPECT_EQ(level.mHumanoid->GetControllers().GetTop(), controller);
    EXPECT_FALSE(application->GetWorldDatabase()->Contains(latecomer.Get()));
}

// An armed charge's fuse comes back as it was at the checkpoint, still armed and not gone off.
TEST_F(GameSystemCheckpointHumanoid, AnArmedChargesFuseComesBack)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level(false, true);
    ScriptInterface* application = level.GetApplication();
    ASSERT_EQ(level.mExplosive->GetFuseRemaining(), 9.0f);
    application->TakeCheckpoint(application->GetDeadObject());
    Counted<GameTestEntity> latecomer(level.Play());
    ASSERT_EQ(level.mExplosive->GetFuseRemaining(), 8.5f);
    level.mExplosive->mMaterialType = 2;
    ASSERT_TRUE(application->RestoreCheckpoint());
    EXPECT_EQ(level.mExplosive->GetFuseRemaining(), 9.0f);
    EXPECT_EQ(level.mExplosive->mMaterialType, 5);
    EXPECT_TRUE(level.mExplosive->IsActive());
    EXPECT_FALSE(level.mExplosive->mExploded);
}

// The sections in the order they are written, for a level of one entity of a checkpointed class without a mover and
// nothing else: pending spawns, toggle objects, timers, the game's status and end option, the entities, triggers, the
// game effects (none), player views, AI objects, then the two scripts' globals.
TEST_F(GameSystemCheckpointTest, TheSectionsComeInTheirOrder)
{
    for (GameTestEntity* soldier : mSoldiers)
    {
        World()->RemoveObject(soldier);
    }
    World()->RemoveObject(mEffect);
    for (const char* name : {"Gate", "Signal", "Bridge"})
    {
        World()->RemoveObject(World()->FindObject(&CoreObject::StaticClassDescriptor, String(name), String(), true));
    }
    Counted<GameTestEntity> entity(new GameTestEntity());
    entity->SetFlags(kEntityObject);
    World()->AddObject(entity.Get());
    mApplication->GetGamePlayInfo()->SetGameStatus(7);

    const Bytes bytes = Take();
    Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x01, 0, 0, 0x80};
    // The entity's record: alive, visible, its transform, velocity, flags, the empty mover name (string 0).
    const CheckpointStream* stream = mApplication->GetCheckpointStream();
    ASSERT_GE(bytes.size(), expected.size() + 2 + 48 + 12 + 4 + 4 + 16);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(expected.size())), expected);
    size_t at = expected.size() + 2 + 48 + 12;
    uint32_t flags = 0;
    std::memcpy(&flags, &bytes[at], 4);
    EXPECT_EQ(flags, kEntityObject);
    ASSERT_GE(stream->GetStrings().GetCount(), 1);
    EXPECT_EQ(stream->GetStrings()[0].GetLength(), 0);
    at += 8;
    // Triggers, player views, AI objects: none; then the globals.
    EXPECT_EQ(Bytes(bytes.begin() + long(at), bytes.begin() + long(at) + 12), Bytes(12, 0));
    EXPECT_TRUE(mApplication->RestoreCheckpoint());
}

// The first record that cannot be read stops the restore: what came before it is back, what follows it (the other
// entities, the game effect, the globals) and the removals are not.
TEST_F(GameSystemCheckpointTest, ARestoreStopsAtTheFirstSpoiltRecord)
{
    const std::string globalsA = Globals();
    const Bytes a = Take();
    const Bytes original = a;
    Play();
    const std::string played = Globals();

    // The second entity's record starts after the three counts (12 bytes), status and option (8), the entity count (4)
    // and the first record (id 4, 2 + 48 + 12 + 4 bytes, the mover name 4): its mover name is a string index.
    const size_t second = 12 + 8 + 4 + (4 + 2 + 48 + 12 + 4 + 4);
    const size_t moverName = second + 4 + 2 + 48 + 12 + 4;
    Bytes spoilt = a;
    spoilt[moverName] = 0x77;
    std::unique_ptr<CheckpointStream> copy =
        mApplication->GetCheckpointStream()->CopyWithBytes(spoilt.data(), int(spoilt.size()));
    const Vector3 secondWas = mSoldiers[1]->GetPosition();
    EXPECT_FALSE(mApplication->RestoreCheckpoint(*copy));
    EXPECT_TRUE(copy->HasReadFailed());
    EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game, String does not exist!"));

    EXPECT_EQ(mSoldiers[0]->GetPosition(), Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(mSoldiers[1]->GetPosition(), secondWas);
    EXPECT_NE(mSoldiers[2]->GetPosition(), Vector3(8.0f, -3.0f, 0.5f));
    EXPECT_EQ(mEffect->GetCurrentTime(), 0.75f);
    EXPECT_EQ(Globals(), played);
    EXPECT_TRUE(World()->Contains(mLatecomer.Get()));

    // Counts that no bytes could hold, and bytes after the last section, are refused too.
    struct Case
    {
        const char* mName;
        size_t mAt;
        uint8_t mValue;
        bool mAppend;
    };
    const Case cases[] = {
        {"a pending-spawn count past the bytes", 3, 0x40, false},
        {"a toggle object where there are none", 4, 1, false},
        {"an entity id without the state bit", 27, 0, false},
        {"an entity count past the bytes", 22, 0x10, false},
        {"a byte after the globals", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Bytes changed = original;
        if (c.mAppend)
        {
            changed.push_back(0);
        }
        else
        {
            changed[c.mAt] = c.mValue;
        }
        std::unique_ptr<CheckpointStream> bad =
            mApplication->GetCheckpointStream()->CopyWithBytes(changed.data(), int(changed.size()));
        EXPECT_FALSE(mApplication->RestoreCheckpoint(*bad));
        EXPECT_TRUE(bad->HasReadFailed());
        EXPECT_TRUE(World()->Contains(mLatecomer.Get()));
    }
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_EQ(Globals(), globalsA);
}

// The triggers' section: a record whose state is out of range is refused as corrupt and is not acted on; a count
// that is not the level's number of triggered functions is refused too.
TEST_F(GameSystemCheckpointTest, ASpoiltTriggerRecordIsRefused)
{
    const Bytes a = Take();
    CheckpointStream alone;
    mLevel->mTrigger->SaveState(alone);
    const Bytes record(alone.GetBytes(), alone.GetBytes() + alone.GetSize());
    ASSERT_EQ(record.size(), size_t(Trigger::kStateRecordSize));
    const auto found = std::search(a.begin(), a.end(), record.begin(), record.end());
    ASSERT_NE(found, a.end());
    const size_t at = size_t(found - a.begin());
    Play();
    struct Case
    {
        const char* mName;
        size_t mAt;
        uint8_t mValue;
    };
    // The section is the count (3), then per function its identifier and record: the trigger's first.
    const Case cases[] = {
        {"state 9", at + 1, 9},
        {"level 7", at + 25, 7},
        {"a count of 4", at - 8, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Bytes changed = a;
        changed[c.mAt] = c.mValue;
        std::unique_ptr<CheckpointStream> bad =
            mApplication->GetCheckpointStream()->CopyWithBytes(changed.data(), int(changed.size()));
        EXPECT_FALSE(mApplication->RestoreCheckpoint(*bad));
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        EXPECT_FALSE(mLevel->mTrigger->IsEnabled());
        EXPECT_EQ(mLevel->mTrigger->GetStateTime(), 0.75f);
    }
}

// The level's first checkpoint is the one taken when it started; every later one removes the entities the checkpoint
// does not keep that report themselves removable, or that are AI hostile to the UCF.
TEST_F(GameSystemCheckpointTest, ALaterCheckpointPrunesWhatItDoesNotKeep)
{
    struct Case
    {
        const char* mName;
        uint32_t mFlags;
        bool mAlive;
        bool mMember;
        bool mStays;
    };
    const Case cases[] = {
        {"a living UCF soldier", kEntityActor | kEntityAI | kEntityUCF, true, false, true},
        {"a dead soldier", kEntityActor | kEntityAI | kEntityUCF, false, false, false},
        {"a living Draskari soldier", kEntityActor | kEntityAI | kEntityDraskari, true, false, false},
        {"a living Draskari player", kEntityActor | kEntityPlayer | kEntityDraskari, true, false, true},
        {"a living friend", kEntityActor | kEntityAI | kEntityFriend, true, false, true},
        {"a living enemy of all", kEntityActor | kEntityAI | kEntityEnemy, true, false, false},
        {"a kept Draskari soldier", kEntityActor | kEntityAI | kEntityDraskari, true, true, true},
        {"a dead object", kEntityObject, false, false, false},
    };
    std::vector<Counted<GameTestEntity>> entities;
    for (const Case& c : cases)
    {
        Counted<GameTestEntity> entity(new GameTestEntity());
        entity->SetFlags(c.mFlags);
        if (!c.mAlive)
        {
            entity->Kill();
        }
        World()->AddObject(entity.Get());
        if (c.mMember)
        {
            mCheckpoint->mMembers.push_back(entity.Get());
        }
        entities.push_back(entity);
    }
    ASSERT_NE(mApplication->GetLastCheckpoint(), nullptr);
    ASSERT_STREQ(mApplication->GetLastCheckpoint()->GetName().GetText(), "Start");
    Take();
    for (size_t i = 0; i < entities.size(); ++i)
    {
        EXPECT_EQ(World()->Contains(entities[i].Get()), cases[i].mStays) << cases[i].mName;
    }
}

} // namespace
