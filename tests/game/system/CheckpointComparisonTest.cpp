#include "game/system/CheckpointComparison.h"

#include "entity/control/PadKeys.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/game/PlayerOnTestLevel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// The checkpoint level's checkpoint (with its humanoid), kept as a snapshot; the cases change its bytes.
class CheckpointComparisonTest : public LumpWorld
{
protected:
    CheckpointComparisonTest()
    {
        std::string error;
        EXPECT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
        mLevel = std::make_unique<CheckpointLevel>(true);
        ScriptInterface* application = mLevel->GetApplication();
        application->TakeCheckpoint(application->GetDeadObject());
        mSnapshot = CheckpointSnapshot::Take(*application->GetCheckpointStream());
    }
    ~CheckpointComparisonTest() override { mLevel.reset(); }

    const CheckpointSnapshot::Record& RecordOf(const CoreObject* object)
    {
        const CheckpointSnapshot::Record* record = mSnapshot.FindRecordOf(object);
        EXPECT_NE(record, nullptr);
        return record != nullptr ? *record : mSnapshot.mRecords[0];
    }
    static void SetFloat(CheckpointSnapshot& snapshot, int32_t at, float value)
    {
        std::memcpy(&snapshot.mBytes[at], &value, 4);
    }
    static float GetFloat(const CheckpointSnapshot& snapshot, int32_t at)
    {
        float value = 0.0f;
        std::memcpy(&value, &snapshot.mBytes[at], 4);
        return value;
    }

    std::unique_ptr<CheckpointLevel> mLevel;
    CheckpointSnapshot mSnapshot;
};

// The entity's part of a record starts after the identifier; its mover's record after the entity's 70 bytes.
constexpr int32_t kEntityPart = 4;
constexpr int32_t kMoverPart = 4 + 70;

