#include "ai/agents/AISignalManager.h"

#include "ai/AILibrary.h"
#include "ai/agents/AISignalType.h"
#include "base/containers/Counted.h"
#include "core/object/AttributeRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class AnyObject : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
};

AnyObject gAnything;

struct SignalFixture : testing::Test
{
    static void SetUpTestSuite() { RegisterAI(); }

    AISignalType* AddType(const char* name, int32_t voice, float delay = 6.0f, float priority = 0.5f)
    {
        auto* type = new AISignalType();
        (void)type->SetName(String(name));
        type->mVoiceId = voice;
        type->mDelay = delay;
        type->mPriority = priority;
        mManager->AddObject(type);
        return type;
    }
    // Says the line at the time when it may be said; answers whether it was.
    bool Say(AISignalType* type, float time)
    {
        const AISignal signal(type, nullptr, AIObjectRef(), AIObjectRef(), time);
        if (!mManager->MayBeSaid(signal, AIObjectRef()))
        {
            return false;
        }
        mManager->Record(signal, time);
        return true;
    }

    Counted<AISignalManager> mManager{new AISignalManager()};
};

} // namespace

TEST_F(SignalFixture, TypesAreFoundByExactNameAndVoice)
{
    AISignalType* first = AddType("msg_enemy_spotted", 0);
    AISignalType* second = AddType("msg_enemy_spotted", 1);
    EXPECT_EQ(mManager->FindType(String("msg_enemy_spotted"), 0), first);
    EXPECT_EQ(mManager->FindType(String("msg_enemy_spotted"), 1), second);
    EXPECT_EQ(mManager->FindType(String("msg_enemy_spotted"), 2), nullptr);
    EXPECT_EQ(mManager->FindType(String("MSG_ENEMY_SPOTTED"), 0), nullptr);
    EXPECT_EQ(mManager->FindType(String("msg_enemy_spotted"), -1), nullptr);
}

// Repeats by name within the delay are refused, whatever the voice; urgent lines never are.
TEST_F(SignalFixture, RepeatsWithinTheDelayAreRefused)
{
    struct Case
    {
        const char* mName;
        int32_t mSecondVoice;
        float mPriority;
        float mGap;
        bool mSaid;
    };
    const Case cases[] = {
        {"5 s apart with delay 6", 0, 0.5f, 5.0f, false},    {"7 s apart with delay 6", 0, 0.5f, 7.0f, true},
        {"exactly the delay apart", 0, 0.5f, 6.0f, false},   {"another voice 2 s apart", 1, 0.5f, 2.0f, false},
        {"priority 0.99 right after", 0, 0.99f, 0.0f, true}, {"priority 0.98 right after", 0, 0.98f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mManager = Counted<AISignalManager>(new AISignalManager());
        AISignalType* first = AddType("msg_cover_me", 0, 6.0f, c.mPriority);
        AISignalType* second = c.mSecondVoice == 0 ? first : AddType("msg_cover_me", 1, 6.0f, c.mPriority);
        ASSERT_TRUE(Say(first, 100.0f));
        EXPECT_EQ(Say(second, 100.0f + c.mGap), c.mSaid);
    }
}

// A slot more than 10 s old ends the search: older lines are not looked at, even within a longer delay.
TEST_F(SignalFixture, OldLinesEndTheSearch)
{
    AISignalType* slow = AddType("msg_slow", 0, 30.0f);
    AISignalType* other = AddType("msg_other", 0, 0.0f);
    ASSERT_TRUE(Say(slow, 0.0f));
    EXPECT_FALSE(Say(slow, 9.0f));
    EXPECT_TRUE(Say(slow, 11.0f));
    // The newest slot (other at 22) is 3 s old, the next (slow at 11) 14 s: the search ends there.
    ASSERT_TRUE(Say(other, 22.0f));
    EXPECT_TRUE(Say(slow, 25.0f));
}

TEST_F(SignalFixture, TheRingKeepsTheLast50Lines)
{
    AISignalType* type = AddType("msg_line", 0, 0.0f);
    for (int i = 0; i < 51; ++i)
    {
        ASSERT_TRUE(Say(type, static_cast<float>(i)));
    }
    EXPECT_EQ(mManager->GetNext(), 1);
    EXPECT_EQ(mManager->GetSlot(0).mTime, 50.0f);
    EXPECT_EQ(mManager->GetSlot(1).mTime, 1.0f);
}

// Nobody radios himself; a line without type is never said.
TEST_F(SignalFixture, LinesAboutTheSenderOrWithoutTypeAreRefused)
{
    AISignalType* type = AddType("msg_line", 0);
    Counted<AISignalManager> object(new AISignalManager());
    const AIObjectRef self(&gAnything, object.Get());
    EXPECT_FALSE(mManager->MayBeSaid(AISignal(type, nullptr, self, AIObjectRef(), 1.0f), self));
    EXPECT_TRUE(mManager->MayBeSaid(AISignal(type, nullptr, AIObjectRef(), self, 1.0f), self));
    EXPECT_FALSE(mManager->MayBeSaid(AISignal(), self));
    const AISignal empty;
    EXPECT_EQ(empty.GetDelay(), 6.0f);
    EXPECT_EQ(empty.GetGestureId(), -1);
    EXPECT_EQ(empty.mTime, -1000.0f);
}

// Forgetting an object nulls it in every slot; forgetting an agent clears it as sender too.
TEST_F(SignalFixture, ForgettingClearsTheRing)
{
    AISignalType* type = AddType("msg_line", 0);
    Counted<AISignalManager> target(new AISignalManager());
    const AIObjectRef about(&gAnything, target.Get());
    auto* sender = reinterpret_cast<AIAgent*>(target.Get());
    mManager->Record(AISignal(type, sender, about, about, 1.0f), 1.0f);
    mManager->ForgetObject(about);
    EXPECT_EQ(mManager->GetSlot(0).mAbout1, AIObjectRef());
    EXPECT_EQ(mManager->GetSlot(0).mSender, sender);
    mManager->Record(AISignal(type, sender, about, AIObjectRef(), 2.0f), 2.0f);
    mManager->ForgetAgent(sender, about);
    EXPECT_EQ(mManager->GetSlot(1).mSender, nullptr);
    EXPECT_EQ(mManager->GetSlot(1).mAbout1, AIObjectRef());
}

// "Gesture Direction" reads its names in any letter case and refuses other text.
TEST_F(SignalFixture, GestureDirectionsReadIgnoringCase)
{
    Counted<AISignalType> type(new AISignalType());
    AttributeRecord* attribute = type->FindAttribute("General.Gesture Direction");
    ASSERT_NE(attribute, nullptr);
    EXPECT_TRUE(attribute->FromText(type.Get(), String("point"), 0));
    EXPECT_EQ(type->mGestureDirection, AISignalType::kGesturePoint);
    EXPECT_FALSE(attribute->FromText(type.Get(), String("north"), 0));
    EXPECT_EQ(type->mGestureDirection, AISignalType::kGesturePoint);
}
