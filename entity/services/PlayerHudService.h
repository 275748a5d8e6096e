#pragma once

#include "core/world/InstalledService.h"

class CoreObject;
struct StreamingRequest;

// What a first-person view asks of its player's HUD, which the menus above make: the textures the HUD draws, requested
// with the view's own resources. The menus' registration installs it; while none is, the view requests its own alone.
// Main thread only.
class PlayerHudService : public InstalledService<PlayerHudService>
{
public:
    virtual ~PlayerHudService() = default;

    // The HUD the view holds (as the view keeps it) adds its textures to the request.
    virtual void RequestResources(CoreObject* hud, StreamingRequest* request) = 0;

protected:
    PlayerHudService() = default;
};
