/*
 * Builds the actors, views and character objects that view tests work on, each made through the
 * class registry into the world's database. An actor gets its flags and name before its MsgInit,
 * and a view its player entry and owner before its own. Character objects are looked up by class
 * name and initialised by the callback that creates them.
 */
#include "tests/entity/view/ViewTestSupport.h"

#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/PlayableCharacterNames.h"

#include <gtest/gtest.h>

namespace view_test
{

DROVMARK_DEFINE_CLASS(CharacterActor, HumanoidActor) {}

void SetReferenceAttribute(CoreObject* object, const char* qualifiedName, CoreObject* value)
{
    AttributeRecord* attribute = object->FindAttribute(qualifiedName);
    // ASSERT_NE leaves only this function, so after a wrong name the calling test runs on with the
    // reference unset.
    ASSERT_NE(attribute, nullptr) << qualifiedName;
    attribute->SetValue(object, &value, kAttributeReasonChange);
}

} // namespace view_test

ViewWorld::ViewWorld()
{
    ClassRegistry::RegisterClass(&view_test::CharacterActor::StaticClassDescriptor);
}

ViewWorld::~ViewWorld() = default;

view_test::CharacterActor* ViewWorld::MakePlayerActor(const char* name, uint32_t characterBit)
{
    // A humanoid's character is the one its name names.
    String fullName(name);
    // A name that already yields the wanted bit stays as it is; any other, even one that yields
    // another character's bit, gets the character's name and an underscore in front.
    if (characterBit != 0 && CharacterBitOfName(fullName) != characterBit)
    {
        fullName = String(CharacterName(CharacterOfFlags(characterBit))) + "_" + fullName;
    }
    // The player's flags come before its MsgInit, which gives a player's actor its ghost controller.
    AddToDatabaseCallback callback(mDatabase);
    auto* actor = RttiCast<view_test::CharacterActor>(
        ClassRegistry::CreateObject(&view_test::CharacterActor::StaticClassDescriptor, callback));
    actor->SetFlags(kEntityPlayer | kEntityLocalPlayer);
    actor->SetName(fullName);
    MsgInit init(nullptr, mDatabase);
    actor->SendMessage(init);
    return actor;
}

FirstPerson* ViewWorld::MakeView(Actor* actor)
{
    AddToDatabaseCallback callback(mDatabase);
    auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
    // Entries are appended, so the view is player entry 0 only when this is the first one made.
    mServices.mGameSystem.mPlayers.push_back({actor, view});
    view->SetOwner(actor);
    MsgInit init(nullptr, mDatabase);
    view->SendMessage(init);
    return view;
}

PlayableCharacter* ViewWorld::MakeCharacter(const char* className)
{
    ClassDescriptor* characterClass = ClassRegistry::FindClass(String(className));
    AddToDatabaseInitCallback callback(mDatabase);
    // An unknown class name gives null instead of a failure here, so callers check the result.
    CoreObject* made = characterClass != nullptr ? ClassRegistry::CreateObject(characterClass, callback) : nullptr;
    return made != nullptr ? RttiCast<PlayableCharacter>(made) : nullptr;
}
