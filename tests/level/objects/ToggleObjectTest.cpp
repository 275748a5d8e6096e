/*
 * Exercises a lever that rests, then swaps between up and down, and checks its state, animation,
 * sound, trigger event, script method and checkpoint record. A toggle changes the state at once,
 * while the matching animation and sound start at the next update, so the tests send an update
 * before they look at either. Animations count the instances made of them, and sounds are read
 * back from the transcript of the fixture's services.
 */
#include "level/objects/ToggleObject.h"

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "core/script/CoreScript.h"
#include "entity/core/MsgTriggerEvent.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "sound/SoundResource.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/ScriptTestSupport.h"

namespace
{

// A one-second animation that counts the instances made of it: each start makes one.
class CountedAnimation : public SkeletonBaseAnimationResource
{
public:
    float GetLength() const override { return 1.0f; }
    AnimationInstance* CreateInstance(const AnimationStateContext*) override
    {
        // The count rises per start, not per update, so a test can tell an animation that was
        // restarted from one that plays on.
        ++mMade;
        return new SkeletonAnimationInstance(this);
    }
    int mMade = 0;
};

// A skinned model with a box and nothing to draw.
class BoxSkinnedMesh : public SkinnedMeshResource
{
public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
    const Box* GetLocalBounds() override { return &mBox; }
    void DrawRecord(RenderView*, ::DrawRecord&) override {}
    Box mBox = Box(Vector3(-0.3f, -0.3f, 0.0f), Vector3(0.3f, 0.3f, 0.2f));
};

// Holds one mesh, three animations and two sounds that the levers of a test share. The Counted
// members keep them alive for as long as the fixture lives.
class ToggleObjectTest : public LevelObjectFixture
{
protected:
    ToggleObjectTest()
    {
        mMesh.Reset(new BoxSkinnedMesh());
        for (Counted<CountedAnimation>* animation : {&mRest, &mUp, &mDown})
        {
            animation->Reset(new CountedAnimation());
        }
        mSoundUp.Reset(new SoundResource());
        // The names end up in the transcript lines, which is how a test tells the up sound from
        // the down sound.
        mSoundUp->SetName(String("Creak"));
        mSoundDown.Reset(new SoundResource());
        mSoundDown->SetName(String("Clunk"));
    }

    // The rest animation and both sounds are set whatever the arguments, so a lever without a mesh
    // or without up and down animations lacks nothing else.
    ToggleObject* MakeLever(bool withMesh = true, bool withAnimations = true)
    {
        auto* lever = Make<ToggleObject>("Lever");
        if (withMesh)
        {
            lever->SetResource(mMesh.Get(), 0);
        }
        lever->SetDefaultAnimation(mRest.Get(), 0);
        if (withAnimations)
        {
            lever->mAnimationUp.Reset(mUp.Get());
            lever->mAnimationDown.Reset(mDown.Get());
        }
        lever->mSoundUp.Reset(mSoundUp.Get());
        lever->mSoundDown.Reset(mSoundDown.Get());
        lever->SetTranslation(1.0f, 2.0f, 3.0f);
        Init(lever);
        // Init itself writes to the transcript, for one the registration of the two sounds.
        // Clearing it afterwards leaves just what the test causes.
        mServices.mTranscript.Clear();
        return lever;
    }
    static void Update(ToggleObject* lever)
    {
        MsgUpdate update;
        update.mDelta = 1.0f / 30.0f;
        (void)lever->SendMessage(update);
    }
    static void Event(ToggleObject* lever, const char* name)
    {
        MsgTriggerEvent event;
        event.mEventName = String(name);
        (void)lever->SendMessage(event);
    }
    std::vector<std::string> Sounds() const
    {
        // Filters by the start of the line, so that other service calls do not disturb the
        // comparison. The lines stay in the order of the calls.
        return mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance");
    }

    Counted<BoxSkinnedMesh> mMesh;
    Counted<CountedAnimation> mRest;
    Counted<CountedAnimation> mUp;
    Counted<CountedAnimation> mDown;
    Counted<SoundResource> mSoundUp;
    Counted<SoundResource> mSoundDown;
};

TEST_F(ToggleObjectTest, TogglesFromRestUpThenBetweenUpAndDown)
{
    ToggleObject* lever = MakeLever();
    EXPECT_TRUE(lever->IsPlaying(ToggleObject::kRest));
    // Rest is the starting state and is not returned to: the third toggle goes from down to up.
    const int32_t expected[] = {ToggleObject::kUp, ToggleObject::kDown, ToggleObject::kUp};
    for (int32_t state : expected)
    {
        SCOPED_TRACE(state);
        lever->Toggle();
        // The state is checked before the update and the animation after it, because the toggle
        // alone does not start the animation.
        EXPECT_EQ(lever->GetToggleState(), state);
        Update(lever);
        EXPECT_TRUE(lever->IsPlaying(state));
    }
    // Up was entered twice and down once, and each entry made exactly one instance.
    EXPECT_EQ(mUp->mMade, 2);
    EXPECT_EQ(mDown->mMade, 1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"GameSoundPlayer.CreateInstance null Creak group 6 attached",
                                                  "GameSoundPlayer.CreateInstance null Clunk group 6 attached",
                                                  "GameSoundPlayer.CreateInstance null Creak group 6 attached"}));
}

