/*
 * Tests the queue that holds script messages, both ready and delayed, from C++ and from Lua.
 * Posted messages are ready at once, delayed ones wait until Update has passed enough time, and
 * reference counts show who keeps senders and objects alive. The last test checks that the
 * start-up registers the script classes and installs the error callback.
 */
#include "core/script/ScriptMessage.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/LiveObjectSet.h"
#include "core/script/CoreScript.h"
#include "tests/core/script/ScriptTestClasses.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Holds one reference of its own to the queue and to each probe, so a probe's count of 1 means
// that no message refers to it and 2 that one message field does.
class ScriptMessageFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        mQueue = new ScriptMessageQueue();
        mQueue->AddRef();
        mSender = Hold(new ScriptProbe("Sender"));
        mObject = Hold(new ScriptProbe("Thing"));
    }

    void TearDown() override
    {
        mQueue->Release();
        mSender->Release();
        mObject->Release();
    }

    static ScriptProbe* Hold(ScriptProbe* object)
    {
        object->AddRef();
        return object;
    }

    // Lists the ids in queue order, so tests can compare both the content and the order of
    // delivery.
    std::vector<std::string> ReadyIds() const
    {
        std::vector<std::string> ids;
        for (const Counted<ScriptMessage>& message : mQueue->GetReadyMessages())
        {
            ids.push_back(message->GetID().GetText());
        }
        return ids;
    }

    ScriptMessageQueue* mQueue = nullptr;
    ScriptProbe* mSender = nullptr;
    ScriptProbe* mObject = nullptr;
};
} // namespace

TEST_F(ScriptMessageFixture, PostedMessagesAreReadyAndHoldTheirObjects)
{
    mQueue->PostMessage("Opened", mSender, mObject, "door 3");
    ASSERT_EQ(mQueue->GetMessageCount(), 1);
    ScriptMessage* message = mQueue->GetMessage(0);
    EXPECT_EQ(std::string(message->GetID().GetText()), "Opened");
    EXPECT_EQ(message->GetSender(), mSender);
    EXPECT_EQ(message->GetObject(), mObject);
    EXPECT_EQ(std::string(message->GetCustomData().GetText()), "door 3");
    EXPECT_EQ(std::string(message->GetSenderName().GetText()), "Sender");
    // The queue alone holds the message; GetMessage returns a plain pointer and adds no reference.
    EXPECT_EQ(message->GetReferenceCount(), 1);
    EXPECT_EQ(mSender->GetReferenceCount(), 2);
    // Indices run from 0 to the count less 1, and others give null.
    EXPECT_EQ(mQueue->GetMessage(-1), nullptr);
    EXPECT_EQ(mQueue->GetMessage(1), nullptr);

    mQueue->ClearReadyMessages();
    EXPECT_EQ(mQueue->GetMessageCount(), 0);
    // Clearing also gives up the array's memory, not just its entries.
    EXPECT_EQ(mQueue->GetReadyMessages().GetCapacity(), 0);
    // The last reference went with the queue's entry, so the message is gone and its pointer must
    // not be followed from here on.
    EXPECT_FALSE(LiveObjectSet::Contains(message));
    EXPECT_EQ(mSender->GetReferenceCount(), 1);
    EXPECT_EQ(mObject->GetReferenceCount(), 1);
}

TEST_F(ScriptMessageFixture, DelayedMessagesBecomeReadyWhenDue)
{
    mQueue->AddDelayedMessage("A", nullptr, nullptr, "", 1.0f);
    mQueue->AddDelayedMessage("B", nullptr, nullptr, "", 1.0f);
    mQueue->AddDelayedMessage("Late", nullptr, nullptr, "", 2.0f);
    mQueue->AddDelayedMessage("Now", nullptr, nullptr, "", 0.0f);
    // Even a delay of 0 doesn't make a message ready at once; it takes an Update, and one with
    // zero time is enough.
    EXPECT_EQ(mQueue->GetMessageCount(), 0);

    mQueue->Update(0.0f);
    EXPECT_EQ(ReadyIds(), (std::vector<std::string>{"Now"}));
    // After 0.5 of the 1.0 nothing is due. The second half brings the total to exactly 1.0, which
    // counts as due.
    mQueue->Update(0.5f);
    EXPECT_EQ(ReadyIds(), (std::vector<std::string>{"Now"}));
    // Due in the same update: the reverse order of their addition.
    mQueue->Update(0.5f);
    EXPECT_EQ(ReadyIds(), (std::vector<std::string>{"Now", "B", "A"}));
    EXPECT_EQ(mQueue->GetDelayedMessages().GetCount(), 1);
    mQueue->Update(5.0f);
    EXPECT_EQ(ReadyIds(), (std::vector<std::string>{"Now", "B", "A", "Late"}));
    // Once the last delayed message has left, the waiting list has released its memory too.
    EXPECT_EQ(mQueue->GetDelayedMessages().GetCapacity(), 0);
    for (const Counted<ScriptMessage>& message : mQueue->GetReadyMessages())
    {
        // A count of 1 shows that a delivered message moved over: the waiting list kept no
        // reference to it.
        EXPECT_EQ(message->GetReferenceCount(), 1);
    }
}

