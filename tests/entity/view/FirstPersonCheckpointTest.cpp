#include "entity/view/FirstPerson.h"

#include "core/object/CheckpointStream.h"
#include "entity/control/ControlState.h"
#include "tests/entity/view/ViewHandsSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

class FirstPersonCheckpoint : public ViewHandsWorld
{
public:
    FirstPersonCheckpoint() { MakePlayer(false, false); }

    void SetRecordedValues()
    {
        mView->SetStamina(37.5f);
        mView->SetSprintBlend(0.4f);
        mView->SetViewFlags(0x15u);
        mView->SetStancePair(FirstPerson::kStanceCrouched, FirstPerson::kStanceCrouched);
        mView->SetGrenadesThrown(3);
        mView->SetFiredRounds(40, 2, 1);
    }
};

// The record's field order, byte by byte: stamina, sprint blend, view flags, the stance pair, the grenades thrown and
// the three given-up rounds counters, then the controller stack's own record. A player without a playable character
// writes no character record before them.
TEST_F(FirstPersonCheckpoint, TheRecordKeepsItsFieldsInTheirOrder)
{
    SetRecordedValues();
    CheckpointStream stream;
    mView->SaveState(stream);
    const uint8_t golden[] = {
        0x00, 0x00, 0x16, 0x42, // 37.5
        0xCD, 0xCC, 0xCC, 0x3E, // 0.4
        0x15, 0x00, 0x00, 0x00, // view flags
        0x02, 0x00, 0x00, 0x00, // stance
        0x02, 0x00, 0x00, 0x00, // target stance
        0x03, 0x00, 0x00, 0x00, // grenades thrown
        0x28, 0x00, 0x00, 0x00, // bullets
        0x02, 0x00, 0x00, 0x00, // grenades
        0x01, 0x00, 0x00, 0x00, // missiles
    };
    ASSERT_GT(stream.GetSize(), int(sizeof golden));
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBytes(), stream.GetBytes() + sizeof golden),
              std::vector<uint8_t>(std::begin(golden), std::end(golden)));
    CheckpointStream controllers;
    mView->GetControllers().Save(controllers);
    EXPECT_EQ(stream.GetSize() - int(sizeof golden), controllers.GetSize());
}

// Stamina, sprint blend, view flags, the stance pair and the counters come back through any number of cycles; what
// the record does not hold takes the reset values, and the stance timer rests at -1.
TEST_F(FirstPersonCheckpoint, AViewComesBackAsItWasSavedThroughRepeatedCycles)
{
    SetRecordedValues();
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        CheckpointStream stream;
        mView->SaveState(stream);
        mView->SetStamina(5.0f);
        mView->SetSprintBlend(1.0f);
        mView->SetViewFlags(0);
        mView->SetStancePair(FirstPerson::kStanceProne, FirstPerson::kStanceProne);
        mView->SetGrenadesThrown(0);
        mView->SetFiredRounds(0, 0, 0);
        mView->SetFlags(0xFFu);
        stream.StartReading();
        mView->LoadState(stream);
        EXPECT_FALSE(stream.HasReadFailed());
        EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
        EXPECT_EQ(mView->GetStamina(), 37.5f);
        EXPECT_EQ(mView->GetSprintBlend(), 0.4f);
        EXPECT_EQ(mView->GetViewFlags(), 0x15u);
        EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceCrouched);
        EXPECT_EQ(mView->GetTargetStance(), FirstPerson::kStanceCrouched);
        EXPECT_EQ(mView->GetStanceTimer(), -1.0f);
        EXPECT_EQ(mView->GetGrenadesThrown(), 3);
        EXPECT_EQ(mView->GetFiredBullets(), 40);
        EXPECT_EQ(mView->GetFiredGrenades(), 2);
        EXPECT_EQ(mView->GetFiredMissiles(), 1);
        EXPECT_EQ(mView->GetFlags(), 0u);
    }
}

// A record taken half-way through a stance change holds the change's target but not its timer: the restored view
// stands in the stance the change was going to, so that the next change can start.
TEST_F(FirstPersonCheckpoint, ALoadDuringAStanceChangeCompletesTheChange)
{
    mView->SetStance(FirstPerson::kStanceStanding);
    ASSERT_TRUE(mView->RequestStance(FirstPerson::kStanceProne));
    mView->UpdateStanceChange(true, 0.5f);
    ASSERT_NE(mView->GetStance(), mView->GetTargetStance());
    CheckpointStream stream;
    mView->SaveState(stream);
    stream.StartReading();
    mView->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceProne);
    EXPECT_EQ(mView->GetTargetStance(), FirstPerson::kStanceProne);
    EXPECT_TRUE(mView->RequestStance(FirstPerson::kStanceCrouched));
}

// After a load the view wants the weapon after the grenade, or the first one without hand grenades, in a reset
// control state.
TEST_F(FirstPersonCheckpoint, AfterALoadTheViewWantsTheFirstWeaponThatIsNoGrenade)
{
    for (bool grenades : {false, true})
    {
        SCOPED_TRACE(grenades);
        MakePlayer(false, false);
        ASSERT_NE(GiveWeapon("Rifle", 4), nullptr);
        if (grenades)
        {
            (void)GiveWeapon("Grenade", 13);
        }
        mView->SelectWeapon(0);
        CheckpointStream stream;
        mView->SaveState(stream);
        mView->GetControlState().mPrimaryFire.Write(true);
        stream.StartReading();
        mView->LoadState(stream);
        ASSERT_FALSE(stream.HasReadFailed());
        EXPECT_EQ(mView->GetControlState().mWeaponIndex, grenades ? 1 : 0);
        EXPECT_FALSE(mView->GetControlState().mPrimaryFire.IsHeld());
    }
}

// A record cut short or holding a stance that is none fails the stream with its report and applies nothing.
TEST_F(FirstPersonCheckpoint, ACutOrCorruptRecordFailsTheStreamAndAppliesNothing)
{
    SetRecordedValues();
    CheckpointStream saved;
    mView->SaveState(saved);
    std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
    struct Case
    {
        const char* mName;
        int mLength;
        int mStanceWord;   // -1 leaves the stance as saved
        int mFloatAt = -1; // the stamina is at 0 and the sprint blend at 4; -1 puts no value in
        float mFloat = 0.0f;
    };
    const Case cases[] = {{"cut in the fields", 10, -1},
                          {"cut in the controllers", 40, -1},
                          {"stance 3", -1, 3},
                          {"a stamina that is not a number", -1, -1, 0, std::nanf("")},
                          {"an infinite sprint blend", -1, -1, 4, INFINITY}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> spoilt = bytes;
        if (c.mStanceWord >= 0)
        {
            const int32_t stance = c.mStanceWord;
            std::memcpy(spoilt.data() + 12, &stance, 4);
        }
        if (c.mFloatAt >= 0)
        {
            std::memcpy(spoilt.data() + c.mFloatAt, &c.mFloat, 4);
        }
        const int length = c.mLength >= 0 ? c.mLength : int(spoilt.size());
        std::unique_ptr<CheckpointStream> stream = saved.CopyWithBytes(spoilt.data(), length);
        mView->SetStamina(5.0f);
        mView->SetGrenadesThrown(0);
        mView->LoadState(*stream);
        EXPECT_TRUE(stream->HasReadFailed());
        EXPECT_EQ(mView->GetStamina(), 5.0f);
        EXPECT_EQ(mView->GetGrenadesThrown(), 0);
    }
}

} // namespace
