/*
 * Checks run-time casts between CoreObject and StateObject, a part that a class inherits beside
 * its main object chain. FxItem lacks the part and FxStateful has it, so one cast has to fail
 * while the others have to move the pointer to the right place in the same object.
 */
#include "core/object/StateObject.h"

#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

TEST(StateObject, OnlyClassesWithThePartCastToIt)
{
    FxItem item("Item");
    CoreObject* plain = &item;
    EXPECT_EQ(RttiCast<StateObject>(plain), nullptr);

    FxStateful stateful("Guard");
    CoreObject* object = &stateful;
    StateObject* part = RttiCast<StateObject>(object);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part, static_cast<StateObject*>(&stateful));
    // The part lies behind the object's FxItem part.
    auto offset = reinterpret_cast<const unsigned char*>(part) - reinterpret_cast<const unsigned char*>(&stateful);
    // A cast that merely reinterpreted the pointer would give an offset of 0.
    EXPECT_GT(offset, 0);
    EXPECT_GE(offset, static_cast<decltype(offset)>(sizeof(FxItem)));

    // Through the part, the type operations are the whole object's.
    EXPECT_EQ(part->GetRttiNode(), &FxStateful::StaticRttiNode);
    EXPECT_EQ(part->Cast(&FxStateful::StaticRttiNode), &stateful);
    EXPECT_EQ(part->Cast(&CoreObject::StaticRttiNode), object);
    EXPECT_EQ(RttiCast<FxItem>(part), static_cast<FxItem*>(&stateful));
    const StateObject* constPart = part;
    // The const form has to find the same address as the others.
    EXPECT_EQ(constPart->CastConst(&StateObject::StaticRttiNode), part);

    EXPECT_STREQ(StateObject::StaticRttiNode.GetName(), "StateObject");
    EXPECT_TRUE(StateObject::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(StateObject::StaticRttiNode.GetBases().IsEmpty());
    EXPECT_TRUE(StateObject::StaticRttiNode.HasDerived());
}
