#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "level/cutscenes/CutScene.h"

class ControllerStack;
class MsgUpdate;

// The one player of cut scenes, made by the game system at start-up and kept for the program's run. Scripts start a
// cut scene by name ("Play": the CutScene of that name in the level's object database; an unknown name changes
// nothing) and ask whether one plays; a new one replaces the one playing without its end steps. While
// "DisablePlayerController" holds, Play freezes every player's actor under a no-input controller (kind 1), and a
// local player's first-person view with it (the view walks its actor); at the end the kind-1 controller of every
// player's actor and view is removed whoever gave it. The game system advances it once per simulated frame. The cut
// scene playing is held counted and let go at the level's reset, so that a level that ends mid-scene leaves nothing
// to follow. Registered as "CutSceneInterface". Main thread only.
class CutSceneInterface : public CoreObject
{
    DROVMARK_DECLARE_CLASS(CutSceneInterface)

public:
    // The controller kind that freezes a player's actor.
    static constexpr int32_t kFrozenControllerKind = 1;

    CutSceneInterface();
    ~CutSceneInterface() override;

    // The script methods.
    void Play(const char* name);
    bool IsPlaying();
    void DisablePlayerController(bool disable) { mDisablePlayerController = disable; }

    void Update(MsgUpdate& update);
    CutScene* FindCutScene(const String& name);
    // The level's reset: the cut scene playing is forgotten with its level.
    void ClearLevel() { mCurrentCutScene.Reset(); }

    CutScene* GetCurrentCutScene() const { return mCurrentCutScene.Get(); }
    bool DisablesPlayerController() const { return mDisablePlayerController; }

private:
    // Every player entry's actor, in table order, and its first-person view gain (true) or lose (false) their kind-1
    // controller.
    static void SetPlayersFrozen(bool frozen);
    static void SetStackFrozen(ControllerStack& controllers, bool frozen, int playerIndex);

    bool mDisablePlayerController = true;
    Counted<CutScene> mCurrentCutScene;
};
