#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIMarker.h"

#include <cstdint>

// A named, placed marker where actors enter the level: players and bots of a multiplayer game when they spawn, and
// actors that scripts move there by name. It serves the factions whose bits its flags word holds ("UCF" 0x100,
// "Draskari" 0x200, both by default) and keeps a list of actor names ("Actors"), which no spawning reads. The game
// system collects the level's spawn points at level start and chooses among them. It is an AI marker: scripts and the
// game system find it by its name, and the AI sees it as a marker.
class SpawnPoint : public AIMarker
{
    DROVMARK_DECLARE_CLASS(SpawnPoint)

public:
    static constexpr uint32_t kUcf = 0x100;
    static constexpr uint32_t kDraskari = 0x200;

    // The world rotation's heading, in [0, 2 pi): the way an actor placed here faces.
    float GetHeading() { return GetWorldHeading(); }
    uint32_t GetMultiplayerFlags() const { return mMultiplayerFlags; }
    const Array<String>& GetActors() const { return mActors; }

    uint32_t mMultiplayerFlags = 0;
    Array<String> mActors;
};
