/*
 * Checks what messages take from the global context when they are constructed, how one of them
 * holds counted objects, and what the message classes report about themselves and can create. The
 * global context is shared by the whole program and some tests overwrite it, so the fixture guards
 * it around each test. Numbers cast to pointers serve as databases and other systems, which works
 * because the tests only store and compare them.
 */
#include "core/object/MsgBase.h"

#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Reports its destruction through a counter owned by the test, so a deletion can be seen without
// touching the dead object. The counter has to outlive the object; with null nothing is counted.
class Held : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Held)

public:
    explicit Held(int* destroyed = nullptr) : mDestroyed(destroyed) {}
    ~Held() override
    {
        if (mDestroyed != nullptr)
        {
            ++*mDestroyed;
        }
    }

    int* mDestroyed;
};

DROVMARK_DEFINE_CLASS(Held, CoreObject) {}

ObjectDatabase* FakeDatabase(uintptr_t value)
{
    return reinterpret_cast<ObjectDatabase*>(value);
}

// Restores the current-world record after each test.
class MsgBaseTest : public ::testing::Test
{
protected:
    WorldStateGuard mWorld;
};
} // namespace

TEST_F(MsgBaseTest, TargetDatabaseIsTheCurrentOneAtConstruction)
{
    gGlobalContext.mDatabase = FakeDatabase(0x1000);
    MsgInit init;
    Held sender;
    MsgUpdate update(&sender, nullptr);
    MsgCreate create(&sender, FakeDatabase(0x2000));
    // Changed only after the three messages exist. init and update must keep 0x1000 from their
    // construction and create the 0x2000 it was given, while a message made from now on gets
    // 0x3000.
    gGlobalContext.mDatabase = FakeDatabase(0x3000);

    EXPECT_EQ(init.mSender, nullptr);
    EXPECT_EQ(init.mTargetDatabase, FakeDatabase(0x1000));
    EXPECT_EQ(update.mSender, &sender);
    EXPECT_EQ(update.mTargetDatabase, FakeDatabase(0x1000));
    EXPECT_EQ(create.mTargetDatabase, FakeDatabase(0x2000));
    EXPECT_EQ(MsgBase().mTargetDatabase, FakeDatabase(0x3000));
}

TEST_F(MsgBaseTest, GlobalContextIsSavedAndRestoredWhole)
{
    // Distinct fake addresses: the words are only stored and compared, never followed.
    GlobalContext world;
    world.mDatabase = FakeDatabase(0x1000);
    world.mTime = 12.5f;
    world.mVisibilitySystem = reinterpret_cast<VisibilitySystem*>(0x2000);
    world.mRenderQueue = reinterpret_cast<RenderQueue*>(0x3000);
    world.mCollisionInterface = reinterpret_cast<CollisionInterface*>(0x4000);
    world.mStreamingManager = reinterpret_cast<StreamingManager*>(0x5000);
    gGlobalContext.Assign(world);

    GlobalContext saved(gGlobalContext);
    gGlobalContext.Clear();
    EXPECT_EQ(gGlobalContext.mDatabase, nullptr);
    EXPECT_EQ(gGlobalContext.mTime, 0.0f);
    EXPECT_EQ(gGlobalContext.mVisibilitySystem, nullptr);
    EXPECT_EQ(gGlobalContext.mRenderQueue, nullptr);
    EXPECT_EQ(gGlobalContext.mCollisionInterface, nullptr);
    EXPECT_EQ(gGlobalContext.mStreamingManager, nullptr);
    // New values go in before restoring, so Assign has to overwrite members that are set and not
    // just fill those that Clear emptied.
    gGlobalContext.mDatabase = FakeDatabase(0x6000);
    gGlobalContext.mTime = 1.0f;
    gGlobalContext.Assign(saved);
    EXPECT_EQ(gGlobalContext.mDatabase, world.mDatabase);
    EXPECT_EQ(gGlobalContext.mTime, world.mTime);
    EXPECT_EQ(gGlobalContext.mVisibilitySystem, world.mVisibilitySystem);
    EXPECT_EQ(gGlobalContext.mRenderQueue, world.mRenderQueue);
    EXPECT_EQ(gGlobalContext.mCollisionInterface, world.mCollisionInterface);
    EXPECT_EQ(gGlobalContext.mStreamingManager, world.mStreamingManager);
}

