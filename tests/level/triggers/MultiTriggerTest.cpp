/*
 * Exercises a trigger that combines the on and off states of its inputs by And, Or or AndNot,
 * along with a pass-through trigger that repeats one input. Inputs are fired by hand, and updates
 * then carry the change on to the level, state and script messages that the tests read. Each
 * notification from an input flips the state kept for it. The later tests cover the checkpoint
 * record, which holds one state per input and must be refused when its count does not fit.
 */
#include "level/triggers/MultiTrigger.h"

#include "level/triggers/DebugPassthroughTrigger.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/SystemReportCapture.h"

#include <cstring>
#include <random>

namespace
{

class MultiTriggerTest : public LevelObjectFixture
{
protected:
    // Operation, flank and inputs are set before Init, because the list of input states gets its
    // size there. An input added later has no state at first.
    MultiTrigger* MakeMulti(int32_t operation, std::initializer_list<Trigger*> inputs,
                            int32_t flank = Trigger::kFlankUp)
    {
        auto* multi = Make<MultiTrigger>("Multi");
        multi->mOperation = operation;
        multi->SetFlank(flank);
        for (Trigger* input : inputs)
        {
            multi->mInputTriggers.Add(input);
        }
        Init(multi);
        return multi;
    }
    // The ids of the multi-trigger's script messages.
    int CountMessages(const char* id) const
    {
        int count = 0;
        for (const std::string& line : ScriptMessages())
        {
            // rfind with position 0 matches at the start of the line alone, so a line counts
            // whatever instigator follows the id.
            count += line.rfind(id, 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(MultiTriggerTest, WithoutInputsItNeverFires)
{
    // An empty list must not count as a fulfilled condition, and with nothing to wait for the
    // check is never due.
    MultiTrigger* multi = MakeMulti(MultiTrigger::kOr, {});
    Run(5, 0.1f);
    EXPECT_FALSE(multi->EvaluateInput());
    EXPECT_EQ(multi->GetState(), Trigger::kIdle);
    EXPECT_EQ(multi->GetCheckTimer(), TriggeredFunction::kNeverDue);
    EXPECT_TRUE(ScriptMessages().empty());
}

TEST_F(MultiTriggerTest, AndFiresOnlyAfterTheSecondRise)
{
    Trigger* a = MakeInput("A");
    Trigger* b = MakeInput("B");
    MultiTrigger* multi = MakeMulti(MultiTrigger::kAnd, {a, b});
    // One of two inputs is on, so And does not hold. The single Trigger_Up counted below is A's
    // own.
    a->Fire(nullptr, Trigger::kLevelUp);
    Run(3, 0.1f);
    EXPECT_EQ(multi->GetLevel(), Trigger::kLevelDown);
    EXPECT_EQ(CountMessages("Trigger_Up"), 1);
    b->Fire(nullptr, Trigger::kLevelUp);
    Run(3, 0.1f);
    EXPECT_EQ(multi->GetLevel(), Trigger::kLevelUp);
    EXPECT_TRUE(multi->GetResult());
    // A's and B's own rises, then the multi-trigger's.
    EXPECT_EQ(CountMessages("Trigger_Up"), 3);
}

TEST_F(MultiTriggerTest, AndNotFallsWhenTheSecondRisesUnderTheFirst)
{
    Trigger* a = MakeInput("A");
    Trigger* b = MakeInput("B");
    // The flank has to include the fall, as the test waits for the multi-trigger's own
    // Trigger_Down.
    MultiTrigger* multi = MakeMulti(MultiTrigger::kAndNot, {a, b}, Trigger::kFlankUpAndDown);
    a->Fire(nullptr, Trigger::kLevelUp);
    Run(3, 0.1f);
    EXPECT_EQ(multi->GetLevel(), Trigger::kLevelUp);
    EXPECT_EQ(multi->GetState(), Trigger::kTriggered);
    // The first input is still on; the second one alone makes AndNot false.
    b->Fire(nullptr, Trigger::kLevelUp);
    Run(1, 0.1f);
    EXPECT_EQ(multi->GetLevel(), Trigger::kLevelDown);
    EXPECT_FALSE(multi->GetResult());
    EXPECT_EQ(CountMessages("Trigger_Down"), 1);
}

TEST_F(MultiTriggerTest, AnEntityJoiningDuringTheDelayDoesNotStallIt)
{
    Trigger* a = MakeInput("A");
    auto* multi = Make<MultiTrigger>("Delayed");
    multi->mOperation = MultiTrigger::kOr;
    // The delay of one second leaves room for an entity to join while both triggers are still
    // waiting.
    multi->mPreTriggerDelayBase = 1.0f;
    multi->mInputTriggers.Add(a);
    Init(multi);
    auto* pass = Make<DebugPassthroughTrigger>("Pass");
    pass->mPreTriggerDelayBase = 1.0f;
    pass->mInputTriggers.Add(a);
    Init(pass);
    a->Fire(nullptr, Trigger::kLevelUp);
    Run(1, 0.1f);
    ASSERT_EQ(multi->GetState(), Trigger::kPreTrigger);
    ASSERT_EQ(pass->GetState(), Trigger::kPreTrigger);
    // Joined in the middle of the delay.
    mManager->AddNewEntity(MakeEntity("Newcomer", 0x1, Vector3(0.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(mManager->HasNewEntities());
    // Twelve updates of 0.1 s make 1.2 s, enough to finish the delay of 1 s even without the time
    // already spent. A delay stopped by the newcomer would still be at kPreTrigger.
    Run(12, 0.1f);
    EXPECT_EQ(multi->GetState(), Trigger::kTriggered);
    EXPECT_EQ(pass->GetState(), Trigger::kTriggered);
}

TEST_F(MultiTriggerTest, ANotificationFromAStrangerChangesNothing)
{
    Trigger* a = MakeInput("A");
    Trigger* stranger = MakeInput("Stranger");
    MultiTrigger* multi = MakeMulti(MultiTrigger::kOr, {a});
    Run(1, 0.1f);
    // Calls the handler directly, since a trigger that is not among the inputs would not notify
    // this one by itself.
    multi->OnTriggered(nullptr, stranger, Trigger::kLevelUp);
    EXPECT_EQ(multi->GetInputStates()[0], 0);
    // The notification must not make a check due either, or the trigger would evaluate for
    // nothing.
    EXPECT_EQ(multi->GetCheckTimer(), TriggeredFunction::kNeverDue);
    Run(2, 0.1f);
    EXPECT_EQ(multi->GetLevel(), Trigger::kLevelDown);
}

TEST_F(MultiTriggerTest, TheOperationTextIsReadExactlyAndEveryOtherTextIsAnd)
{
    struct Case
    {
        const char* mText;
        int32_t mValue;
    };
    // Case matters: "or" and "ANDNOT" are not recognised and give 0, the value of And, and so does
    // the empty text.
    const Case cases[] = {{"And", 0}, {"Or", 1}, {"AndNot", 2}, {"and", 0}, {"or", 0}, {"", 0}, {"ANDNOT", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        // Starts at -1, which is no operation, so a result of 0 proves that the parser wrote it.
        int32_t value = -1;
        EXPECT_TRUE(ParseMultiTriggerOperation(String(c.mText), value));
        EXPECT_EQ(value, c.mValue);
    }
    String text;
    EXPECT_TRUE(PrintMultiTriggerOperation(2, text));
    EXPECT_STREQ(text.GetText(), "AndNot");
    // Printing is stricter than reading: a value past AndNot fails, while an unknown text is read
    // as And.
    EXPECT_FALSE(PrintMultiTriggerOperation(3, text));
}

// A model of the states and of the three combinations, against random edges of three inputs.
TEST_F(MultiTriggerTest, RandomEdgesAgreeWithAModelOfTheCombinations)
{
    Trigger* inputs[3] = {MakeInput("A"), MakeInput("B"), MakeInput("C")};
    MultiTrigger* multis[3] = {MakeMulti(MultiTrigger::kAnd, {inputs[0], inputs[1], inputs[2]}),
                               MakeMulti(MultiTrigger::kOr, {inputs[0], inputs[1], inputs[2]}),
                               MakeMulti(MultiTrigger::kAndNot, {inputs[0], inputs[1], inputs[2]})};
    bool model[3] = {false, false, false};
    // The fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step)
    {
        SCOPED_TRACE(step);
        const int which = int(random() % 3);
        // The level is random on purpose, while the model simply flips. The state kept for an
        // input follows the number of its notifications and not the level they carry.
        inputs[which]->Fire(nullptr, random() % 2 != 0 ? Trigger::kLevelUp : Trigger::kLevelDown);
        model[which] = !model[which];
        Run(1, 0.05f);
        const bool all = model[0] && model[1] && model[2];
        const bool any = model[0] || model[1] || model[2];
        // AndNot holds when the first input is on and every other one is off, so with three inputs
        // both B and C can veto A.
        const bool andNot = model[0] && !model[1] && !model[2];
        const bool expected[3] = {all, any, andNot};
        for (int m = 0; m < 3; ++m)
        {
            for (int i = 0; i < 3; ++i)
            {
                // Stops at the first wrong state, as the combinations compared after it would then
                // mean nothing.
                ASSERT_EQ(multis[m]->GetInputStates()[i] != 0, model[i]);
            }
            EXPECT_EQ(multis[m]->EvaluateInput(), expected[m]) << m;
        }
    }
    // Disabled, nothing holds.
    multis[1]->SetEnabled(false);
    // The result is false whatever the inputs are, although their states are not touched.
    EXPECT_FALSE(multis[1]->EvaluateInput());
}

TEST_F(MultiTriggerTest, TheRecordKeepsTheStatesAndRefusesACountThatDoesNotFit)
{
    Trigger* a = MakeInput("A");
    Trigger* b = MakeInput("B");
    MultiTrigger* multi = MakeMulti(MultiTrigger::kOr, {a, b});
    b->Fire(nullptr, Trigger::kLevelUp);
    Run(1, 0.1f);
    CheckpointStream stream;
    multi->SaveState(stream);
    const std::vector<uint8_t> bytes = Bytes(stream);
    // The base trigger's record is followed by one byte, a count of four bytes and one byte per
    // input, here two.
    ASSERT_EQ(bytes.size(), size_t(Trigger::kStateRecordSize + 1 + 4 + 2));
    const std::vector<uint8_t> tail(bytes.begin() + Trigger::kStateRecordSize, bytes.end());
    // After the first byte come 2, 0, 0, 0 for two inputs, low byte first, then 0 for A and 1 for
    // B.
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 1}));

    // Loaded into a multi-trigger whose inputs went back to off, the states come back.
    b->Fire(nullptr, Trigger::kLevelDown);
    stream.StartReading();
    multi->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(multi->GetInputStates()[1], 1);

    struct Case
    {
        const char* mName;
        uint32_t mCount;
        int mStates;
    };
    // The first count promises far more states than the two bytes present. The second has all its
    // bytes but the trigger has two inputs, not three. In the last, -4 removes the four count
    // bytes just written.
    const Case cases[] = {
        {"more states than bytes", 0x10000000u, 2}, {"a count not that of the inputs", 3, 3}, {"count cut off", 2, -4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> record(bytes.begin(), bytes.begin() + Trigger::kStateRecordSize + 1);
        for (int i = 0; i < 4; ++i)
        {
            // Writes the count low byte first, as the record has it.
            record.push_back(uint8_t(c.mCount >> (8 * i)));
        }
        // Either appends zero states or, for a negative number, shortens the record.
        record.resize(size_t(int(record.size()) + c.mStates), 0);
        CheckpointStream bad;
        bad.WriteBytes(record.data(), int(record.size()));
        bad.StartReading();
        SystemReportCapture capture;
        multi->LoadState(bad);
        EXPECT_TRUE(bad.HasReadFailed());
        // A refused record leaves the old states in place. B's 1 would be gone if the zeros from
        // the record had been copied.
        EXPECT_EQ(multi->GetInputStates().GetCount(), 2);
        EXPECT_EQ(multi->GetInputStates()[1], 1);
    }
}

TEST_F(MultiTriggerTest, AnInputAddedAfterTheResetKeepsTheRecordRestorable)
{
    Trigger* a = MakeInput("A");
    Trigger* b = MakeInput("B");
    MultiTrigger* multi = MakeMulti(MultiTrigger::kOr, {a});
    // The trigger now has two inputs but still one state, the mismatch that saving and loading
    // have to cope with.
    multi->AddInputTrigger(b);
    ASSERT_EQ(multi->GetInputStates().GetCount(), 1);
    CheckpointStream stream;
    multi->SaveState(stream);
    stream.StartReading();
    multi->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    // The load must use up exactly what the save wrote, or whatever is stored next in a checkpoint
    // would be read from the wrong place.
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
    // The late input starts off and counts once it notifies.
    b->Fire(nullptr, Trigger::kLevelUp);
    Run(1, 0.1f);
    ASSERT_EQ(multi->GetInputStates().GetCount(), 2);
    EXPECT_EQ(multi->GetInputStates()[1], 1);
}

TEST_F(MultiTriggerTest, APassThroughTriggerInToggleModeRisesThenFallsWithoutAnInstigator)
{
    Trigger* a = MakeInput("A");
    auto* pass = Make<DebugPassthroughTrigger>("Pass");
    pass->SetFlank(Trigger::kFlankUpAndDown);
    pass->mInputTriggers.Add(a);
    Init(pass);
    auto* who = MakeEntity("Who", 0x1, Vector3(0.0f, 0.0f, 0.0f));
    a->Fire(who, Trigger::kLevelUp);
    Run(3, 0.1f);
    EXPECT_EQ(pass->GetLevel(), Trigger::kLevelUp);
    // A was fired by an entity, but the pass-through trigger does not hand that instigator on.
    EXPECT_EQ(pass->GetInstigator(), nullptr);
    EXPECT_EQ(pass->GetCheckTimer(), TriggeredFunction::kNeverDue);
    // A sends the level up a second time, and the pass-through trigger falls: in this mode each
    // notification reverses its level.
    a->Fire(who, Trigger::kLevelUp);
    Run(3, 0.1f);
    EXPECT_EQ(pass->GetLevel(), Trigger::kLevelDown);
    std::vector<std::string> own;
    for (const std::string& line : ScriptMessages())
    {
        // A's own messages name the entity, so the lines with "null" are those of the pass-through
        // trigger.
        if (line.find("null") != std::string::npos)
        {
            own.push_back(line);
        }
    }
    EXPECT_EQ(own, (std::vector<std::string>{"Trigger_Up null", "Trigger_Down null"}));
    CheckpointStream stream;
    pass->SaveState(stream);
    // The record is the base trigger's and one byte more, with no list of input states as a
    // multi-trigger has.
    EXPECT_EQ(stream.GetSize(), Trigger::kStateRecordSize + 1);
}

} // namespace