TEST_F(CheckpointComparisonTest, ADifferenceIsNamedByItsObjectAndFieldAndAllowedOnlyWhereALoadResetsIt)
{
    // The second soldier moves on an ActorMover.
    const CheckpointSnapshot::Record& second = RecordOf(mLevel->mSoldiers[1]);
    const CheckpointSnapshot::Record& humanoid = RecordOf(mLevel->mHumanoid);
    const int32_t rotation = second.mStart + kEntityPart + 2;
    const int32_t verticalSpeed = second.mStart + kMoverPart + 60;
    struct Case
    {
        const char* mName;
        int32_t mAt;
        // A float written there, else the byte is flipped.
        bool mFloat;
        float mChange;
        bool mAllowed;
        const char* mText;
    };
    const Case cases[] = {
        {"flags", second.mStart + kEntityPart + 62, false, 0.0f, false,
         "the record of \"Soldier1\" (GameTestEntity, 0x8000000"},
        {"a rotation row a unit in the last place away", rotation, true, 2.5e-7f, false,
         "field \"rotation rows\" (bytes 6 to 41"},
        {"the velocity the teleport clears", second.mStart + kEntityPart + 50, true, 1.0f, true, "field \"velocity\""},
        {"the fall the teleport starts", verticalSpeed, true, -3.0f, true, "field \"mover's vertical speed\""},
        {"an ActorMover's slope", second.mStart + kMoverPart + 4, true, 0.5f, false, "field \"mover's maximum slope\""},
        // The humanoid's own part, after the actor's.
        {"the humanoid's drawn weapon", humanoid.mEnd - 1, false, 0.0f, false,
         "\"Trooper\" (GameTestHumanoid, 0x8000000"},
        {"the mission script's globals", mSnapshot.mBytes.GetCount() - 1, false, 0.0f, false,
         "the section \"mission script's globals\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        CheckpointSnapshot changed = mSnapshot;
        if (c.mFloat)
        {
            SetFloat(changed, c.mAt, GetFloat(mSnapshot, c.mAt) + c.mChange);
        }
        else
        {
            changed.mBytes[c.mAt] ^= 0x10;
        }
        Array<CheckpointDifference> differences;
        CompareCheckpoints(mSnapshot, changed, differences);
        ASSERT_EQ(differences.GetCount(), 1);
        EXPECT_EQ(differences[0].mAllowed, c.mAllowed) << differences[0].mText.GetText();
        EXPECT_NE(std::string(differences[0].mText.GetText()).find(c.mText), std::string::npos)
            << differences[0].mText.GetText();
        EXPECT_LE(differences[0].mStart, c.mAt);
        EXPECT_GT(differences[0].mEnd, c.mAt);
        EXPECT_FALSE(AreCheckpointsEqual(mSnapshot, changed));
    }
    EXPECT_TRUE(AreCheckpointsEqual(mSnapshot, mSnapshot));
}

// The same bytes name other strings when the tables differ: that is a difference too, and the checkpoints are not the
// same.
TEST_F(CheckpointComparisonTest, AStringTableThatDiffersIsReported)
{
    ASSERT_GT(mSnapshot.mStrings.GetCount(), 0);
    CheckpointSnapshot changed = mSnapshot;
    changed.mStrings[0] = String("Renamed");
    Array<CheckpointDifference> differences;
    CompareCheckpoints(mSnapshot, changed, differences);
    ASSERT_EQ(differences.GetCount(), 1);
    EXPECT_FALSE(differences[0].mAllowed);
    EXPECT_NE(std::string(differences[0].mText.GetText()).find("the string table's entry 0"), std::string::npos);
    EXPECT_FALSE(AreCheckpointsEqual(mSnapshot, changed));
}

// An actor's values are read from its record as the level had them when the checkpoint was taken, whatever the actor
// did since.
TEST_F(CheckpointComparisonTest, AnActorsValuesAreReadFromItsRecord)
{
    HumanoidActor* humanoid = mLevel->mHumanoid;
    const float health = humanoid->GetHealth();
    const CheckpointSnapshot::Record& record = RecordOf(humanoid);
    ASSERT_TRUE(record.mIsActor);
    ASSERT_TRUE(record.mHasActorValues) << record.mActorValuesError.GetText();
    EXPECT_EQ(record.mActorValues.mPosition, Vector3(0.0f, -5.0f, 0.0f));
    EXPECT_EQ(record.mActorValues.mHealth, health);
    EXPECT_EQ(record.mActorValues.mCurrentWeapon, humanoid->GetCurrentWeaponIndex());
    EXPECT_STREQ(record.mActorValues.mAmmunition.GetText(), "");
    // The soldiers are no actors.
    EXPECT_FALSE(RecordOf(mLevel->mSoldiers[0]).mIsActor);

    Counted<GameTestEntity> latecomer(mLevel->Play());
    ASSERT_NE(humanoid->GetHealth(), health);
    ScriptInterface* application = mLevel->GetApplication();
    application->TakeCheckpoint(application->GetDeadObject());
    const CheckpointSnapshot played = CheckpointSnapshot::Take(*application->GetCheckpointStream());
    const CheckpointSnapshot::Record* after = played.FindRecordOf(humanoid);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->mActorValues.mHealth, humanoid->GetHealth());
    EXPECT_EQ(after->mActorValues.mPosition, Vector3(1.0f, -5.0f, 0.0f));
    EXPECT_EQ(record.mActorValues.mHealth, health);
}

} // namespace

namespace
{

// The disc's test level with the soldier as the player, holding a pistol and a rifle: a checkpoint of his class.
class CheckpointComparisonOnTheTestLevel : public PlayerOnTestLevel
{
protected:
    CheckpointSnapshot TakeSnapshot()
    {
        mApplication->TakeCheckpoint(mApplication->GetDeadObject());
        return CheckpointSnapshot::Take(*mApplication->GetCheckpointStream());
    }
    // The player's weapons as the comparison writes them: each name, then its numbers, spare and clip per fire mode.
    std::string LiveAmmunition()
    {
        Array<String> names;
        Array<Array<int32_t>> ammunition;
        mPlayer->GetWeaponState(names, ammunition);
        std::string text;
        for (int i = 0; i < names.GetCount(); ++i)
        {
            text += (i == 0 ? "" : ", ") + std::string(names[i].GetText());
            for (int j = 0; j < ammunition[i].GetCount(); ++j)
            {
                text += (j % 2 == 0 ? " " : "/") + std::to_string(ammunition[i][j]);
            }
        }
        return text;
    }
};

} // namespace

