/*
 * Checks the sound objects by their recorded state, with no sound device behind them: attribute
 * texts, the binding of an instance to a resource and a manager, and what a start or an update
 * writes into the voice. The tests create objects through the class registry that the fixture sets
 * up, hold them by reference, drive them by direct calls or messages, and then read their fields.
 * An instance needs a resource with a length before Play can succeed, so the tests that start
 * sounds give it one first. The resource's play count serves as the record of starts.
 */
#include "sound/SoundInstance.h"

#include "base/containers/String.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/streaming/CoreRegistration.h"
#include "sound/InterleavedSoundStream.h"
#include "sound/ReverbZone.h"
#include "sound/SoundManager.h"
#include "sound/SoundRegistration.h"
#include "sound/SoundResource.h"
#include "tests/sound/SoundClassScope.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The sound classes without a device: attributes, binding, positions, choices.
class SoundClassesTest : public testing::Test
{
protected:
    // The class comes from T alone; the name argument is ignored.
    template <typename T>
    static T* Create(const char*)
    {
        return SoundClassScope::Create<T>();
    }

    // Reads an attribute back as text. A failed read is recorded as a test failure but does not
    // stop the test, and the result is a copy that outlives the local String.
    static std::string Text(SerializableObject& object, const char* attribute)
    {
        String text;
        EXPECT_TRUE(object.GetAttributeText(attribute, text));
        return text.GetText();
    }

    // A resource whose sound is long enough to start (it has no device handle, so it never plays).
    static void GiveLength(SoundResource& resource, uint32_t samples) { resource.mHwSound.mLengthSamples = samples; }

    // Registers the sound classes for each test. As a fixture member it outlives the objects held
    // in a test body, so they are released while their classes are still registered.
    SoundClassScope mClasses;
};

// One instance goes through the cases in order, so each starts from the value the previous one
// left. "maybe" follows "OFF" and still gives Default, which shows that an unknown text resets the
// attribute instead of leaving it alone; the set call reports success even then.
TEST_F(SoundClassesTest, LoopingAndModeTextsReadWithoutRegardToCaseAndWriteBackTheirNames)
{
    struct Case
    {
        const char* mAttribute;
        const char* mText;
        const char* mWrittenBack;
    };
    const Case cases[] = {
        {"Sound.Looping", "True", "On"},
        {"Sound.Looping", "TRUE", "On"},
        {"Sound.Looping", "on", "On"},
        {"Sound.Looping", "false", "Off"},
        {"Sound.Looping", "OFF", "Off"},
        {"Sound.Looping", "maybe", "Default"},
        {"Sound.Mode", "nonpositional", "NonPositional"},
        {"Sound.Mode", "2D", "3DPositional"},
        {"Sound.Mode", "NonPositional", "NonPositional"},
        {"Sound.Mode", "", "3DPositional"},
    };
    Held<SoundInstance> instance(Create<SoundInstance>("SoundInstance"));
    ASSERT_NE(instance.Get(), nullptr);
    EXPECT_EQ(Text(*instance.Get(), "Sound.Mode"), "3DPositional");
    EXPECT_EQ(Text(*instance.Get(), "Sound.Looping"), "Default");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mAttribute) + " = " + c.mText);
        ASSERT_TRUE(instance->SetAttributeText(c.mAttribute, String(c.mText)));
        EXPECT_EQ(Text(*instance.Get(), c.mAttribute), c.mWrittenBack);
    }
}

TEST_F(SoundClassesTest, LoopingFollowsTheResourceOnlyWhileTheInstanceSaysDefault)
{
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    Held<SoundInstance> instance(Create<SoundInstance>("SoundInstance"));
    // With no resource bound, Default has nothing to follow and means not looping.
    EXPECT_FALSE(instance->IsLooping());
    instance->SetResource(resource.Get());
    resource->SetDefaultLooping(true);
    EXPECT_TRUE(instance->IsLooping());
    instance->SetLooping(SoundInstance::kLoopOff);
    EXPECT_FALSE(instance->IsLooping());
    // The resource now says the opposite of the instance, so the result below can only come from
    // the instance's own setting.
    resource->SetDefaultLooping(false);
    instance->SetLooping(SoundInstance::kLoopOn);
    EXPECT_TRUE(instance->IsLooping());
}

