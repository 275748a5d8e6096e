#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

// The placeholder that takes the place of a removed entity in the level scripts: the entity manager's removal sweep
// replaces every reference the two scripts hold to the entity with the game system's one DeadObject, so a script that
// asks an old reference "IsAlive" hears false and "GetAI" none, as from a dead entity, and goes on working. It has no
// state: its checkpoint operations write and read nothing. One lives from start-up to the application object's end.
class DeadObject : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(DeadObject)

public:
    static constexpr uint32_t kClassFlags = 0x100;

    bool IsAlive() const { return false; }
    CoreObject* GetAI() const { return nullptr; }
};