// The values a round trip must give back are read from the player's record: his place, health, current weapon and
// every weapon's rounds as they were when the checkpoint was taken. Restored after he fired, they come back, and the
// checkpoint taken at once holds them again: the round trip of the headless driver, in the test.
TEST_F(CheckpointComparisonOnTheTestLevel, ThePlayersWeaponsAndRoundsAreReadFromHisRecordAndComeBack)
{
    MakePlayer({"Pistol", "Rifle"}, false);
    mApplication->AddCheckpointClass(mPlayer->GetClassDescriptor());
    Run(Idle(), 30);
    ASSERT_EQ(mPlayer->GetCurrentWeaponIndex(), 0);
    WeaponFunctionService* pistol = mPlayer->GetWeapon(0)->GetFireMode(0);
    ASSERT_NE(pistol, nullptr);
    pistol->SetClipCount(pistol->GetClipSize());
    const int32_t clip = pistol->GetClipCount();
    const std::string ammunition = LiveAmmunition();
    const Vector3 place = mPlayer->GetPosition();

    const CheckpointSnapshot a = TakeSnapshot();
    const CheckpointSnapshot::Record* inA = a.FindRecordOf(mPlayer);
    ASSERT_NE(inA, nullptr);
    ASSERT_TRUE(inA->mHasActorValues) << inA->mActorValuesError.GetText();
    EXPECT_EQ(inA->mActorValues.mPosition, place);
    EXPECT_EQ(inA->mActorValues.mHealth, mPlayer->GetHealth());
    EXPECT_EQ(inA->mActorValues.mCurrentWeapon, 0);
    EXPECT_STREQ(inA->mActorValues.mCurrentWeaponName.GetText(), "Pistol");
    EXPECT_EQ(inA->mActorValues.mAmmunition.GetText(), ammunition);
    EXPECT_NE(ammunition.find("Pistol"), std::string::npos);
    EXPECT_NE(ammunition.find("Rifle"), std::string::npos);

    // He fires and walks on; the restore gives the rounds back.
    Run(Press({PadKeys::kR1}), 20);
    Run(Forward(), 10);
    ASSERT_LT(pistol->GetClipCount(), clip) << "rounds left the pistol";
    ASSERT_NE(LiveAmmunition(), ammunition);
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_EQ(LiveAmmunition(), ammunition);
    const CheckpointSnapshot b = TakeSnapshot();
    const CheckpointSnapshot::Record* inB = b.FindRecordOf(mPlayer);
    ASSERT_NE(inB, nullptr);
    ASSERT_TRUE(inB->mHasActorValues) << inB->mActorValuesError.GetText();
    EXPECT_EQ(inB->mActorValues.mPosition, place);
    EXPECT_EQ(inB->mActorValues.mHealth, inA->mActorValues.mHealth);
    EXPECT_EQ(inB->mActorValues.mCurrentWeapon, 0);
    EXPECT_EQ(std::string(inB->mActorValues.mAmmunition.GetText()), ammunition);

    // A and B differ only where a load resets a field (his mover's copy of his turn, its fall); C is B again.
    Array<CheckpointDifference> differences;
    CompareCheckpoints(a, b, differences);
    for (const CheckpointDifference& difference : differences)
    {
        EXPECT_TRUE(difference.mAllowed) << difference.mText.GetText();
    }
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_TRUE(AreCheckpointsEqual(b, TakeSnapshot()));
}
