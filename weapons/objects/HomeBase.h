#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "core/world/WorldNode.h"

#include <cstdint>

class FlagInstance;
class MsgInit;

// The side a home base belongs to: "Settings.Faction", a relation-flags word ("QJEF"), UCF by default. Registered as
// "HomeBaseResource" (parent "Resource").
class HomeBaseResource : public Resource
{
    DROVMARK_DECLARE_CLASS(HomeBaseResource)

public:
    static constexpr uint32_t kClassFlags = 1;
    static constexpr uint32_t kDefaultFaction = 0x100;

    // A HomeBaseInstance holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    uint32_t mFaction = kDefaultFaction;
};

// Where a faction secures the flags it brings home: an upright cylinder standing on the node's origin, "Radius"
// wide and "Height" high, reaching 0.2 below the origin so that a flag carried at a foot bone still counts. It holds
// at most one flag at a time (not counted: the flag tells it when it leaves). Radius and height come from object
// files and scripts: a value that is not a finite number at least 0 is refused with a report. Named on its own.
// Registered as "HomeBaseInstance" (parent "WorldNode"). Main thread only.
class HomeBaseInstance : public WorldNode
{
    DROVMARK_DECLARE_CLASS(HomeBaseInstance)

public:
    static constexpr uint32_t kClassFlags = 2;
    static constexpr float kBelowOrigin = 0.2f;
    static constexpr float kDefaultRadius = 1.0f;
    static constexpr float kDefaultHeight = 2.0f;

    HomeBaseInstance() = default;
    ~HomeBaseInstance() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // The resource's faction; UCF without a resource.
    uint32_t GetFaction() const;
    // Whether the flag may be secured here now: the flag is of the base's side (a carried flag has its carrier's,
    // a neutral one never qualifies), the base holds none, and the flag's position lies inside the cylinder.
    bool IsInside(FlagInstance& flag);

    // Script method: the held flag, or none.
    CoreObject* GetFlag() const;
    FlagInstance* GetHeldFlag() const { return mHeldFlag; }
    void SetHeldFlag(FlagInstance* flag) { mHeldFlag = flag; }

    HomeBaseResource* GetResource() const { return mResource.Get(); }
    void SetResource(HomeBaseResource* resource) { mResource.Reset(resource); }
    float GetRadius() const { return mRadius; }
    float GetHeight() const { return mHeight; }
    void SetRadius(float radius);
    void SetHeight(float height);

    void OnInit(MsgInit& message);

private:
    String mName;
    Counted<HomeBaseResource> mResource;
    float mRadius = kDefaultRadius;
    float mHeight = kDefaultHeight;
    FlagInstance* mHeldFlag = nullptr;
};
