#pragma once

#include "base/containers/RttiNode.h"

class CoreObject;
class Entity;

// What a checkpoint keeps of the level when the game system takes the level's checkpoint for it: the actors that are
// its members and the AI squads it holds. A registered checkpoint class mixes it in as a further base and registers
// it with DROVMARK_BASE(CheckpointMembers); the game system finds it with RttiCast<CheckpointMembers>, and a
// checkpoint without it keeps no one. The interface has no class descriptor of its own.
class CheckpointMembers
{
    DROVMARK_DECLARE_TYPE_RECORD(CheckpointMembers)

public:
    CheckpointMembers() = default;
    CheckpointMembers(const CheckpointMembers&) = default;
    CheckpointMembers& operator=(const CheckpointMembers&) = default;
    virtual ~CheckpointMembers();

    virtual bool IsMember(Entity* entity) = 0;
    virtual bool HasSquad(CoreObject* squad) = 0;
};
