#pragma once

#include "base/containers/RttiNode.h"

class CheckpointStream;

// The part of an object whose run-time state goes into checkpoints (entities, AI agents, triggers, timers, ...). A
// registered class mixes it in as a further base and registers it with DROVMARK_BASE(StateObject); the checkpoint
// code finds the part by casting an object to StateObject's type record (RttiCast<StateObject>), which gives null for
// objects without it. The interface has no class descriptor: it is not created by name and has no attributes,
// handlers or script methods.
//
// In a registered class the part's type operations are the class's own, so GetRttiNode through the part answers the
// whole object's type record and casts start from the whole object.
class StateObject
{
    DROVMARK_DECLARE_TYPE_RECORD(StateObject)

public:
    StateObject() = default;
    StateObject(const StateObject&) = default;
    StateObject& operator=(const StateObject&) = default;
    virtual ~StateObject();

    // Writes the object's state; nothing here, so a class that keeps no state adds no bytes.
    virtual void SaveState(CheckpointStream& stream);
    // Reads back exactly what SaveState wrote, in the same order.
    virtual void LoadState(CheckpointStream& stream);
};