TEST_F(SoundClassesTest, UpdatesGiveTheVoiceTheVelocityOfTheMoveAndAStartGivesItNone)
{
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    GiveLength(*resource.Get(), 100);
    Held<SoundInstance> instance(Create<SoundInstance>("SoundInstance"));
    instance->SetResource(resource.Get());
    instance->SetTranslation(1, 2, 3);
    ASSERT_TRUE(instance->Play(0));
    EXPECT_EQ(instance->mVoice.mVelocity.x, 0.0f);

    instance->SetTranslation(1, 4, 3);
    MsgUpdate update;
    update.mDelta = 0.5f;
    instance->OnUpdate(update);
    // The move from y = 2 to y = 4 in 0.5 seconds gives 4 units per second.
    EXPECT_FLOAT_EQ(instance->mVoice.mVelocity.y, 4.0f);
    EXPECT_FLOAT_EQ(instance->mVoice.mPosition.y, 4.0f);
    EXPECT_EQ(instance->mVoice.mVelocity.w, 0.0f);

    // A paused frame leaves everything; the next step divides the whole move since the last processed update.
    instance->SetTranslation(1, 6, 3);
    // A zero delta must be skipped: it cannot divide the move, and the position of the last
    // processed update has to stay as the base for the next one.
    update.mDelta = 0.0f;
    instance->OnUpdate(update);
    EXPECT_FLOAT_EQ(instance->mVoice.mPosition.y, 4.0f);
    instance->SetTranslation(1, 8, 3);
    update.mDelta = 1.0f;
    instance->OnUpdate(update);
    // From 4 to 8 in one second is 4. Had the paused frame moved the base to 6, this would be 2.
    EXPECT_FLOAT_EQ(instance->mVoice.mVelocity.y, 4.0f);

    // A teleport then a start: new position, no velocity.
    instance->SetTranslation(100, 0, 0);
    // Without the reset at a start, the jump from x = 1 to x = 100 would count as movement and
    // give the voice a large velocity.
    ASSERT_TRUE(instance->Play(0));
    EXPECT_FLOAT_EQ(instance->mVoice.mPosition.x, 100.0f);
    EXPECT_EQ(instance->mVoice.mVelocity.x, 0.0f);
    EXPECT_EQ(instance->mVoice.mVelocity.y, 0.0f);
    EXPECT_EQ(resource->mPlayCount, 2u);
}

TEST_F(SoundClassesTest, PlayRefusesAMissingResourceAndAPositionPastTheEndButCountsTheStart)
{
    Held<SoundInstance> instance(Create<SoundInstance>("SoundInstance"));
    // With no resource there is no play count to raise, so this attempt is missing from the total
    // at the end.
    EXPECT_FALSE(instance->Play(0));
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    GiveLength(*resource.Get(), 100);
    instance->SetResource(resource.Get());
    // Positions run from 0 to length - 1, so with 100 samples 100 is refused and 99 accepted. The
    // refused start leaves the voice's state at Running, without a start request.
    EXPECT_FALSE(instance->Play(100));
    EXPECT_EQ(instance->mVoice.mState, HwSoundInstance::Running);
    EXPECT_TRUE(instance->Play(99));
    EXPECT_EQ(instance->mVoice.mState, HwSoundInstance::StartRequested);
    // Both attempts made with the resource bound are counted, including the refused one.
    EXPECT_EQ(resource->mPlayCount, 2u);
}

// A start needs both the flag set to true and the start context; the first two calls each lack one
// of them and leave the count at 0.
TEST_F(SoundClassesTest, AutoStartStartsAtOnceOnlyInTheStartContext)
{
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    GiveLength(*resource.Get(), 100);
    Held<SoundInstance> instance(Create<SoundInstance>("SoundInstance"));
    instance->SetResource(resource.Get());
    instance->SetAutoStart(true, 0);
    EXPECT_EQ(resource->mPlayCount, 0u);
    instance->SetAutoStart(false, SoundInstance::kStartNowContext);
    EXPECT_EQ(resource->mPlayCount, 0u);
    instance->SetAutoStart(true, SoundInstance::kStartNowContext);
    EXPECT_EQ(resource->mPlayCount, 1u);
    EXPECT_TRUE(instance->GetAutoStart());
    // A designer's change through the attribute system is such a change.
    ASSERT_TRUE(instance->SetAttributeText("Sound.AutoStart", String("true")));
    EXPECT_EQ(resource->mPlayCount, 2u);
    // Applying the attributes again at MsgInit starts it once, not twice.
    MsgInit init;
    instance->OnInit(init);
    EXPECT_EQ(resource->mPlayCount, 3u);
}