TEST_F(ScriptMessageFixture, ReplaceReferencesMovesSendersAndObjects)
{
    mQueue->PostMessage("Ready", mSender, mObject, "");
    // The sender fills both fields here, so with the posted message it is held three times besides
    // the fixture's own reference.
    mQueue->AddDelayedMessage("Waiting", mSender, mSender, "", 1.0f);
    mQueue->ReplaceReferences(mSender, nullptr);
    // Back to 1, so the delayed message was changed as well as the ready one.
    EXPECT_EQ(mSender->GetReferenceCount(), 1);
    EXPECT_EQ(mQueue->GetMessage(0)->GetSender(), nullptr);
    EXPECT_EQ(mQueue->GetMessage(0)->GetObject(), mObject);
    EXPECT_EQ(mQueue->GetMessage(0)->GetSenderName().GetLength(), 0);
    mQueue->ReplaceReferences(mObject, mSender);
    EXPECT_EQ(mQueue->GetMessage(0)->GetObject(), mSender);
    EXPECT_EQ(mObject->GetReferenceCount(), 1);
    EXPECT_EQ(mSender->GetReferenceCount(), 2);
    // Delivers the message whose fields were replaced while it waited; they must arrive as null.
    mQueue->Update(1.0f);
    EXPECT_EQ(mQueue->GetMessage(1)->GetSender(), nullptr);
    EXPECT_EQ(mQueue->GetMessage(1)->GetObject(), nullptr);
}

TEST_F(ScriptMessageFixture, ScriptsReadAndAddMessages)
{
    CoreScript script;
    // select('#', ...) tells a call that returns nothing from one that returns nil: a bad index, a
    // missing sender and a missing object each count as 0. GetMessage uses indices from 0 here,
    // unlike Lua's own tables.
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
        function add()
            queue:AddDelayedMessage(0, "Go", probe, nil)
            queue:AddDelayedMessageCustom(0, "Go2", nil, probe, "data")
        end
        function read()
            local parts = {tostring(queue:GetMessageCount()), select('#', queue:GetMessage(-1)),
                           select('#', queue:GetMessage(queue:GetMessageCount()))}
            for i = 0, queue:GetMessageCount() - 1 do
                local m = queue:GetMessage(i)
                parts[#parts + 1] = m:GetID() .. "/" .. m:GetSenderName() .. "/" .. m:GetObjectName() .. "/" ..
                                    m:GetCustomData() .. "/" .. select('#', m:GetSender()) .. select('#', m:GetObject())
            end
            return table.concat(parts, " ")
        end
    )"));
    script.SetGlobalObject("queue", mQueue);
    script.SetGlobalObject("probe", mSender);
    ASSERT_TRUE(script.GetContext().CallFunction("add")) << script.GetContext().GetLastError().GetText();
    // Without this step both messages would still be waiting and read would find none.
    mQueue->Update(0.0f);
    const char* text = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("read", 's', &text))
        << script.GetContext().GetLastError().GetText();
    // Starts with the count 2 and two bad indices. Go2 comes first because messages due together
    // arrive in reverse order; it has no sender, so its name is empty and the counts are 0 and 1.
    // Go has a sender but no object or data, giving 1 and 0.
    EXPECT_STREQ(text, "2 0 0 Go2//Sender/data/01 Go/Sender///10");
}

TEST(ScriptClasses, RegisteredByTheStartUp)
{
    // Empties the registry and the callback first, so what is found afterwards must come from
    // RegisterScriptClasses.
    ClassRegistry::Destroy();
    ScriptErrorCallbackFunction previous = ScriptErrorCallback;
    ScriptErrorCallback = nullptr;
    RegisterScriptClasses();
    for (const char* name : {"CoreScript", "ScriptMessageQueue", "ScriptMessage", "DelayedScriptMessage"})
    {
        EXPECT_NE(ClassRegistry::FindClass(name), nullptr) << name;
    }
    EXPECT_NE(ScriptErrorCallback, nullptr);
    EXPECT_EQ(ScriptMessage::StaticClassDescriptor.GetClassFlags(), 1u);
    EXPECT_EQ(DelayedScriptMessage::StaticClassDescriptor.GetClassFlags(), 1u);
    // The registry and the callback are shared by the whole test program, so the registry is
    // emptied and the earlier callback put back for the tests that follow.
    ClassRegistry::Destroy();
    ScriptErrorCallback = previous;
}
