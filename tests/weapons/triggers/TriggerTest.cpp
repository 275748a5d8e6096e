/*
 * Drives triggers by hand through their states and checks when they fire, whom they reach and what
 * they save. A test sets the input, calls Update and reads the state and the shared log. Without
 * delays, a rising input leads from Idle to PreTrigger in one update and fires in the next; the
 * end of the activation leads through Resetting to Idle, or to Exhausted once the allowed count is
 * used up. Further tests cover the links between triggers, functions and entities, the flank names
 * and the checkpoint record.
 */
#include "weapons/triggers/Trigger.h"

#include "base/math/Random.h"
#include "core/object/CheckpointStream.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/MsgTriggerEvent.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/triggers/TriggerFixture.h"
#include "weapons/triggers/SendEventFunction.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Steps of 50, 60, about 30 and 25 updates a second, to show that the sequence of states does not
// hang on the length of a step.
const float kSteps[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

// An entity that counts the trigger events it receives.
class EventCounter : public BoxEntity
{
    DROVMARK_DECLARE_CLASS(EventCounter)

public:
    void OnTriggerEvent(MsgTriggerEvent& message)
    {
        // The flank is written as its number, so the event Open on an Up flank becomes "Open 1".
        mEvents.push_back(std::string(message.mEventName.GetText()) + " " + std::to_string(message.mFlank));
    }
    std::vector<std::string> mEvents;
};

} // namespace

DROVMARK_DEFINE_CLASS(EventCounter, BoxEntity)
{
    // Ties the message type to the method. Without this entry the entity would not count the
    // event.
    DROVMARK_MESSAGE_HANDLER(MsgTriggerEvent, OnTriggerEvent);
}

namespace
{

class TriggerTest : public TriggerFixture
{
protected:
    TriggerTest() { ClassRegistry::RegisterClass(&EventCounter::StaticClassDescriptor); }

