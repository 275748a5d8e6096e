#pragma once

#include "core/world/InstalledService.h"

#include <cstdint>

class RumbleResource;
class WorldNode;

// The rumble manager as the folders beneath the game system call it (game effects, controllers): effects of controller
// vibration known by handle, -1 being none, each either given by motor levels felt within a radius or played from a
// rumble resource, placed at a world node it follows or at a fixed place. An effect plays from StartRumble for its
// duration; releasing it lets it play on where its node last was, without the node. Vibration reaches a controller
// port only while the port is enabled. The game system implements it and the application's world installs it; while
// none is installed, callers play no rumble. Main thread only.
class RumbleManagerService : public InstalledService<RumbleManagerService>
{
public:
    static constexpr int kNoHandle = -1;

    virtual ~RumbleManagerService() = default;

    // A stopped effect of the two motor levels, felt closer than the radius to the node (or the origin).
    virtual int AddRumble(uint8_t tag, WorldNode* follow, float big, float small, float duration, float radius) = 0;
    // A stopped effect of the resource; kNoHandle without one.
    virtual int PlayRumble(uint8_t tag, WorldNode* follow, RumbleResource* resource) = 0;
    // Plays a stopped effect from its start; a playing one plays on for its whole duration from now.
    virtual void StartRumble(int handle) = 0;
    virtual bool IsRumblePlaying(int handle) = 0;
    // Lets the effect play out at its node's last place without the node; the handle becomes kNoHandle.
    virtual void ReleaseRumble(int* handle) = 0;
    // Frees the effect's slot; the handle is not used again.
    virtual void StopRumble(int handle) = 0;
    // Clearing a port's bit stops its pad's motors at once.
    virtual void SetPortVibration(int port, bool enable) = 0;
    virtual bool IsPortVibrationEnabled(int port) = 0;

protected:
    RumbleManagerService() = default;
};
