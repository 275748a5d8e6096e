#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "entity/animated/ModelSet.h"

#include <cstdint>

struct StreamingRequest;

// What a dismount area is placed from: the soldier's dismount animations and parts, the area's own model with its
// state machine, the dismount length both are given, and the use's permissions. Registered as
// "DismountAreaResource" (parent "Resource"). Main thread only.
class DismountAreaResource : public Resource
{
    DROVMARK_DECLARE_CLASS(DismountAreaResource)

public:
    static constexpr uint32_t kClassFlags = 1;
    static constexpr float kDefaultDismountLength = 18.0f;

    ~DismountAreaResource() override;

    // A "DismountAreaInstance" holding this resource, initialised at once.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    // The complete entries, the area's first, then the soldier's.
    virtual void CollectResources(StreamingRequest* request);

    // An entry that has both its model and its state machine.
    static bool IsComplete(const ModelSet& set) { return set.mModel && set.mAnimationManager; }

    ModelSet mSoldierModelSet;
    ModelSet mAreaModelSet;
    float mDismountLength = kDefaultDismountLength;
    bool mAllowTurn = false;
    bool mTeleportSoldier = false;
    bool mActiveByDefault = true;
    bool mAllowDamage = true;
};
