/*
 * Checks what registering the animation library puts into the class registry. Each test starts
 * from a registry emptied by the guard, calls RegisterAnim and then looks classes up. The first
 * test makes objects by name, resources through the registry and messages through their
 * descriptors. The second compares parents, flags and attributes with a table.
 */
#include "anim/AnimLibrary.h"
#include "anim/statemachine/AnimationCollectionResource.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

TEST(AnimationRegistration, EveryConcreteClassAndMessageIsMadeByName)
{
    // The guard must come before RegisterAnim: it empties the registry first, and empties it again
    // when the test ends so that the next test can register afresh.
    AnimObjectStateGuard guard;
    RegisterAnim();
    {
        SendCreateCallback create(nullptr);
        CoreObject* collection = ClassRegistry::CreateObjectByName("AnimationCollectionResource", create);
        ASSERT_NE(collection, nullptr);
        // Only a cast is asked for here, so an object of a derived class would pass too; the loop
        // below compares the exact class name instead.
        EXPECT_NE(RttiCast<AnimationCollectionResource>(collection), nullptr);
        // The test takes a reference of its own before giving it back, so that Release has a
        // matching AddRef.
        collection->AddRef();
        collection->Release();
    }
    for (const char* name : {"AnimationState", "AnimationStateManager"})
    {
        SCOPED_TRACE(name);
        SendCreateCallback create(nullptr);
        CoreObject* made = ClassRegistry::CreateObjectByName(name, create);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassDescriptor()->GetName(), name);
        made->AddRef();
        made->Release();
    }
    const char* const messages[] = {"MsgDoExpression",   "MsgStartAnimation",      "MsgStopAnimation",
                                    "MsgStartSound",     "MsgEnterAnimState",      "MsgLeaveAnimState",
                                    "MsgAbortAnimState", "MsgGetAnimationInstance"};
    for (const char* name : messages)
    {
        SCOPED_TRACE(name);
        ClassDescriptor* descriptor = ClassRegistry::FindClass(name);
        // The lines below dereference the descriptor, so a missing class has to end the test here.
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->GetName(), name);
        // The parent must be MsgBase itself; a class between the two would fail, though the cast
        // below would still succeed.
        EXPECT_EQ(descriptor->GetParent(), &MsgBase::StaticClassDescriptor);
        RuntimeTypeInfoObject* made = descriptor->Create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassDescriptor(), descriptor);
        EXPECT_NE(RttiCast<MsgBase>(made), nullptr);
        // Messages are deleted directly, unlike the objects above, which are released by reference
        // count.
        delete made;
    }
}

TEST(AnimationRegistration, TheResourceClassesCarryTheirFlagsAndAttributes)
{
    AnimObjectStateGuard guard;
    SystemReportCapture reports;
    RegisterAnim();
    // The base of the animation kinds cannot be made by itself.
    SendCreateCallback create(nullptr);
    EXPECT_EQ(ClassRegistry::CreateObjectByName("AnimationResource", create), nullptr);

    struct Case
    {
        SerializableClassDescriptor* descriptor;
        uint32_t flags;
        std::vector<const char*> attributes;
    };
    // Flags are compared as whole words, so one bit more or less fails the row. The attribute
    // lists are a minimum: a class may have others without failing.
    const Case cases[] = {
        {&AnimationResource::StaticClassDescriptor,
         0x100c,
         {"Actions.Events", "Actions.Sounds", "Animation.Loop Mode"}},
        {&AnimationCollectionResource::StaticClassDescriptor, 0x1000, {"General.Animations"}},
        {&AnimationState::StaticClassDescriptor,
         0x100f,
         {"Animation.Resource", "Animation.EnterStateMessage", "Animation.LeaveStateMessage",
          "Animation.AbortStateMessage", "Animation.Substates", "Actions.Switches", "Actions.Events",
          "Actions.Sounds"}},
        {&AnimationStateManager::StaticClassDescriptor,
         0x1014,
         {"General.AllAnims", "Animation.DefaultState", "Animation.States", "Animation.Expression Names",
          "Animation.Variable Names", "Animation.Sound Events", "Animation.Text Events", "Sounds.Do 3D Sound"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.descriptor->GetName().GetText());
        // All four classes must derive directly from Resource, the state and its manager included.
        EXPECT_EQ(c.descriptor->GetParent(), &Resource::StaticClassDescriptor);
        EXPECT_EQ(c.descriptor->GetClassFlags(), c.flags);
        for (const char* attribute : c.attributes)
        {
            // A missing attribute does not stop the loop, so one run names every one that is
            // absent.
            EXPECT_NE(c.descriptor->FindAttribute(attribute), nullptr) << attribute;
        }
    }
    AttributeRecord* loopMode = AnimationResource::StaticClassDescriptor.FindAttribute("Animation.Loop Mode");
    ASSERT_NE(loopMode, nullptr);
    // The type code is four ASCII characters packed into a word with the first in the highest
    // byte: 0x4c is L and 0x44 is D.
    EXPECT_EQ(loopMode->GetTypeCode(), 0x4c504d44u); // "LPMD"
}
