#pragma once

#include "entity/actor/Actor.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/PlayableCharacter.h"
#include "tests/entity/ActorTestSupport.h"

namespace view_test
{

// A player's humanoid that may sprint while a test lets it and whose height a test may set (else its stance's).
class CharacterActor : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(CharacterActor)

public:
    bool CanSprint() override { return mCanSprint; }
    float GetHeight() override { return mHeight >= 0.0f ? mHeight : HumanoidActor::GetHeight(); }

    bool mCanSprint = true;
    float mHeight = -1.0f;
};

// Points the reference attribute of that qualified name ("Category.Name") at the object, as an object file would.
void SetReferenceAttribute(CoreObject* object, const char* qualifiedName, CoreObject* value);

// An action that lets through what a test sets, and names weapon 2.
class GateAction : public ActorAction
{
public:
    bool Update(float) override { return true; }
    bool AllowsFiring(int) override { return false; }
    bool AllowsControl() override { return mControl; }
    bool AllowsMoveStick() override { return mMove; }
    bool AllowsButtons() override { return mButtons; }
    bool AllowsTurning() override { return mTurning; }
    int GetWantedWeaponIndex() override { return 2; }
    void End() override {}

    bool mControl = true;
    bool mMove = true;
    bool mButtons = false;
    bool mTurning = true;
};

} // namespace view_test

// An actor world with a player: an actor of a character, its view bound to it as the game's CreatePlayer binds it
// (owner, player entry, then MsgInit), and the level's character objects.
class ViewWorld : public ActorWorld
{
protected:
    ViewWorld();
    ~ViewWorld() override;

    // A player's humanoid of the character bit (0 for none), named: the character's name goes before the name when
    // the name does not carry it.
    view_test::CharacterActor* MakePlayerActor(const char* name, uint32_t characterBit);
    // A view for the actor as player entry 0, initialised.
    FirstPerson* MakeView(Actor* actor);
    // The level's object of the character class ("Corwell", "Kovra", "Velnir", "Yrsel").
    PlayableCharacter* MakeCharacter(const char* className);
};
