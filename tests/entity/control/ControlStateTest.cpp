/*
 * Checks ControlState and ButtonPair field by field with the help of two tables, one of button
 * pairs and one of other values. Spoilt moves the listed fields away from their reset values, and
 * ExpectReset checks that they are back; the two texts are handled by hand in both. The tests for
 * reset, clearing and copying loop over the same tables, so a field added to ControlState is
 * covered by them only once it has an entry.
 */
#include "entity/control/ControlState.h"

#include <gtest/gtest.h>

namespace
{
struct PairField
{
    const char* mName;
    // A pointer to member, so one loop can reach the same pair in whichever state it is given, as
    // state.*pair.mMember.
    ButtonPair ControlState::*mMember;
};

const PairField kPairs[] = {
    {"mMoving", &ControlState::mMoving},
    {"mPrimaryFire", &ControlState::mPrimaryFire},
    {"mSecondaryFire", &ControlState::mSecondaryFire},
    {"mReload", &ControlState::mReload},
    {"mSecondaryReload", &ControlState::mSecondaryReload},
    {"mSpecialItem", &ControlState::mSpecialItem},
    {"mGrenadeThrow", &ControlState::mGrenadeThrow},
    {"mAuxButton", &ControlState::mAuxButton},
    {"mSelectHeld", &ControlState::mSelectHeld},
    {"mZoomMode", &ControlState::mZoomMode},
    {"mSprint", &ControlState::mSprint},
    {"mUseButton", &ControlState::mUseButton},
    {"mAuxPairA", &ControlState::mAuxPairA},
    {"mAltTurnActive", &ControlState::mAltTurnActive},
    {"mAuxPairB", &ControlState::mAuxPairB},
    {"mAuxPairC", &ControlState::mAuxPairC},
    {"mAuxPairD", &ControlState::mAuxPairD},
    {"mAuxPairE", &ControlState::mAuxPairE},
};

// Every field but the button pairs and the texts, with its value after Reset.
struct ValueField
{
    const char* mName;
    // Reads the field as a float, so that values of different types fit one table. The small
    // numbers used here convert exactly.
    float (*mRead)(const ControlState& state);
    // Writes a value made from 7, which is none of the reset values in the table.
    void (*mSpoil)(ControlState& state);
    float mAfterReset;
};

// The lambdas capture nothing, so they convert to the plain function pointers of ValueField. The
// decltype casts 7 to the field's own type, which an enum would need.
#define DROVMARK_VALUE_FIELD(Member, AfterReset)                                                                       \
    ValueField                                                                                                         \
    {                                                                                                                  \
#Member, [](const ControlState& s) { return float(s.Member); }, [](ControlState & s)                           \
        { s.Member = decltype(s.Member)(7); }, AfterReset                                                              \
    }

// Three fields do not reset to zero: mWantedStance to 4, mPosture to 2 and mTargetSlot to -1.
// Filling a state with zeros is therefore no substitute for Reset.
const ValueField kValues[] = {
    DROVMARK_VALUE_FIELD(mWantedStance, 4.0f),  DROVMARK_VALUE_FIELD(mPosture, 2.0f),
    DROVMARK_VALUE_FIELD(mForward, 0.0f),       DROVMARK_VALUE_FIELD(mStrafe, 0.0f),
    DROVMARK_VALUE_FIELD(mMoveAux, 0.0f),       DROVMARK_VALUE_FIELD(mTurn, 0.0f),
    DROVMARK_VALUE_FIELD(mTurnToHeading, 0.0f), DROVMARK_VALUE_FIELD(mTargetHeading, 0.0f),
    DROVMARK_VALUE_FIELD(mWeaponIndex, 0.0f),   DROVMARK_VALUE_FIELD(mZoom, 0.0f),
    DROVMARK_VALUE_FIELD(mAnimValue, 0.0f),     DROVMARK_VALUE_FIELD(mAltTurn, 0.0f),
    DROVMARK_VALUE_FIELD(mTargetSlot, -1.0f),   DROVMARK_VALUE_FIELD(mAbsoluteAim, 0.0f),
    DROVMARK_VALUE_FIELD(mYawInput, 0.0f),      DROVMARK_VALUE_FIELD(mPitchInput, 0.0f),
};

#undef DROVMARK_VALUE_FIELD

// A state with every field away from its reset value.
ControlState Spoilt()
{
    ControlState state;
    for (const ValueField& field : kValues)
    {
        field.mSpoil(state);
    }
    for (const PairField& pair : kPairs)
    {
        (state.*pair.mMember).mDown = 1;
        (state.*pair.mMember).mWasDown = 1;
    }
    state.mSpeechName = "shout";
    state.mSubtitleText = "Get down!";
    return state;
}

// Each check runs under a trace with the field's name, since the failing line alone would not tell
// which table entry it was.
void ExpectReset(const ControlState& state)
{
    for (const ValueField& field : kValues)
    {
        SCOPED_TRACE(field.mName);
        EXPECT_EQ(field.mRead(state), field.mAfterReset);
    }
    for (const PairField& pair : kPairs)
    {
        SCOPED_TRACE(pair.mName);
        EXPECT_EQ((state.*pair.mMember).mDown, 0);
        EXPECT_EQ((state.*pair.mMember).mWasDown, 0);
    }
    EXPECT_EQ(state.mSpeechName.GetLength(), 0);
    EXPECT_EQ(state.mSubtitleText.GetLength(), 0);
}
} // namespace

