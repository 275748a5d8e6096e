/*
 * Loads animations from object files and checks what arrives: loop mode, text and sound events
 * with their conditions, and a collection's references. Such a test fills a CoreFileWriter with
 * records and objects, passes it to Load, then picks the results out of mLoaded by index. The
 * other tests build animations and events directly, to check memory sizes, copying, assignment and
 * reference replacement. Ownership is checked through reference counts, either as exact numbers or
 * against a loaded object that nothing refers to.
 */
#include "anim/statemachine/AnimationResource.h"

#include "anim/AnimLibrary.h"
#include "anim/statemachine/AnimationCollectionResource.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/AnimationFakes.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace CoreFileType;

class AnimationResourceTest : public AnimObjectFileTest
{
protected:
    AnimationResourceTest()
    {
        RegisterAnim();
        ClassRegistry::RegisterClass(&FakeSound::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FakeAnimation::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FakeStateManager::StaticClassDescriptor);
    }

    // The record of FakeAnimation with the attributes of every animation.
    static CoreFileWriter::Record& AddAnimations(CoreFileWriter& writer)
    {
        CoreFileWriter::Record& record = writer.AddRecord("FakeAnimation");
        record.AddEntry("Animation.Loop Mode", Code("LPMD"), SizeWord(1, 4))
            .AddEntry("Actions.Events", kRecordArray, SizeWord(1, AnimationEvent::kFileWidth))
            .AddEntry("Actions.Sounds", kRecordArray, SizeWord(1, AnimationSoundEvent::kFileWidth));
        return record;
    }

    // Gives the object at this position of mLoaded. Positions follow the order in which records
    // and objects are added, not the object ids: the collection test writes ids 1, 3 and 2 and
    // finds them at 0, 1 and 2. Past the end the result is null, so a short load fails a null
    // check instead of reading outside the array.
    template <typename T>
    T* Loaded(int index)
    {
        return index < mLoaded.GetCount() ? RttiCast<T>(mLoaded[index]) : nullptr;
    }
};
} // namespace

TEST_F(AnimationResourceTest, LoopModeEventsAndSoundsComeFromTheObjectFile)
{
    CoreFileWriter writer;
    writer.AddRecord("FakeSound").AddObject(1);
    CoreFileWriter::Record& animations = AddAnimations(writer);
    // An event is written as text, time and condition source, a sound event with a reference in
    // place of the text. The values carry no names, so their order here has to match the order in
    // which they are read.
    animations.AddObject(2)
        .Set("Animation.Loop Mode", CoreFileValue::Ints({kLoopModePingPong}))
        .Set("Actions.Events", CoreFileValue::Structs({CoreFileData().String("footstep").F32(0.25f).String(""),
                                                       CoreFileData().String("hit").F32(0.5f).String("at 12")}))
        .Set("Actions.Sounds",
             CoreFileValue::Structs({CoreFileData().Reference(CoreFileReference::Local(1)).F32(0.1f).String(""),
                                     CoreFileData().Reference(CoreFileReference::None()).F32(0.3f).String("each 6")}));
    // An animation of a record without the attributes keeps their defaults.
    writer.AddRecord("FakeAnimation").AddObject(3);
    ASSERT_TRUE(Load(writer));
    FakeSound* sound = Loaded<FakeSound>(0);
    FakeAnimation* animation = Loaded<FakeAnimation>(1);
    FakeAnimation* plain = Loaded<FakeAnimation>(2);
    ASSERT_TRUE(sound != nullptr && animation != nullptr && plain != nullptr);

    EXPECT_EQ(animation->GetLoopMode(), kLoopModePingPong);
    const Array<AnimationEvent>& events = animation->GetEvents();
    ASSERT_EQ(events.GetCount(), 2);
    EXPECT_EQ(events[0].mText, "footstep");
    EXPECT_EQ(events[0].mTime, 0.25f);
    EXPECT_FALSE(events[0].mCondition);
    EXPECT_EQ(events[1].mText, "hit");
    ASSERT_TRUE(events[1].mCondition);
    EXPECT_EQ(events[1].mCondition->GetSourceText(), "at 12");
    // Compiled on first use only.
    EXPECT_EQ(events[1].mCondition->GetState(), Expression::kSourceSet);

    const Array<AnimationSoundEvent>& sounds = animation->GetSounds();
    ASSERT_EQ(sounds.GetCount(), 2);
    EXPECT_EQ(sounds[0].GetSound(), sound);
    // Loading leaves the sound in the event itself, so no slot is set yet.
    EXPECT_EQ(sounds[0].mSlot, AnimationSoundEvent::kNoSlot);
    EXPECT_EQ(sounds[0].mTime, 0.1f);
    EXPECT_FALSE(sounds[0].mCondition);
    EXPECT_EQ(sounds[1].GetSound(), nullptr);
    ASSERT_TRUE(sounds[1].mCondition);
    EXPECT_EQ(sounds[1].mCondition->GetSourceText(), "each 6");
    // One more reference than an object nothing refers to: the sound event's.
    EXPECT_EQ(sound->GetReferenceCount(), plain->GetReferenceCount() + 1);

    EXPECT_EQ(plain->GetLoopMode(), kLoopModeHold);
    EXPECT_TRUE(plain->GetEvents().IsEmpty());
    EXPECT_TRUE(plain->GetSounds().IsEmpty());
}

