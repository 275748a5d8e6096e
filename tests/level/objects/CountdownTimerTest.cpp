#include "level/objects/CountdownTimer.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/script/CoreScript.h"
#include "level/LevelLibrary.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

class CountdownTimerTest : public testing::Test
{
protected:
    CountdownTimerTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterLevel();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
    }
    ~CountdownTimerTest() override
    {
        CountdownTimer::ClearAll();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    CountdownTimer* MakeTimer(const char* name, float duration, bool init = true)
    {
        AddToDatabaseCallback callback(mDatabase);
        auto* timer =
            RttiCast<CountdownTimer>(ClassRegistry::CreateObject(&CountdownTimer::StaticClassDescriptor, callback));
        timer->SetName(String(name));
        timer->mDuration = duration;
        if (init)
        {
            MsgInit message;
            (void)timer->SendMessage(message);
        }
        return timer;
    }

    static std::vector<uint8_t> Bytes(const CheckpointStream& stream)
    {
        return std::vector<uint8_t>(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
};

TEST_F(CountdownTimerTest, CountsDownToExactlyZeroAndStops)
{
    struct Case
    {
        const char* mName;
        float mDuration;
        float mSpan;
        float mRemaining;
        bool mRunning;
    };
    const Case cases[] = {
        {"zero duration runs to the next update", 0.0f, 0.0f, 0.0f, false},
        {"a long span leaves exactly zero", 1.0f, 7.5f, 0.0f, false},
        {"a short span leaves the rest", 2.0f, 0.5f, 1.5f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        CountdownTimer* timer = MakeTimer(c.mName, c.mDuration);
        EXPECT_EQ(timer->HasElapsed(), c.mDuration <= 0.0f);
        timer->Start();
        EXPECT_TRUE(timer->IsRunning());
        timer->Update(c.mSpan);
        EXPECT_EQ(timer->SecondsRemaining(), c.mRemaining);
        EXPECT_FALSE(std::signbit(timer->SecondsRemaining()));
        EXPECT_EQ(timer->IsRunning(), c.mRunning);
    }
}

TEST_F(CountdownTimerTest, ResetStopsAndRefillsAndStartRestarts)
{
    CountdownTimer* timer = MakeTimer("T", 3.0f);
    timer->Start();
    timer->Update(1.0f);
    timer->Reset();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(timer->SecondsRemaining(), 3.0f);
    timer->Start();
    timer->Update(1.0f);
    timer->Start();
    EXPECT_EQ(timer->SecondsRemaining(), 3.0f);
    EXPECT_TRUE(timer->IsRunning());
}

TEST_F(CountdownTimerTest, OnlyInitialisedTimersAreCountedDownAndASecondInitCountsOnce)
{
    CountdownTimer* loose = MakeTimer("Loose", 4.0f, false);
    EXPECT_EQ(loose->SecondsRemaining(), 10.0f);
    loose->Start();
    CountdownTimer* timer = MakeTimer("T", 4.0f);
    MsgInit again;
    (void)timer->SendMessage(again);
    ASSERT_EQ(CountdownTimer::GetAll().GetCount(), 1);
    timer->Start();
    CountdownTimer::UpdateAll(1.0f);
    EXPECT_EQ(timer->SecondsRemaining(), 3.0f);
    EXPECT_EQ(loose->SecondsRemaining(), 4.0f);
    // The list keeps a timer that left the level until it is cleared.
    mDatabase->RemoveObject(timer);
    CountdownTimer::UpdateAll(1.0f);
    EXPECT_EQ(CountdownTimer::GetAll()[0]->SecondsRemaining(), 2.0f);
    CountdownTimer::ClearAll();
    EXPECT_EQ(CountdownTimer::GetAll().GetCount(), 0);
}

TEST_F(CountdownTimerTest, TheRecordIsNineBytesAndSaveAllWritesTheCountFirst)
{
    CountdownTimer* first = MakeTimer("A", 2.0f);
    first->Start();
    first->Update(0.5f);
    MakeTimer("B", 1.0f);
    CheckpointStream stream;
    CountdownTimer::SaveAll(stream);
    // The count, then per timer its 4-byte state-object id and the 9 bytes: running, duration, remaining.
    const std::vector<uint8_t> expected = {
        2,    0, 0, 0,                                           // count
        0x01, 0, 0, 0x80, 1, 0, 0, 0,    0x40, 0, 0, 0xc0, 0x3f, // A: id, running, 2.0, 1.5
        0x02, 0, 0, 0x80, 0, 0, 0, 0x80, 0x3f, 0, 0, 0x80, 0x3f, // B: id, stopped, 1.0, 1.0
    };
    EXPECT_EQ(Bytes(stream), expected);

    // Read back into changed timers, the record restores them; a record whose times are not finite is refused.
    first->Reset();
    stream.StartReading();
    uint32_t count = 0;
    ASSERT_TRUE(stream.ReadBytes(&count, 4));
    ASSERT_EQ(stream.ReadObjectId(), first);
    first->LoadState(stream);
    EXPECT_TRUE(first->IsRunning());
    EXPECT_EQ(first->SecondsRemaining(), 1.5f);

    CheckpointStream bad;
    const uint8_t record[CountdownTimer::kStateRecordSize] = {1, 0, 0, 0x80, 0x7f, 0, 0, 0, 0};
    bad.WriteBytes(record, CountdownTimer::kStateRecordSize);
    bad.StartReading();
    first->Reset();
    first->LoadState(bad);
    EXPECT_TRUE(bad.HasReadFailed());
    EXPECT_FALSE(first->IsRunning());
    EXPECT_EQ(first->mDuration, 2.0f);
}

TEST_F(CountdownTimerTest, ScriptsDriveItThroughItsFiveMethods)
{
    CountdownTimer* timer = MakeTimer("T", 1.0f);
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
result = ""
function note(text) result = result .. text .. ";" end
function go()
  note(tostring(timer:IsRunning()))
  timer:Start()
  note(tostring(timer:IsRunning()) .. " " .. timer:SecondsRemaining())
end
function look()
  note(tostring(timer:HasElapsed()) .. " " .. tostring(timer:IsRunning()))
  timer:Reset()
  note(tostring(timer:HasElapsed()) .. " " .. timer:SecondsRemaining())
end
function get() return result end)"));
    script.SetGlobalObject(String("timer"), timer);
    ASSERT_TRUE(script.GetContext().CallFunction("go")) << script.GetContext().GetLastError().GetText();
    CountdownTimer::UpdateAll(2.0f);
    ASSERT_TRUE(script.GetContext().CallFunction("look")) << script.GetContext().GetLastError().GetText();
    const char* result = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("get", 's', &result));
    // Booleans reach scripts the old way: 1 for true, nil for false.
    EXPECT_STREQ(result, "nil;1 1;1 nil;nil 1;");
}

} // namespace
