#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/ViewFrustum.h"
#include "core/object/CheckpointStream.h"
#include "entity/actor/Actor.h"
#include "entity/view/FirstPerson.h"
#include "game/description/ActorStatistics.h"
#include "game/profile/PlayerProfile.h"

#include <cstdint>
#include <memory>

// One player of the game description: who the player is (name, playable character, faction, control type, pad port),
// the game-mode script function that makes its actor, and what belongs to it for the whole game (statistics,
// profile, net id) or while it is viewed at this console (the first-person view with its camera and view frustum).
// The entry holds references on its profile, actor, view, camera and statistics and owns its view frustum and its two
// checkpoint streams; entries move, never copy. It holds the HUD the menus' hooks make for its view; the post-process
// state of a viewed player lives beside its drawing in the application object (GameSystem::PlayerView), made while the
// entry has a view.
struct PlayerEntry
{
    PlayerEntry();
    ~PlayerEntry();
    PlayerEntry(PlayerEntry&&) noexcept = default;
    PlayerEntry& operator=(PlayerEntry&&) noexcept = default;

    // Gives the HUD back (through the menus' hook) and takes it from the view.
    void ReleasePlayerHud();

    String mName;
    String mCharacter;
    String mFaction;
    String mControlType;
    Counted<PlayerProfile> mProfile;
    int32_t mJoystick = -1;
    bool mRespawning = false;
    String mCreationFunction;
    Counted<Actor> mActor;
    Counted<FirstPerson> mView;
    // The HUD the menus' library made for the view (null without that library); the view knows it uncounted.
    Counted<CoreObject> mPlayerHud;
    Counted<CoreObject> mCamera;
    std::unique_ptr<ViewFrustum> mViewFrustum;
    // A new statistics object for every entry, whatever made it.
    Counted<ActorStatistics> mStatistics;
    int32_t mNetId = -1;
    String mSpawnPoint;
    int32_t mSpawnCount = 0;
    // The player's checkpoint stream, and a second one that the end-game option may put in its place.
    std::unique_ptr<CheckpointStream> mCheckpointStream;
    std::unique_ptr<CheckpointStream> mPendingCheckpointStream;
};
