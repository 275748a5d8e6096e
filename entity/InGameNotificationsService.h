#pragma once

#include "core/world/InstalledService.h"

class Entity;

// The network game's notifications as the entities call them. online/ implements it (InGameNotifications) and the
// start-up table installs it; callers skip their step while none is. Main thread only.
class InGameNotificationsService : public InstalledService<InGameNotificationsService>
{
public:
    virtual ~InGameNotificationsService() = default;

    // Drops every record kept for an entity that leaves the world.
    virtual void ForgetEntity(Entity* entity) = 0;

protected:
    InGameNotificationsService() = default;
};
