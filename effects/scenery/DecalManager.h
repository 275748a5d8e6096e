#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"

// The object manager that owns a level's decals: every behaviour (adding, removing, finding and clearing its
// DecalInstance objects) is the plain manager's. Main thread only.
class DecalManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(DecalManager)

public:
    DecalManager();
    ~DecalManager() override;
};
