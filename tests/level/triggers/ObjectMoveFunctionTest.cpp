#include "level/triggers/ObjectMoveFunction.h"

#include "tests/level/LevelObjectFixture.h"

#include <cmath>

namespace
{

class ObjectMoveFunctionTest : public LevelObjectFixture
{
protected:
    ObjectMoveFunction* MakeMove(Entity* entity, Trigger* input, float duration, bool smooth)
    {
        auto* move = Make<ObjectMoveFunction>("Gate");
        move->SetEntity(entity);
        move->mMoveTranslation = Vector3(4.0f, 0.0f, 0.0f);
        move->mDuration = duration;
        move->mSmoothSlide = smooth;
        if (input != nullptr)
        {
            move->mInputTriggers.Add(input);
        }
        Init(move);
        return move;
    }
};

TEST_F(ObjectMoveFunctionTest, SlidesEasedOrLinearFromWhereTheEntityStood)
{
    struct Case
    {
        const char* mName;
        bool mSmooth;
        float mDuration;
        float mSpan;
        float mFraction;
        int32_t mState;
    };
    const Case cases[] = {
        {"smooth quarter", true, 2.0f, 0.5f, 0.15625f, ObjectMoveFunction::kSlidingForward},
        {"linear quarter", false, 2.0f, 0.5f, 0.25f, ObjectMoveFunction::kSlidingForward},
        {"past the end", true, 2.0f, 3.0f, 1.0f, ObjectMoveFunction::kAtEnd},
        {"no duration", true, 0.0f, 0.0f, 1.0f, ObjectMoveFunction::kAtEnd},
        {"negative duration", false, -1.0f, 0.1f, 1.0f, ObjectMoveFunction::kAtEnd},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LevelBoxEntity* gate = MakeEntity(c.mName, 0x10000000u, Vector3(1.0f, 2.0f, 3.0f));
        ObjectMoveFunction* move = MakeMove(gate, nullptr, c.mDuration, c.mSmooth);
        EXPECT_EQ(move->GetUpdateDelay(), TriggeredFunction::kNeverDue);
        move->OnTriggered(nullptr, nullptr, Trigger::kLevelUp);
        EXPECT_EQ(move->GetUpdateDelay(), 0.0f);
        move->Update(c.mSpan);
        EXPECT_EQ(move->GetMoveState(), c.mState);
        const Vector3 position = gate->GetPosition();
        EXPECT_TRUE(std::isfinite(position.x));
        EXPECT_NEAR(position.x, 1.0f + 4.0f * c.mFraction, 1e-5f);
        EXPECT_EQ(position.y, 2.0f);
        mDatabase->RemoveObject(move);
    }
}

TEST_F(ObjectMoveFunctionTest, AnUpAndDownInputSlidesForwardWhileUpAndBackAfter)
{
    LevelBoxEntity* gate = MakeEntity("Gate", 0x10000000u, Vector3(0.0f, 0.0f, 0.0f));
    Trigger* input = MakeInput("Switch");
    ObjectMoveFunction* move = MakeMove(gate, input, 2.0f, false);
    input->Fire(nullptr, Trigger::kLevelUp);
    Run(2, 0.5f);
    EXPECT_NEAR(gate->GetPosition().x, 2.0f, 1e-5f);
    // Turned round mid-slide, from where it is.
    input->Fire(nullptr, Trigger::kLevelDown);
    EXPECT_EQ(move->GetMoveState(), ObjectMoveFunction::kSlidingBack);
    Run(1, 0.5f);
    EXPECT_NEAR(gate->GetPosition().x, 1.0f, 1e-5f);
    Run(4, 0.5f);
    EXPECT_EQ(move->GetMoveState(), ObjectMoveFunction::kAtStart);
    EXPECT_EQ(gate->GetPosition().x, 0.0f);
    // At the end, a notification starts back at once.
    input->Fire(nullptr, Trigger::kLevelUp);
    Run(1, 5.0f);
    ASSERT_EQ(move->GetMoveState(), ObjectMoveFunction::kAtEnd);
    input->Fire(nullptr, Trigger::kLevelUp);
    Run(1, 0.5f);
    EXPECT_NEAR(gate->GetPosition().x, 3.0f, 1e-5f);
}

TEST_F(ObjectMoveFunctionTest, WithoutAnEntityTheStatesStillRun)
{
    ObjectMoveFunction* move = MakeMove(nullptr, nullptr, 1.0f, true);
    move->OnTriggered(nullptr, nullptr, Trigger::kLevelUp);
    move->Update(2.0f);
    EXPECT_EQ(move->GetMoveState(), ObjectMoveFunction::kAtEnd);
    EXPECT_EQ(move->GetProgress(), 1.0f);
}

TEST_F(ObjectMoveFunctionTest, TheEightByteRecordPutsTheEntityWhereTheSlideLeftIt)
{
    LevelBoxEntity* gate = MakeEntity("Gate", 0x10000000u, Vector3(0.0f, 0.0f, 0.0f));
    ObjectMoveFunction* move = MakeMove(gate, nullptr, 2.0f, true);
    move->OnTriggered(nullptr, nullptr, Trigger::kLevelUp);
    move->Update(0.5f);
    CheckpointStream stream;
    move->SaveState(stream);
    // State 3, progress 0.25.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0x80, 0x3e}));
    move->Update(1.5f);
    (void)gate->Teleport(Vector3(9.0f, 9.0f, 9.0f), Quaternion::Identity, true);
    stream.StartReading();
    move->LoadState(stream);
    EXPECT_EQ(move->GetMoveState(), ObjectMoveFunction::kSlidingForward);
    EXPECT_NEAR(gate->GetPosition().x, 4.0f * 0.15625f, 1e-5f);
    EXPECT_EQ(gate->GetPosition().y, 0.0f);

    // A state outside the four or a progress that is not in [0, 1] is refused and changes nothing.
    const std::vector<std::vector<uint8_t>> bad = {
        {4, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0xc0, 0x7f}, {1, 0, 0, 0, 0, 0, 0, 0x40}, {1, 0, 0, 0}};
    for (const std::vector<uint8_t>& record : bad)
    {
        SCOPED_TRACE(record.size());
        CheckpointStream corrupt;
        corrupt.WriteBytes(record.data(), int(record.size()));
        corrupt.StartReading();
        move->LoadState(corrupt);
        EXPECT_TRUE(corrupt.HasReadFailed());
        EXPECT_EQ(move->GetMoveState(), ObjectMoveFunction::kSlidingForward);
        EXPECT_EQ(move->GetProgress(), 0.25f);
    }
}

} // namespace