TEST_F(AnimationResourceTest, ASoundEventNamingSomethingOtherThanAResourceStaysEmpty)
{
    SystemReportCapture reports;
    CoreFileWriter writer;
    writer.AddRecord("FakeStateManager").AddObject(1);
    AddAnimations(writer).AddObject(2).Set(
        "Actions.Sounds",
        CoreFileValue::Structs({CoreFileData().Reference(CoreFileReference::Local(1)).F32(0.1f).String("")}));
    // Object 1 is in the file, but its class is not one a sound event accepts. The load still
    // succeeds, the event is kept with a null sound, and the mismatch is reported.
    EXPECT_TRUE(Load(writer));
    FakeAnimation* animation = Loaded<FakeAnimation>(1);
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->GetSounds().GetCount(), 1);
    EXPECT_EQ(animation->GetSounds()[0].GetSound(), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("A reference of a record to"));
}

TEST_F(AnimationResourceTest, TheMemorySizeCountsBothEventArraysCapacity)
{
    Held<FakeAnimation> animation(new FakeAnimation());
    // The base for the sum below. Reserve adds capacity but no elements, so a size worked out from
    // the element counts would not change.
    uint32_t bare = animation->GetMemorySize();
    animation->GetEvents().Reserve(3);
    animation->GetSounds().Reserve(2);
    EXPECT_EQ(animation->GetMemorySize(), bare + 3 * sizeof(AnimationEvent) + 2 * sizeof(AnimationSoundEvent));
    EXPECT_EQ(animation->GetLengthFor(nullptr), animation->GetLength());
}

