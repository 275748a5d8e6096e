#pragma once

#include "core/world/InstalledService.h"

class CoreObject;
class RumbleResource;
class WorldNode;

// The rumble manager as the folders beneath the game system call it (game effects): rumbles known by handle, -1 being
// none, each played for an owner whose place it follows until it is detached. The game system implements it and the
// start-up table installs it; while none is installed, callers play no rumble. Main thread only.
class RumbleManagerService : public InstalledService<RumbleManagerService>
{
public:
    static constexpr int kNoHandle = -1;

    virtual ~RumbleManagerService() = default;

    // Starts the resource for the owner; kNoHandle when it cannot.
    virtual int PlayRumble(int mode, CoreObject* owner, RumbleResource* resource) = 0;
    virtual bool IsRumblePlaying(int handle) = 0;
    // Plays a finished rumble again from its start.
    virtual void RestartRumble(int handle) = 0;
    // Lets the rumble play on at its owner's last place without the owner; the handle becomes kNoHandle.
    virtual void DetachRumble(int* handle) = 0;

    // A rumble of explicit levels, felt within the radius of the followed node (or of the origin without one) for the
    // duration once started; kNoHandle when it cannot. The tag is the creator's (3 for the player controllers). A
    // manager that makes no effects of its own answers kNoHandle.
    virtual int AddRumble(int tag, WorldNode* follow, float big, float small, float duration, float radius)
    {
        (void)tag;
        (void)follow;
        (void)big;
        (void)small;
        (void)duration;
        (void)radius;
        return kNoHandle;
    }
    virtual void StartRumble(int handle) { (void)handle; }
    // Lets the port's pad vibrate, or stops it at once.
    virtual void SetPortVibration(int port, bool enable)
    {
        (void)port;
        (void)enable;
    }
    virtual bool IsPortVibrationEnabled(int port)
    {
        (void)port;
        return false;
    }

protected:
    RumbleManagerService() = default;
};