    // For triggers that keep their default settings. A test that changes fields calls Make, sets
    // them and only then sends Init.
    InputTrigger* MakeTrigger(const char* name)
    {
        InputTrigger* trigger = Make<InputTrigger>(name);
        Init(trigger);
        return trigger;
    }
};

TEST_F(TriggerTest, DefaultsFireUpOneUpdateAfterPreTriggerAndResetWithoutFiring)
{
    for (float dt : kSteps)
    {
        SCOPED_TRACE(dt);
        // Triggers and functions of the earlier steps stay in the database, but they are no longer
        // updated, so clearing the log is enough to start afresh.
        mLog.clear();
        InputTrigger* trigger = MakeTrigger("T");
        MakeFunction("F", {trigger});
        trigger->Update(dt);
        EXPECT_EQ(trigger->GetState(), Trigger::kIdle);
        trigger->mInput = true;
        trigger->Update(dt);
        // The first update with an active input only enters PreTrigger, even with a delay of zero.
        // Firing takes an update of its own.
        EXPECT_EQ(trigger->GetState(), Trigger::kPreTrigger);
        EXPECT_TRUE(mLog.empty());
        trigger->Update(dt);
        EXPECT_EQ(trigger->GetState(), Trigger::kTriggered);
        EXPECT_EQ(mLog, (std::vector<std::string>{"F T 1"}));
        // A held input keeps the trigger in Triggered and does not fire again; the log size at the
        // end of the loop confirms it.
        trigger->Update(dt);
        EXPECT_EQ(trigger->GetState(), Trigger::kTriggered);
        trigger->mInput = false;
        trigger->Update(dt);
        EXPECT_EQ(trigger->GetState(), Trigger::kResetting);
        // The reset ends one update after the input fell. Nothing is logged for the fall, since
        // the default flank is Up.
        trigger->Update(dt);
        EXPECT_EQ(trigger->GetState(), Trigger::kIdle);
        EXPECT_EQ(trigger->GetActivationCount(), 1);
        EXPECT_EQ(mLog.size(), 1u);
    }
}

TEST_F(TriggerTest, UpAndDownWithDurationFiresDownAfterItAndUpAgainWhileActive)
{
    for (float dt : kSteps)
    {
        SCOPED_TRACE(dt);
        mLog.clear();
        InputTrigger* trigger = Make<InputTrigger>("T");
        trigger->mFlank = Trigger::kFlankUpAndDown;
        // Without toggle mode the drawn duration ends the activation, not the input, which stays
        // active through the whole test.
        trigger->mToggleMode = false;
        trigger->mTriggerDurationBase = 2.0f;
        Init(trigger);
        MakeFunction("F", {trigger});
        trigger->mInput = true;
        trigger->Update(dt); // PreTrigger
        trigger->Update(dt); // fires Up
        ASSERT_EQ(mLog, (std::vector<std::string>{"F T 1"}));
        float elapsed = 0.0f;
        int updates = 0;
        // The limit ends the loop if Down never comes. The smallest step, 1/60, needs about 120
        // updates for 2 seconds, far below 1000.
        while (mLog.size() == 1 && updates < 1000)
        {
            trigger->Update(dt);
            elapsed += dt;
            ++updates;
        }
        // Down once the duration is over, without looking at the still active input.
        EXPECT_EQ(mLog.back(), "F T 2");
        // Two steps of slack on either side allow for the update that fired and for rounding in
        // the sum: at 0.04 the range is 1.92 to 2.08.
        EXPECT_GE(elapsed, 2.0f - 2.0f * dt);
        EXPECT_LE(elapsed, 2.0f + 2.0f * dt);
        EXPECT_EQ(trigger->GetState(), Trigger::kResetting);
        trigger->Update(dt); // reset: Idle with the level down
        EXPECT_EQ(trigger->GetState(), Trigger::kIdle);
        // The input never fell, but the reset put the level down, so the same active input counts
        // as rising: PreTrigger in this update, Up in the next.
        trigger->Update(dt); // a rising input again
        trigger->Update(dt);
        EXPECT_EQ(mLog, (std::vector<std::string>{"F T 1", "F T 2", "F T 1"}));
    }
}

TEST_F(TriggerTest, DownFlankInToggleModeFiresOnlyOnFallingInputs)
{
    InputTrigger* trigger = Make<InputTrigger>("T");
    trigger->mFlank = Trigger::kFlankDown;
    Init(trigger);
    MakeFunction("F", {trigger});
    const float dt = 0.0333668f;
    trigger->mInput = true;
    // With the Down flank this rise fires nothing. It is needed all the same, because a fall can
    // only be seen after the level was up.
    trigger->Update(dt);
    trigger->mInput = false;
    trigger->Update(dt); // falling: PreTrigger
    trigger->Update(dt); // fires Down
    EXPECT_EQ(trigger->GetState(), Trigger::kTriggered);
    trigger->mInput = true;
    // A new rise while Triggered leaves the state alone and logs nothing, but it makes the next
    // fall possible.
    trigger->Update(dt);
    EXPECT_EQ(trigger->GetState(), Trigger::kTriggered);
    trigger->mInput = false;
    // The second fall fires Down again and starts the reset in the same update, which gives two
    // log entries from one trip through the states.
    trigger->Update(dt);
    EXPECT_EQ(trigger->GetState(), Trigger::kResetting);
    EXPECT_EQ(mLog, (std::vector<std::string>{"F T 2", "F T 2"}));
}

TEST_F(TriggerTest, AllowedActivationCountExhaustsAfterThatManyAndZeroNever)
{
    struct Case
    {
        int32_t allowed;
        int activations;
        bool exhausted;
    };
    // An allowed count of 0 means no limit: after five activations the trigger is still active.
    const Case cases[] = {{1, 1, true}, {2, 2, true}, {0, 5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.allowed);
        InputTrigger* trigger = Make<InputTrigger>("T");
        trigger->mAllowedActivationCount = c.allowed;
        Init(trigger);
        // One round is a full activation in four updates: PreTrigger, firing, Resetting, and then
        // Idle or, after the last allowed one, Exhausted.
        for (int i = 0; i < c.activations; ++i)
        {
            trigger->mInput = true;
            trigger->Update(0.04f);
            trigger->Update(0.04f);
            trigger->mInput = false;
            trigger->Update(0.04f);
            trigger->Update(0.04f);
        }
        EXPECT_EQ(trigger->GetActivationCount(), c.activations);
        EXPECT_EQ(trigger->GetState() == Trigger::kExhausted, c.exhausted);
        EXPECT_EQ(trigger->IsActive(), !c.exhausted);
        if (c.exhausted)
        {
            // An exhausted trigger reports the largest float as its delay, so no finite due time
            // comes after it.
            EXPECT_EQ(trigger->GetUpdateDelay(), std::numeric_limits<float>::max());
        }
    }
}

TEST_F(TriggerTest, EachResetDrawsThreeDelaysFromTheGlobalGeneratorInOrder)
{
    InputTrigger* trigger = Make<InputTrigger>("T");
    trigger->mPreTriggerDelayBase = 1.0f;
    trigger->mPreTriggerDelayRandom = 2.0f;
    trigger->mTriggerDurationBase = 4.0f;
    trigger->mTriggerDurationRandom = 1.0f;
    trigger->mResetDelayBase = 0.5f;
    trigger->mResetDelayRandom = 0.5f;
    for (uint32_t seed : {1u, 77u, 0xDEADBEEFu})
    {
        SCOPED_TRACE(seed);
        // The same draws made by hand: the unit float of the state before each step.
        uint32_t state = seed;
        // Three values for the three delays, and a fourth to show that Reset took no more than
        // that.
        float u[4];
        for (float& value : u)
        {
            value = UnitFloat(state);
            // The step relies on unsigned arithmetic wrapping at 32 bits. The value is read before
            // the step, so u[0] comes from the seed itself.
            state = state * 1664525u + 1013904223u;
        }
        SetRandomSeed(seed);
        trigger->Reset(false);
        // A delay is drawn evenly from base minus random to base plus random and cut off at zero.
        // With base 1 and random 2, a draw of 0.75 gives 1 - 2 + 3 = 2, and a draw of 0.1 gives
        // -0.6, which becomes 0. The comparison is exact, so the terms have to be combined in a
        // way that rounds like the trigger's own.
        EXPECT_EQ(trigger->GetPreTriggerDelayDrawn(), std::max(1.0f - 2.0f + 2.0f * u[0] * 2.0f, 0.0f));
        EXPECT_EQ(trigger->GetTriggerDurationDrawn(), std::max(4.0f - 1.0f + 2.0f * u[1] * 1.0f, 0.0f));
        EXPECT_EQ(trigger->GetResetDelayDrawn(), std::max(0.5f - 0.5f + 2.0f * u[2] * 0.5f, 0.0f));
        EXPECT_GE(trigger->GetPreTriggerDelayDrawn(), 0.0f);
        EXPECT_LE(trigger->GetPreTriggerDelayDrawn(), 3.0f);
        // Exactly three: the next draw is the fourth.
        EXPECT_EQ(RandomFloat(), u[3]);
    }
}

TEST_F(TriggerTest, OutputsFireInRegistrationOrderAndADoubleListingTwice)
{
    InputTrigger* trigger = MakeTrigger("T");
    MakeFunction("A", {trigger});
    // Listing the trigger twice registers B twice among its outputs, so one firing sets B off
    // twice, after A, which joined first.
    MakeFunction("B", {trigger, trigger});
    trigger->mInput = true;
    trigger->Update(0.02f);
    trigger->Update(0.02f);
    EXPECT_EQ(mLog, (std::vector<std::string>{"A T 1", "B T 1", "B T 1"}));
}

TEST_F(TriggerTest, FiringPostsTheFlankScriptMessageWithTheInstigatorAsTarget)
{
    InputTrigger* trigger = Make<InputTrigger>("T");
    trigger->mFlank = Trigger::kFlankUpAndDown;
    Init(trigger);
    trigger->mWho = MakeEntity("Bob", kEntityPlayer, Vector3(0.0f, 0.0f, 0.0f), 1.0f);
    trigger->mInput = true;
    trigger->Update(0.02f);
    trigger->Update(0.02f);
    // The input trigger clears its instigator when the input falls, so the Down message goes out
    // without a target although mWho is still Bob.
    trigger->mInput = false;
    trigger->Update(0.02f);
    trigger->Update(0.02f);
    trigger->Update(0.02f);
    // The updates after the fall let the trigger finish its cycle, so a surplus message would show
    // up in the list below.
    trigger->Update(0.02f);
    EXPECT_EQ(ScriptMessages(), (std::vector<std::string>{"Trigger_Up Bob", "Trigger_Down null"}));
}

TEST_F(TriggerTest, RemovedFunctionLeavesItsTriggersOutputs)
{
    InputTrigger* trigger = MakeTrigger("T");
    RecordingFunction* function = MakeFunction("F", {trigger, trigger});
    ASSERT_EQ(trigger->GetOutputs().GetCount(), 2);
    // This reference keeps the function alive after it leaves the database, so the empty output
    // list is due to the removal and not to the destruction.
    Counted<RecordingFunction> keep(function);
    mDatabase->RemoveObject(function);
    // Both entries of the doubly listed function have to go, not just the first one found.
    EXPECT_EQ(trigger->GetOutputs().GetCount(), 0);
    keep.Reset();
    trigger->mInput = true;
    trigger->Update(0.02f);
    trigger->Update(0.02f);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(TriggerTest, DestroyedTriggerLeavesItsOutputsInputs)
{
    // Make is not used here, because the counted pointer below must hold the last reference to the
    // trigger.
    SendCreateCallback create(mDatabase);
    Counted<InputTrigger> trigger(
        RttiCast<InputTrigger>(ClassRegistry::CreateObject(&InputTrigger::StaticClassDescriptor, create)));
    Init(trigger.Get());
    RecordingFunction* function = MakeFunction("F", {trigger.Get()});
    ASSERT_EQ(function->GetInputTriggers().GetCount(), 1);
    // Releasing the last reference destroys the trigger, which has to take itself out of the
    // function's inputs. Otherwise the function would keep a pointer to a dead object.
    trigger.Reset();
    EXPECT_EQ(function->GetInputTriggers().GetCount(), 0);
}

TEST_F(TriggerTest, ReplacedOutputGoesAndTheInstigatorIsForgotten)
{
    InputTrigger* trigger = MakeTrigger("T");
    RecordingFunction* function = MakeFunction("F", {trigger});
    BoxEntity* bob = MakeEntity("Bob", kEntityPlayer, Vector3(), 1.0f);
    trigger->mWho = bob;
    trigger->mInput = true;
    trigger->Update(0.02f);
    // The instigator is already known in PreTrigger, one update before firing.
    ASSERT_EQ(trigger->GetInstigator(), bob);
    trigger->ReplaceReferences(bob, nullptr);
    // For an output, a null replacement removes the entry; it does not leave an empty one to be
    // called at the next firing.
    trigger->ReplaceReferences(function, nullptr);
    EXPECT_EQ(trigger->GetInstigator(), nullptr);
    EXPECT_EQ(trigger->GetOutputs().GetCount(), 0);
}

TEST_F(TriggerTest, FlankTextIsExactAndCaseSensitive)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int32_t value;
    };
    // Text has to match to the letter: other case, a trailing space, the empty string and the
    // number 3 are refused, although 3 is the value of UpAndDown.
    const Case cases[] = {{"Up", true, 1},         {"Down", true, 2}, {"UpAndDown", true, 3}, {"up", false, 0},
                          {"UPANDDOWN", false, 0}, {"Up ", false, 0}, {"", false, 0},         {"3", false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t value = 0;
        EXPECT_EQ(ParseTriggerFlank(String(c.text), value), c.accepted);
        // A refused text must leave the value untouched, here at the 0 it started with.
        EXPECT_EQ(value, c.value);
    }
    String text;
    EXPECT_TRUE(PrintTriggerFlank(3, text));
    EXPECT_STREQ(text.GetText(), "UpAndDown");
    // Only 1 to 3 have names, so the values on either side are tried.
    EXPECT_FALSE(PrintTriggerFlank(0, text));
    EXPECT_FALSE(PrintTriggerFlank(4, text));
}

TEST_F(TriggerTest, UnknownFlanksAndBadDelaysAreRefusedWithAReport)
{
    InputTrigger* trigger = Make<InputTrigger>("T");
    {
        SystemReportCapture reports;
        trigger->SetFlank(7);
        EXPECT_EQ(trigger->mFlank, Trigger::kFlankUp);
        EXPECT_TRUE(SystemReportCapture::Contains("refuses the flank 7"));
    }
    // NaN compares false with everything, so a plain test for less than zero would let it pass. It
    // therefore has its own case beside the negative and the infinite value.
    const float bad[] = {std::nanf(""), -1.0f, std::numeric_limits<float>::infinity()};
    for (float value : bad)
    {
        SCOPED_TRACE(value);
        SystemReportCapture reports;
        trigger->SetDelayAttribute(&trigger->mResetDelayBase, value, "ResetDelay");
        EXPECT_EQ(trigger->mResetDelayBase, 0.0f);
        EXPECT_TRUE(SystemReportCapture::Contains("\"ResetDelay\""));
    }
    // A valid delay is still accepted after the refusals.
    trigger->SetDelayAttribute(&trigger->mResetDelayBase, 2.5f, "ResetDelay");
    EXPECT_EQ(trigger->mResetDelayBase, 2.5f);
}

TEST_F(TriggerTest, StateRecordIsThe34GoldenBytes)
{
    InputTrigger* trigger = MakeTrigger("T");
    // The five floats all differ, so two swapped fields would change the bytes. All of them are
    // exact in binary, which allows the equality checks after loading.
    trigger->SetRecordFields(Trigger::kTriggered, 0.5f, 3, 1.0f, 2.0f, 0.25f, Trigger::kLevelUp, 1.5f, true);
    CheckpointStream stream;
    trigger->SaveState(stream);
    // Eight values of four bytes and two flags of one byte make 34, with no padding between them.
    // A changed order or width breaks this test, as it would break existing checkpoints.
    const uint8_t golden[Trigger::kStateRecordSize] = {
        0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3E, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x01};
    ASSERT_EQ(stream.GetSize(), Trigger::kStateRecordSize);
    EXPECT_EQ(std::memcmp(stream.GetBytes(), golden, sizeof(golden)), 0);

    // A second trigger reads the record, so the values checked below cannot be left over from the
    // first.
    InputTrigger* copy = MakeTrigger("U");
    stream.StartReading();
    copy->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(copy->GetState(), Trigger::kTriggered);
    EXPECT_EQ(copy->GetStateTime(), 0.5f);
    EXPECT_EQ(copy->GetActivationCount(), 3);
    EXPECT_EQ(copy->GetLevel(), Trigger::kLevelUp);
    EXPECT_EQ(copy->GetCheckTimer(), 1.5f);
    EXPECT_EQ(copy->GetTriggerDurationDrawn(), 2.0f);
}

TEST_F(TriggerTest, RecordsOutOfRangeAreRefusedAsCorrupt)
{
    struct Case
    {
        const char* name;
        int offset;
        uint32_t value;
        int size;
    };
    // The offsets follow the packed record. The cases for state and level lie just outside what is
    // accepted: a level of 0 or 3 is refused, and so is a state of -1 or 5.
    const Case cases[] = {
        {"state 5", 1, 5, 4},
        {"state -1", 1, 0xFFFFFFFFu, 4},
        {"level 0", 25, 0, 4},
        {"level 3", 25, 3, 4},
        {"enabled 2", 0, 2, 1},
        {"check now 9", 33, 9, 1},
        {"count -1", 9, 0xFFFFFFFFu, 4},
        {"state time NaN", 5, 0x7FC00000u, 4},
    };
    InputTrigger* source = MakeTrigger("S");
    CheckpointStream good;
    source->SaveState(good);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint8_t bytes[Trigger::kStateRecordSize];
        std::memcpy(bytes, good.GetBytes(), sizeof(bytes));
        // Copies the first bytes of the value, so a flag of size 1 gets its low byte; this counts
        // on a little-endian machine. The rest of the record stays valid, so the one changed field
        // must cause the refusal.
        std::memcpy(bytes + c.offset, &c.value, size_t(c.size));
        std::unique_ptr<CheckpointStream> stream = good.CopyWithBytes(bytes, int(sizeof(bytes)));
        InputTrigger* target = MakeTrigger("T");
        // The target gets values unlike those in the record, so even a partly applied load would
        // be noticed.
        target->SetRecordFields(Trigger::kResetting, 0.75f, 4, 0.0f, 1.0f, 0.0f, Trigger::kLevelUp, 0.5f, false);
        SystemReportCapture reports;
        target->LoadState(*stream);
        EXPECT_TRUE(stream->HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        // A refused record must leave the trigger as it was: still Resetting, with 4 activations.
        EXPECT_EQ(target->GetState(), Trigger::kResetting);
        EXPECT_EQ(target->GetActivationCount(), 4);
    }
}

TEST_F(TriggerTest, SendEventReachesAnInstigatorThatIsAlsoAReceiverTwice)
{
    InputTrigger* trigger = MakeTrigger("T");
    EventCounter* bob = Make<EventCounter>("Bob");
    EventCounter* ann = Make<EventCounter>("Ann");
    SendEventFunction* send = Make<SendEventFunction>("Send");
    send->mInputTriggers.Add(trigger);
    send->mReceivers.Add(bob);
    send->mReceivers.Add(nullptr);
    send->mReceivers.Add(ann);
    send->mEventName = String("Open");
    Init(send);
    // Init drops the null receiver, so three entries become two.
    EXPECT_EQ(send->mReceivers.GetCount(), 2);
    trigger->mWho = bob;
    trigger->mInput = true;
    trigger->Update(0.02f);
    trigger->Update(0.02f);
    // Bob gets the event once as the instigator and once as a listed receiver; the two are not
    // merged.
    EXPECT_EQ(bob->mEvents, (std::vector<std::string>{"Open 1", "Open 1"}));
    EXPECT_EQ(ann->mEvents, (std::vector<std::string>{"Open 1"}));
}

} // namespace
