#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "effects/game/RumbleResource.h"
#include "entity/animated/EntityResource.h"

#include <cstdint>

class ObjectDatabase;

// The resource of every vehicle: which mount points its vehicles declare ("MountPointDeclares", each
// "key=mount point;key=attachment point") and what rides on them from the start ("AttachedObjects", entry i on
// declaration i), the object a destroyed vehicle turns into, the pad rumble played while one exists, whether
// destruction clears the mount points, whether its vehicles claim the AI's waypoints under them, and how strongly
// the AI sees and hears them. The destroyed object is any resource whose instance is an entity with a "Destruct"
// script method (the debris classes live above the entities). Registered as "VehicleBaseResource"; its instances
// are VehicleBase. Main thread only.
class VehicleBaseResource : public EntityResource
{
    DROVMARK_DECLARE_CLASS(VehicleBaseResource)

public:
    static constexpr uint32_t kClassFlags = 8;

    VehicleBaseResource() = default;
    // The two single references, the declarations, then every attached-object reference.
    ~VehicleBaseResource() override;

    // An object of the resource's instance class bound to the resource, added to the database when asked; null with
    // a report when the program has no such class.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // The class the subclasses' resources make.
    virtual const char* GetInstanceClassName() const { return "VehicleBase"; }

    Resource* GetDestroyedObjectResource() const { return mDestroyedObject.Get(); }
    void SetDestroyedObjectResource(Resource* resource) { mDestroyedObject.Reset(resource); }
    RumbleResource* GetRumbleResource() const { return mRumble.Get(); }
    void SetRumbleResource(RumbleResource* rumble);
    const Array<Resource*>& GetAttachedObjects() const { return mAttachedObjects; }
    // Appends a counted reference (null allowed: such a declaration is skipped).
    void AddAttachedObject(Resource* resource);
    const Array<String>& GetMountPointDeclares() const { return mMountPointDeclares; }
    Array<String>& GetMountPointDeclares() { return mMountPointDeclares; }

    bool mClaimsWaypoints = false;
    bool mIsArmored = false;
    bool mClearAttached = true;
    float mVisualStimulus = 1.0f;
    float mAuralStimulus = 1.0f;

protected:
    // Bare pointers that hold counted references: the reference-list attribute writes the list by offset, so it and
    // this class count them through CountedLists.h; the destructor gives them back.
    Array<Resource*> mAttachedObjects;
    Array<String> mMountPointDeclares;
    Counted<Resource> mDestroyedObject;
    Counted<RumbleResource> mRumble;
};
