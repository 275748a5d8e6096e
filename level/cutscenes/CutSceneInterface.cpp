/*
 * Plays one cut scene at a time on behalf of scripts. Play looks the scene up, makes it current,
 * freezes the players if asked and starts it; Update then feeds it time until it is over, finishes
 * it, takes it out of the database and unfreezes the players. Freezing works on controller stacks,
 * adding or removing a controller of one fixed kind on the actor and on its first-person view.
 */
#include "level/cutscenes/CutSceneInterface.h"

#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"

DROVMARK_DEFINE_CLASS(CutSceneInterface, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(Play, "s", "");
    DROVMARK_SCRIPT_METHOD(IsPlaying, "", "b");
    DROVMARK_SCRIPT_METHOD(DisablePlayerController, "b", "");
}

CutSceneInterface::CutSceneInterface() = default;
CutSceneInterface::~CutSceneInterface() = default;

CutScene* CutSceneInterface::FindCutScene(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    return RttiCast<CutScene>(database->FindObject(&CutScene::StaticClassDescriptor, name, String(), true));
}

void CutSceneInterface::SetStackFrozen(ControllerStack& controllers, bool frozen, int playerIndex)
{
    int index = -1;
    if (frozen && controllers.FindController(kFrozenControllerKind, index))
    {
        // One of the kind already: it goes to the top, never a second one.
        (void)controllers.SetController(kFrozenControllerKind, playerIndex, String());
    }
    else if (frozen)
    {
        ActorControllerImp* previous = controllers.GetTop();
        // Copied before the push, because afterwards GetTop no longer returns the controller that
        // was in charge. An empty stack gives a default state.
        const ControlState held = previous != nullptr ? previous->GetControlState() : ControlState();
        controllers.Push(&DummyControllerImp::StaticClassDescriptor);
        // The frozen player keeps the weapon he holds.
        if (ActorControllerImp* top = controllers.GetTop(); top != nullptr && top != previous)
        {
            top->TakeOver(held);
        }
    }
    else
    {
        (void)controllers.RemoveController(kFrozenControllerKind);
    }
}

void CutSceneInterface::SetPlayersFrozen(bool frozen)
{
    GameSystemService* game = GameSystemService::Get();
    if (game == nullptr)
    {
        return;
    }
    for (int i = 0; i < game->GetPlayerCount(); ++i)
    {
        Entity* entity = game->GetPlayerEntry(i).mActor;
        auto* actor = entity != nullptr ? RttiCast<Actor>(entity) : nullptr;
        // An entry without an entity, or with one that is not an Actor, is passed over; the others
        // are still handled.
        if (actor == nullptr)
        {
            continue;
        }
        SetStackFrozen(actor->GetControllers(), frozen, i);
        // A local player walks by his first-person view's own controllers (its hands carry the actor along), so the
        // view is frozen with its actor.
        if (FirstPerson* view = FirstPerson::FindForActor(actor))
        {
            SetStackFrozen(view->GetControllers(), frozen, i);
        }
    }
}

void CutSceneInterface::Play(const char* name)
{
    CutScene* cutScene = FindCutScene(String(name != nullptr ? name : ""));
    // An unknown name returns before anything changes, so a scene already playing goes on and no
    // player is frozen.
    if (cutScene == nullptr)
    {
        return;
    }
    mCurrentCutScene.Reset(cutScene);
    if (mDisablePlayerController)
    {
        // Done before Start, so the players are already frozen while the scene's script runs its
        // first function.
        SetPlayersFrozen(true);
    }
    cutScene->Start();
}

bool CutSceneInterface::IsPlaying()
{
    return mCurrentCutScene && !mCurrentCutScene->IsOver();
}

void CutSceneInterface::Update(MsgUpdate& update)
{
    if (!mCurrentCutScene)
    {
        return;
    }
    // Held for the steps below: the cut scene leaves the database in them.
    Counted<CutScene> playing(mCurrentCutScene);
    // Time is added before the test: a duration of 1.0 with steps of 0.25 ends in the fourth
    // update, not the fifth.
    playing->AdvanceTime(update.mDelta);
    if (!playing->IsOver())
    {
        return;
    }
    playing->Finish();
    // Asked after Finish, since the scene may have left the database during it, for example as one
    // of its own owned objects.
    if (ObjectDatabase* database = gGlobalContext.mDatabase; database != nullptr && database->Contains(playing.Get()))
    {
        database->RemoveObject(playing.Get());
    }
    mCurrentCutScene.Reset();
    // Runs whatever mDisablePlayerController says now, so a script that switches it off during the
    // scene does not leave the players frozen.
    SetPlayersFrozen(false);
}