TEST_F(AnimationResourceTest, ACollectionHoldsItsAnimationsAndCountsOneReferenceEach)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& animations = AddAnimations(writer);
    animations.AddObject(1);
    animations.AddObject(3);
    CoreFileWriter::Record& collections = writer.AddRecord("AnimationCollectionResource");
    collections.AddEntry("General.Animations", kResourceReferenceList, SizeWord(4, 4));
    collections.AddObject(2).Set("General.Animations",
                                 CoreFileValue::References({CoreFileReference::Local(1), CoreFileReference::Local(1)}));
    ASSERT_TRUE(Load(writer));
    FakeAnimation* animation = Loaded<FakeAnimation>(0);
    FakeAnimation* unlisted = Loaded<FakeAnimation>(1);
    auto* collection = Loaded<AnimationCollectionResource>(2);
    ASSERT_TRUE(animation != nullptr && unlisted != nullptr && collection != nullptr);
    ASSERT_EQ(collection->GetAnimations().GetCount(), 2);
    EXPECT_EQ(collection->GetAnimations()[1], animation);
    // Both animations were loaded the same way, so what the loading itself holds cancels out. The
    // difference of 2 is the collection's: it lists the same animation twice and counts a
    // reference for each entry.
    EXPECT_EQ(animation->GetReferenceCount(), unlisted->GetReferenceCount() + 2);
    EXPECT_EQ(collection->GetMemorySize(),
              sizeof(AnimationCollectionResource) +
                  static_cast<size_t>(collection->GetAnimations().GetCapacity()) * sizeof(AnimationResource*));
    // Destroying the collection gives its references back.
    Held<FakeAnimation> keep(animation);
    // The references in mLoaded are given back and its pointers dropped, then the database lets
    // go. Only after both can the collection be destroyed and release its two references. The
    // handle keeps the animation alive meanwhile, and its reference is the one counted at the end.
    for (CoreObject* object : mLoaded)
    {
        object->Release();
    }
    mLoaded.Clear(false);
    mDatabase->RemoveAllObjects();
    EXPECT_EQ(animation->GetReferenceCount(), 1);
}

TEST(AnimationEvents, CopiesShareTheConditionAndCountTheSound)
{
    Held<FakeSound> sound(new FakeSound());
    AnimationEvent event;
    event.mTime = 0.5f;
    event.mText = "hit";
    event.mCondition.SetSource("at 12");
    {
        AnimationEvent copy(event);
        EXPECT_EQ(copy.mCondition.Get(), event.mCondition.Get());
        EXPECT_EQ(event.mCondition->GetReferenceCount(), 2);
        EXPECT_TRUE(copy == event);
        copy.mTime = 0.6f;
        EXPECT_FALSE(copy == event);
    }
    EXPECT_EQ(event.mCondition->GetReferenceCount(), 1);
    // Text events hold no references.
    Array<CoreObject*> references;
    event.CollectReferences(references);
    EXPECT_TRUE(references.IsEmpty());

    AnimationSoundEvent soundEvent;
    soundEvent.SetSound(sound.Get());
    soundEvent.mSlot = 3;
    soundEvent.mCondition = event.mCondition;
    {
        AnimationSoundEvent copy(soundEvent);
        EXPECT_EQ(copy.GetSound(), sound.Get());
        EXPECT_EQ(copy.mSlot, 3);
        EXPECT_EQ(sound->GetReferenceCount(), 3);
        EXPECT_EQ(event.mCondition->GetReferenceCount(), 3);
        AnimationSoundEvent assigned;
        assigned = copy;
        EXPECT_EQ(sound->GetReferenceCount(), 4);
        // Self-assignment must neither drop nor add a reference: the count stays 4, for the
        // handle, soundEvent, copy and assigned.
        assigned = assigned;
        EXPECT_EQ(sound->GetReferenceCount(), 4);
        EXPECT_TRUE(assigned == soundEvent);
    }
    EXPECT_EQ(sound->GetReferenceCount(), 2);
    soundEvent.CollectReferences(references);
    // The array was still empty after the text event, so this one entry is the sound. The
    // condition is reference counted too but is not listed.
    ASSERT_EQ(references.GetCount(), 1);
    EXPECT_EQ(references[0], sound.Get());

    // Replacing touches the sound alone, and only when it is the old object.
    Held<FakeSound> other(new FakeSound());
    // The arguments are the old object, then the new one. The event does not hold other yet, so
    // nothing changes here; the second call matches and moves the reference, leaving sound with 1
    // and other with 2.
    soundEvent.ReplaceReferences(other.Get(), sound.Get());
    EXPECT_EQ(soundEvent.GetSound(), sound.Get());
    soundEvent.ReplaceReferences(sound.Get(), other.Get());
    EXPECT_EQ(soundEvent.GetSound(), other.Get());
    EXPECT_EQ(sound->GetReferenceCount(), 1);
    EXPECT_EQ(other->GetReferenceCount(), 2);
    EXPECT_EQ(soundEvent.mSlot, 3);
}