TEST_F(SoundClassesTest, BindingCountsTheResourceAndUnbindingKeepsTheManager)
{
    Held<SoundManager> manager(Create<SoundManager>("SoundManager"));
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    manager->AddObject(resource.Get());
    EXPECT_EQ(resource->mManager, manager.Get());
    // Taken after the manager has the resource, so the difference below comes from the instance
    // alone.
    int before = resource->GetReferenceCount();
    Held<SoundInstance> instance(Create<SoundInstance>("SoundInstance"));
    instance->SetResource(resource.Get());
    // Binding the same resource again must not add a second reference, or the single unbinding
    // below would leave one behind.
    instance->SetResource(resource.Get());
    EXPECT_EQ(resource->GetReferenceCount(), before + 1);
    // The instance was never given a manager directly; it takes over the resource's when it is
    // bound.
    EXPECT_EQ(instance->mManager, manager.Get());
    instance->SetResource(nullptr);
    EXPECT_EQ(resource->GetReferenceCount(), before);
    EXPECT_EQ(instance->mResource, nullptr);
    EXPECT_EQ(instance->mManager, manager.Get());
    // Empties the manager's list while manager and resource are both still held, ahead of their
    // release at the end of the test.
    manager->RemoveAllObjects();
}

// Unlike the looping and mode texts, these are compared with regard to case. "hall" comes right
// after "Hall" and gives 0, so a text that does not match sets the type back to None instead of
// keeping 5.
TEST_F(SoundClassesTest, ReverbZoneTypesMatchExactlyAndDefaultsAreSet)
{
    Held<ReverbZone> zone(Create<ReverbZone>("ReverbZone"));
    ASSERT_NE(zone.Get(), nullptr);
    EXPECT_EQ(Text(*zone.Get(), "Reverb.Type"), "None");
    EXPECT_EQ(zone->mReverbVolume, 0.5f);
    EXPECT_EQ(zone->mReverbDelay, 1);
    EXPECT_EQ(zone->mReverbFeedback, 1);
    struct Case
    {
        const char* mText;
        int32_t mType;
        const char* mWrittenBack;
    };
    const Case cases[] = {{"Hall", 5, "Hall"}, {"hall", 0, "None"}, {"Flange", 10, "Flange"},
                          {"Room", 1, "Room"}, {"Cave", 0, "None"}, {"StudioC", 4, "StudioC"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        ASSERT_TRUE(zone->SetAttributeText("Reverb.Type", String(c.mText)));
        EXPECT_EQ(zone->mReverbType, c.mType);
        EXPECT_EQ(Text(*zone.Get(), "Reverb.Type"), c.mWrittenBack);
    }
}

TEST_F(SoundClassesTest, InterleavedStreamNamesChannelsLoopsByDefaultAndRefusesChannelEight)
{
    Held<InterleavedSoundStream> stream(Create<InterleavedSoundStream>("InterleavedSoundStream"));
    ASSERT_NE(stream.Get(), nullptr);
    EXPECT_EQ(std::string(stream->GetName().GetText()), "InterleavedSoundStream");
    EXPECT_TRUE(stream->GetLooping());
    EXPECT_EQ(stream->mHwSound.mType, HwSoundResource::kInterleaved);
    // The stream's voice is bound to the stream's own sound from creation, so no separate resource
    // has to be set.
    EXPECT_EQ(stream->mVoice.GetResource(), &stream->mHwSound);
    // Names are separated by line breaks, and empty lines are dropped: the doubled break and the
    // one at the end add no entries, so "birds" is channel 1, not 2.
    ASSERT_TRUE(stream->SetAttributeText("Sound.Names", String("wind\n\nbirds\n")));
    ASSERT_EQ(stream->mChannelNames.GetCount(), 2);
    EXPECT_EQ(std::string(stream->mChannelNames[0].GetText()), "wind");
    EXPECT_EQ(std::string(stream->mChannelNames[1].GetText()), "birds");
    // Channel 8 is out of range: reading reports it with -1 and setting with false.
    EXPECT_EQ(stream->GetChannelVolume(8), -1.0f);
    EXPECT_FALSE(stream->SetChannelVolume(8, 1.0f));
    // No data yet: nothing to start.
    EXPECT_FALSE(stream->Play(0));
}

} // namespace