TEST_F(MsgBaseTest, PostLoadReleasesItsObjects)
{
    int destroyed = 0;
    Held* kept = new Held(&destroyed);
    Held* dropped = new Held(&destroyed);
    // kept gets two counts, one to give to the message and one that stays with the test. dropped
    // gets only the one it gives away.
    kept->AddRef();
    kept->AddRef();
    dropped->AddRef();
    {
        MsgPostLoad postLoad;
        EXPECT_EQ(postLoad.mWord, 0u);
        EXPECT_TRUE(postLoad.mObjects.IsEmpty());
        // Adopting takes over a count that already exists. Adding another would leave dropped
        // alive after the block.
        postLoad.mObjects.Add(AdoptCounted<CoreObject>(kept));
        // An empty handle among the objects makes sure that releasing the list copes with null.
        postLoad.mObjects.Add(Counted<CoreObject>());
        postLoad.mObjects.Add(AdoptCounted<CoreObject>(dropped));
    }
    // Leaving the block destroyed the message, which gave back one count for each object: dropped
    // went from 1 to 0 and was deleted, kept went from 2 to 1.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    kept->Release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(MsgBaseTest, ClassesNamesAndCreation)
{
    struct Case
    {
        ClassDescriptor* descriptor;
        const char* name;
        ClassDescriptor* parent;
        bool creatable;
    };
    // MsgEvent is the only class here that cannot be created: its node is abstract and Create
    // returns null. MsgBase derives directly from RuntimeTypeInfoObject, so messages are not
    // CoreObjects.
    const Case cases[] = {
        {&MsgBase::StaticClassDescriptor, "MsgBase", &RuntimeTypeInfoObject::StaticClassDescriptor, true},
        {&MsgCreate::StaticClassDescriptor, "MsgCreate", &MsgBase::StaticClassDescriptor, true},
        {&MsgInit::StaticClassDescriptor, "MsgInit", &MsgBase::StaticClassDescriptor, true},
        {&MsgUpdate::StaticClassDescriptor, "MsgUpdate", &MsgBase::StaticClassDescriptor, true},
        {&MsgPreLoad::StaticClassDescriptor, "MsgPreLoad", &MsgBase::StaticClassDescriptor, true},
        {&MsgPostLoad::StaticClassDescriptor, "MsgPostLoad", &MsgBase::StaticClassDescriptor, true},
        {&MsgEvent::StaticClassDescriptor, "MsgEvent", &MsgBase::StaticClassDescriptor, false},
        {&MsgInput::StaticClassDescriptor, "MsgInput", &MsgBase::StaticClassDescriptor, true},
        {&MsgKeyboard::StaticClassDescriptor, "MsgKeyboard", &MsgInput::StaticClassDescriptor, true},
        {&MsgJoystick::StaticClassDescriptor, "MsgJoystick", &MsgInput::StaticClassDescriptor, true},
        {&MsgMouse::StaticClassDescriptor, "MsgMouse", &MsgInput::StaticClassDescriptor, true},
    };
    for (const Case& c : cases)
    {
        // Comes before the checks because the name and parent are expected of a registered class,
        // and this test cannot rely on another having registered it.
        c.descriptor->EnsureRegistered();
        EXPECT_EQ(c.descriptor->GetName(), c.name);
        EXPECT_EQ(c.descriptor->GetParent(), c.parent) << c.name;
        EXPECT_STREQ(c.descriptor->GetRttiNode()->GetName(), c.name);
        EXPECT_EQ(c.descriptor->GetRttiNode()->IsAbstract(), !c.creatable) << c.name;
        RuntimeTypeInfoObject* made = c.descriptor->Create();
        EXPECT_EQ(made != nullptr, c.creatable) << c.name;
        if (made != nullptr)
        {
            EXPECT_EQ(made->GetClassDescriptor(), c.descriptor);
            EXPECT_EQ(made->Cast(c.descriptor->GetRttiNode()), made);
            EXPECT_NE(made->Cast(&MsgBase::StaticRttiNode), nullptr);
            // The caller owns what Create returns. Messages are deleted directly and not released
            // like counted objects.
            delete made;
        }
    }

    MsgJoystick joystick;
    // A cast succeeds towards a base class, but gives null for the sibling MsgKeyboard and for
    // CoreObject, which is not among the bases of a message.
    EXPECT_EQ(joystick.Cast(&MsgInput::StaticRttiNode), static_cast<MsgInput*>(&joystick));
    EXPECT_EQ(joystick.Cast(&MsgKeyboard::StaticRttiNode), nullptr);
    EXPECT_EQ(joystick.Cast(&CoreObject::StaticRttiNode), nullptr);
}

TEST_F(MsgBaseTest, WordsStartAtZero)
{
    // These messages are local variables, so a plain number that the constructor did not set would
    // hold whatever was in that memory.
    MsgMouse mouse;
    for (uint32_t word : mouse.mMouse)
    {
        EXPECT_EQ(word, 0u);
    }
    MsgUpdate update;
    EXPECT_EQ(update.mCounter, 0);
    EXPECT_EQ(update.mDelta, 0.0f);
    MsgJoystick joystick;
    EXPECT_EQ(joystick.mReading.mStick[3], 0.0f);
    EXPECT_EQ(joystick.mReading.mDigital[3], 0);
}
