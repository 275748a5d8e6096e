#include "ai/agents/AIDirectableAgent.h"

#include "ai/AILibrary.h"
#include "ai/agents/AISignal.h"
#include "ai/agents/AISignalType.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIMarkerInterface.h"
#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "entity/services/AIMarker.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

class QueueAgent : public StubDirectableAgent
{
};

std::vector<uint8_t> Bytes(const CheckpointStream& stream)
{
    return std::vector<uint8_t>(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
}

struct QueueCheckpointFixture : testing::Test
{
    QueueCheckpointFixture()
    {
        RegisterAI();
        mSaved->StartCommandSequence();
        mSaved->OrderCustom(0.0f, 0.0f);
        mSaved->OrderReportToScript(String("GateOpen"));
        mSaved->OrderDelay(2.5f);
        mSaved->ScriptSetStealth();
        mSaved->SaveCommands(mStream);
        mStream.StartReading();
    }

    SystemReportCapture mReports;
    Counted<QueueAgent> mSaved{new QueueAgent()};
    Counted<QueueAgent> mLoaded{new QueueAgent()};
    CheckpointStream mStream;
};

// The first command's object count lies after the queue's count and the command's fixed fields, region, target,
// numbers, radio line, special object and posture.
constexpr int kFirstObjectCountAt = 4 + 13 + 10 + 4 + 8 + 20 + 4 + 4;

} // namespace

// A queue read back writes the same bytes, and its current command is started again at the next think.
TEST_F(QueueCheckpointFixture, AQueueRoundTripsByteForByteAndRestarts)
{
    ASSERT_TRUE(mLoaded->LoadCommands(mStream));
    ASSERT_EQ(mLoaded->GetCommands().GetCount(), 3);
    EXPECT_EQ(mLoaded->GetCommands()[1].mText, String("GateOpen"));
    EXPECT_EQ(mLoaded->GetCommands()[2].mValue2, 2.5f);
    EXPECT_FALSE(mLoaded->GetCommands()[0].mCompleteOnEnd);
    EXPECT_FALSE(mLoaded->IsStealthEngageAllowed());
    EXPECT_TRUE(mLoaded->IsQueueChanged());
    CheckpointStream again;
    mLoaded->SaveCommands(again);
    EXPECT_EQ(Bytes(again), Bytes(mStream));
    EXPECT_TRUE(mReports.Reports().empty());
}

// Counts and ids from a spoilt checkpoint are checked: the load refuses the record and changes nothing.
TEST_F(QueueCheckpointFixture, ASpoiltQueueIsRefusedWhole)
{
    struct Case
    {
        const char* mName;
        int mAt;
        int32_t mValue;
    };
    const Case cases[] = {
        {"an object count above 15", kFirstObjectCountAt, 20},
        {"a negative object count", kFirstObjectCountAt, -1},
        {"a queue count beyond the limit", 0, 100000},
        {"a command type beyond the table", 4, 77},
    };
    mLoaded->OrderDelay(9.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes = Bytes(mStream);
        std::memcpy(bytes.data() + c.mAt, &c.mValue, sizeof(c.mValue));
        std::unique_ptr<CheckpointStream> spoilt = mStream.CopyWithBytes(bytes.data(), static_cast<int>(bytes.size()));
        SystemReportCapture::Clear();
        EXPECT_FALSE(mLoaded->LoadCommands(*spoilt));
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        ASSERT_EQ(mLoaded->GetCommands().GetCount(), 1);
        EXPECT_EQ(mLoaded->GetCommands()[0].mValue2, 9.0f);
    }
}

// A radio line's type, speaker and references must be of their kind: any other object is refused. A reference may
// name an entity or a marker, which comes back through the markers' interface.
TEST(AISignalCheckpoint, IdsOfTheWrongKindAreRefused)
{
    RegisterAI();
    SystemReportCapture reports;
    Counted<AISignalType> type(new AISignalType());
    Counted<AIFaction> faction(new AIFaction());
    Counted<QueueAgent> agent(new QueueAgent());
    Counted<AIMarker> marker(new AIMarker());
    struct Case
    {
        const char* mName;
        CoreObject* mType;
        CoreObject* mSender;
        CoreObject* mAbout;
        bool mTaken;
    };
    const Case cases[] = {
        {"a good line", type.Get(), agent.Get(), nullptr, true},
        {"a line about a marker", type.Get(), agent.Get(), marker.Get(), true},
        {"a type that is a faction", faction.Get(), agent.Get(), nullptr, false},
        {"a speaker that is a faction", type.Get(), faction.Get(), nullptr, false},
        {"a reference to a faction", type.Get(), agent.Get(), faction.Get(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        CheckpointStream stream;
        stream.WriteObjectId(c.mType);
        const float time = 4.0f;
        stream.WriteBytes(&time, sizeof(time));
        stream.WriteObjectId(c.mSender);
        stream.WriteObjectId(c.mAbout);
        stream.WriteObjectId(nullptr);
        stream.StartReading();
        AISignal signal;
        EXPECT_EQ(signal.Load(stream), c.mTaken);
        EXPECT_EQ(signal.mType != nullptr, c.mTaken);
        EXPECT_EQ(signal.mTime, c.mTaken ? 4.0f : AISignal::kNever);
        if (c.mAbout == marker.Get())
        {
            EXPECT_EQ(signal.mAbout1, AIMarkerInterface::MakeRef(marker.Get()));
        }
    }
}