TEST(ControlState, ANewStateAndAResetOneHoldTheResetValues)
{
    {
        SCOPED_TRACE("new");
        ExpectReset(ControlState());
    }
    {
        SCOPED_TRACE("reset");
        // Starts with every listed field spoilt, so a field that Reset forgets is found here even
        // if the constructor sets it.
        ControlState state = Spoilt();
        state.Reset();
        ExpectReset(state);
    }
}

TEST(ControlState, ClearButtonsClearsEveryPairAndNothingElse)
{
    ControlState state = Spoilt();
    state.ClearButtons();
    // Compared with a second spoilt state and not with 7, so the check also holds for a field
    // whose type turns 7 into something else, as bool would turn it into 1.
    const ControlState spoilt = Spoilt();
    for (const ValueField& field : kValues)
    {
        SCOPED_TRACE(field.mName);
        EXPECT_EQ(field.mRead(state), field.mRead(spoilt));
    }
    for (const PairField& pair : kPairs)
    {
        SCOPED_TRACE(pair.mName);
        EXPECT_EQ((state.*pair.mMember).mDown, 0);
        EXPECT_EQ((state.*pair.mMember).mWasDown, 0);
    }
    EXPECT_STREQ(state.mSpeechName.GetText(), "shout");
    EXPECT_STREQ(state.mSubtitleText.GetText(), "Get down!");
}

// Write has to be called once in each update, even if the button has not changed: it is the second
// write of true that ends the pressed edge and leaves the button merely held.
TEST(ControlState, APressedEdgeIsSeenInExactlyOneUpdate)
{
    struct Step
    {
        bool mDown;
        bool mPressed;
        bool mHeld;
        bool mReleased;
    };
    // The button is up, down for three updates, up for two and down again. Counted from 0, pressed
    // shows in updates 1 and 6 and released in update 4 alone.
    const Step steps[] = {
        {false, false, false, false}, {true, true, true, false},   {true, false, true, false},
        {true, false, true, false},   {false, false, false, true}, {false, false, false, false},
        {true, true, true, false},
    };
    ButtonPair pair;
    EXPECT_EQ(pair.mDown, 0);
    EXPECT_EQ(pair.mWasDown, 0);
    int update = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(update++);
        pair.Write(step.mDown);
        EXPECT_EQ(pair.IsPressed(), step.mPressed);
        EXPECT_EQ(pair.IsHeld(), step.mHeld);
        EXPECT_EQ(pair.IsReleased(), step.mReleased);
    }
}

TEST(ControlState, ACopySharesItsTextsAndCopiesEveryField)
{
    const ControlState source = Spoilt();
    // Read before the copies are made. The test looks at how far the count grows, so it does not
    // depend on how many holders the text already had.
    const int speechShares = source.mSpeechName.GetShareCount();
    const int subtitleShares = source.mSubtitleText.GetShareCount();
    ControlState copy(source);
    // Compares the addresses of the characters, not the characters, so it passes only if both
    // strings use the same buffer.
    EXPECT_EQ(copy.mSpeechName.GetText(), source.mSpeechName.GetText());
    EXPECT_EQ(copy.mSubtitleText.GetText(), source.mSubtitleText.GetText());
    EXPECT_EQ(source.mSpeechName.GetShareCount(), speechShares + 1);
    EXPECT_EQ(source.mSubtitleText.GetShareCount(), subtitleShares + 1);

    ControlState assigned;
    // Kept apart from the declaration, so that the assignment operator is used and not the copy
    // constructor.
    assigned = source;
    // One share more for the copy and one for the assigned state.
    EXPECT_EQ(source.mSpeechName.GetShareCount(), speechShares + 2);
    for (const ValueField& field : kValues)
    {
        SCOPED_TRACE(field.mName);
        EXPECT_EQ(field.mRead(copy), field.mRead(source));
        EXPECT_EQ(field.mRead(assigned), field.mRead(source));
    }
    for (const PairField& pair : kPairs)
    {
        SCOPED_TRACE(pair.mName);
        EXPECT_EQ((assigned.*pair.mMember).mDown, 1);
        EXPECT_EQ((assigned.*pair.mMember).mWasDown, 1);
    }
}
