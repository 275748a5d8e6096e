/*
 * Drives the radio player through message chains, ending speeches by marking their sound instance
 * inactive. Play picks a message by name; Update starts its speech, waits for the end, then posts
 * the name to the script queue and moves to the next message. The handle is -1 while no speech
 * runs.
 */
#include "entity/view/RadioMessage.h"

#include "core/object/ClassRegistry.h"
#include "core/script/ScriptMessage.h"
#include "sound/SoundResource.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Radio messages and a speech sound in the current database, with a script message queue to post into.
class RadioMessageTest : public EntityWorld
{
protected:
    RadioMessageTest()
    {
        mServices.mGameSystem.mScriptMessageQueue = mQueue.Get();
        AddToDatabaseInitCallback callback(mDatabase);
        mSpeech = RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback));
        (void)mSpeech->SetName(String("Speech1"));
    }
    // Lets go of the queue before mQueue, a member, is released after this body, so the inherited
    // services are not left pointing at it.
    ~RadioMessageTest() override { mServices.mGameSystem.mScriptMessageQueue = nullptr; }

    // Chains are built from the tail, since next must exist already; null ends a chain. The sound
    // is a name, so it may match no resource.
    RadioMessage* AddMessage(const char* name, const char* sound, const char* subtitle, RadioMessage* next)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* message =
            RttiCast<RadioMessage>(ClassRegistry::CreateObject(&RadioMessage::StaticClassDescriptor, callback));
        (void)message->SetName(String(name));
        message->mSoundName = sound;
        message->mSubtitle = subtitle;
        message->mNext.Reset(next);
        return message;
    }

    // Reads the queue without emptying it, so a later call lists the earlier names again.
    std::vector<std::string> Posted() const
    {
        std::vector<std::string> names;
        for (const Counted<ScriptMessage>& message : mQueue->GetReadyMessages())
        {
            names.push_back(message->GetID().GetText());
        }
        return names;
    }

    Counted<ScriptMessageQueue> mQueue{new ScriptMessageQueue()};
    SoundResource* mSpeech = nullptr;
    RadioMessagePlayer mRadio{String("Radio")};
};

// Each message of a chain posts its name when its speech ends; the next one starts on the following update.
TEST_F(RadioMessageTest, AChainPostsEachMessageWhenItsSpeechEnds)
{
    RadioMessage* second = AddMessage("Second", "Speech1", "Move out", nullptr);
    (void)AddMessage("First", "Speech1", "Hold", second);
    mRadio.Play(String("First"));
    mRadio.Update(nullptr);
    const int firstHandle = mRadio.GetHandle();
    ASSERT_NE(firstHandle, -1);
    EXPECT_EQ(mServices.mSoundPlayer.GetInstanceGroup(firstHandle), RadioMessagePlayer::kSpeechGroup);
    // The speech is still active, so this update posts nothing and stays on the message.
    mRadio.Update(nullptr);
    EXPECT_TRUE(Posted().empty());

    mServices.mSoundPlayer.SetActive(firstHandle, false);
    mRadio.Update(nullptr);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"First"}));
    EXPECT_EQ(mRadio.GetCurrent(), second);
    mRadio.Update(nullptr);
    const int secondHandle = mRadio.GetHandle();
    ASSERT_NE(secondHandle, -1);
    mServices.mSoundPlayer.SetActive(secondHandle, false);
    mRadio.Update(nullptr);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(mRadio.GetCurrent(), nullptr);
    // Two lines over all these updates: a subtitle is set once for its message, not again while
    // the speech plays.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSystem.SetSubtitleText"),
              (std::vector<std::string>{"GameSystem.SetSubtitleText Hold", "GameSystem.SetSubtitleText Move out"}));
}

// A message whose sound is missing shows its subtitle and passes on at once.
TEST_F(RadioMessageTest, AMissingSoundShowsTheSubtitleAndPassesOnAtOnce)
{
    RadioMessage* next = AddMessage("Next", "Speech1", "", nullptr);
    (void)AddMessage("Silent", "NoSuchSound", "Static", next);
    mRadio.Play(String("Silent"));
    // One update does the whole message, but the next speech waits for another, so the handle is
    // still -1.
    mRadio.Update(nullptr);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"Silent"}));
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSystem.SetSubtitleText"),
              (std::vector<std::string>{"GameSystem.SetSubtitleText Static"}));
    EXPECT_EQ(mRadio.GetCurrent(), next);
    EXPECT_EQ(mRadio.GetHandle(), -1);
}

// Playing another name cuts the speech; a name that finds nothing leaves the radio idle.
TEST_F(RadioMessageTest, PlayingAnUnknownNameCutsTheSpeechAndIdles)
{
    (void)AddMessage("Talk", "Speech1", "", nullptr);
    mRadio.Play(String("Talk"));
    mRadio.Update(nullptr);
    const int handle = mRadio.GetHandle();
    ASSERT_NE(handle, -1);
    mRadio.Play(String("Nobody"));
    // Play itself stops the old speech, with no update in between, even when the new name finds
    // nothing.
    EXPECT_EQ(mServices.mSoundPlayer.FindInstance(handle), nullptr);
    EXPECT_EQ(mRadio.GetCurrent(), nullptr);
    // A cut speech does not count as ended, so Talk is never posted.
    mRadio.Update(nullptr);
    EXPECT_TRUE(Posted().empty());
}

} // namespace