TEST_F(ToggleObjectTest, TwoTogglesInOneUpdatePlayOnlyTheFinalState)
{
    ToggleObject* lever = MakeLever();
    // The state goes from rest through up to down before any update runs, so up is never seen by
    // one and neither its animation nor its sound starts.
    lever->Toggle();
    lever->Toggle();
    Update(lever);
    // The second update shows that the down animation and sound are not started again.
    Update(lever);
    EXPECT_EQ(mUp->mMade, 0);
    EXPECT_EQ(mDown->mMade, 1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"GameSoundPlayer.CreateInstance null Clunk group 6 attached"}));
}

TEST_F(ToggleObjectTest, WithoutAnAnimationTheSoundStartsOncePerChange)
{
    ToggleObject* lever = MakeLever(true, false);
    lever->Toggle();
    // With no up animation the playing one never matches the new state. Ten updates show that this
    // mismatch does not start the sound again each time.
    for (int i = 0; i < 10; ++i)
    {
        Update(lever);
    }
    // The state changed and the rest animation plays on.
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kUp);
    EXPECT_TRUE(lever->IsPlaying(ToggleObject::kRest));
    EXPECT_EQ(Sounds().size(), 1u);
    lever->Toggle();
    Update(lever);
    Update(lever);
    EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(ToggleObjectTest, OnlyTheWholeNameToggleInAnyCaseToggles)
{
    struct Case
    {
        const char* mName;
        bool mToggles;
    };
    // The near misses differ in length both ways: "toggles" would pass a comparison of the first
    // six letters, and "togg" one that stops at the end of the shorter name.
    const Case cases[] = {{"toggle", true}, {"TOGGLE", true}, {"ToGgLe", true}, {"toggles", false}, {"togg", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ToggleObject* lever = MakeLever();
        Event(lever, c.mName);
        EXPECT_EQ(lever->GetToggleState(), c.mToggles ? ToggleObject::kUp : ToggleObject::kRest);
        // Each case gets a new lever in the rest state, so the old one is taken out of the
        // database first.
        mDatabase->RemoveObject(lever);
    }
    // Without its skinned mesh the event does nothing, while the script method still toggles.
    ToggleObject* bare = MakeLever(false);
    Event(bare, "toggle");
    EXPECT_EQ(bare->GetToggleState(), ToggleObject::kRest);
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), "function pull() lever:Toggle() end"));
    // The global has to be set before the call, since the script function looks up "lever" when it
    // runs.
    script.SetGlobalObject(String("lever"), bare);
    ASSERT_TRUE(script.GetContext().CallFunction("pull")) << script.GetContext().GetLastError().GetText();
    EXPECT_EQ(bare->GetToggleState(), ToggleObject::kUp);
}

TEST_F(ToggleObjectTest, SaveAllWritesEachStateAndALoadedStatePlaysAtTheNextUpdate)
{
    ToggleObject* lever = MakeLever();
    // Confirms that making the lever left the transcript empty.
    EXPECT_EQ(mServices.mTranscript.GetLines().size(), 0u);
    lever->Toggle();
    lever->Toggle();
    CheckpointStream stream;
    ToggleObject::SaveAll(stream);
    // The count, the state object's id, the state.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0x80, 2, 0, 0, 0}));
    stream.StartReading();
    uint32_t count = 0;
    // The count and the id are read here because LoadState reads just the state that follows them.
    ASSERT_TRUE(stream.ReadBytes(&count, 4));
    ASSERT_EQ(stream.ReadObjectId(), lever);
    // Moves the lever from down to up and plays it, so that the load has a different state and
    // animation to replace.
    lever->Toggle();
    Update(lever);
    lever->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    // The load sets the state at once; its animation and sound wait for the update below, as after
    // a toggle.
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kDown);
    Update(lever);
    EXPECT_TRUE(lever->IsPlaying(ToggleObject::kDown));
    EXPECT_EQ(Sounds().back(), "GameSoundPlayer.CreateInstance null Clunk group 6 attached");
    // A state outside the three is refused.
    CheckpointStream bad;
    // With kDown stored as 2, 3 is the first value past the range.
    const int32_t three = 3;
    bad.WriteBytes(&three, 4);
    bad.StartReading();
    lever->LoadState(bad);
    EXPECT_TRUE(bad.HasReadFailed());
    // A refused record leaves the state as it was.
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kDown);
}

TEST_F(ToggleObjectTest, InitRecordsBothSoundsForTheObject)
{
    // Built by hand because MakeLever clears the transcript after Init, and with it the lines
    // checked here.
    auto* lever = Make<ToggleObject>("Lever");
    lever->mSoundUp.Reset(mSoundUp.Get());
    lever->mSoundDown.Reset(mSoundDown.Get());
    Init(lever);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound"),
              (std::vector<std::string>{"GameSoundPlayer.RegisterOwnerSound Lever Creak group 6 scale 1.250000",
                                        "GameSoundPlayer.RegisterOwnerSound Lever Clunk group 6 scale 1.250000"}));
}

} // namespace
