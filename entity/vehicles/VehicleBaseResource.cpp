/*
 * Describes to the object system which data a vehicle resource carries, and makes vehicles from
 * it. The attributes fill the members, among them two single references that count themselves and
 * a list of bare pointers counted by hand through helper functions. The destructor, the list's
 * append and the rewiring therefore all have to treat that list through those helpers. An
 * instance's class is found by name at the moment of creation, so a subclass changes what is made
 * by overriding one virtual.
 */
#include "entity/vehicles/VehicleBaseResource.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"
#include "core/object/ObjectDatabase.h"
#include "effects/game/RumbleResource.h"
#include "entity/animated/AnimatedEntity.h"
#include "mesh/skinned/SkinnedMeshResource.h"

DROVMARK_DEFINE_CLASS(VehicleBaseResource, EntityResource)
{
    DROVMARK_CLASS_FLAGS(VehicleBaseResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The last argument of the flags and stimuli here agrees with the member's initialiser in the
    // class; a changed default has to be changed in both places.
    DROVMARK_BOOL_ATTRIBUTE("ClaimsWaypoints", mClaimsWaypoints, false);
    DROVMARK_BOOL_ATTRIBUTE("IsArmored", mIsArmored, false);
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("AttachedObjects", Resource, DROVMARK_MEMBER(mAttachedObjects));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "MountPointDeclares", DROVMARK_MEMBER(mMountPointDeclares));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Destructable Object Resource", Resource, DROVMARK_MEMBER(mDestroyedObject));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Rumble Resource", RumbleResource, DROVMARK_MEMBER(mRumble));
    DROVMARK_BOOL_ATTRIBUTE("Clear Attached", mClearAttached, true);
    DROVMARK_ATTRIBUTE_CATEGORY("Stimuli");
    DROVMARK_FLOAT_ATTRIBUTE("Visual", mVisualStimulus, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Aural", mAuralStimulus, 1.0f);
}

VehicleBaseResource::~VehicleBaseResource()
{
    mDestroyedObject = nullptr;
    mRumble = nullptr;
    mMountPointDeclares.Clear(false);
    ReleaseAll(mAttachedObjects);
}

void VehicleBaseResource::SetRumbleResource(RumbleResource* rumble)
{
    mRumble.Reset(rumble);
}

void VehicleBaseResource::AddAttachedObject(Resource* resource)
{
    AddCounted(mAttachedObjects, resource);
}

void VehicleBaseResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    EntityResource::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr || oldObject == newObject)
    {
        return;
    }
    // A replacement that is no Resource becomes null, so the references to the old object are
    // emptied rather than left pointing at it.
    Resource* newResource = newObject != nullptr ? RttiCast<Resource>(newObject) : nullptr;
    if (static_cast<CoreObject*>(mDestroyedObject.Get()) == oldObject)
    {
        mDestroyedObject.Reset(newResource);
    }
    if (mRumble.Get() != nullptr && static_cast<CoreObject*>(mRumble.Get()) == oldObject)
    {
        // The rumble needs its own cast: a new object that is a Resource but no RumbleResource
        // leaves the vehicle without rumble.
        mRumble.Reset(newObject != nullptr ? RttiCast<RumbleResource>(newObject) : nullptr);
    }
    ReplaceCountedEntries(mAttachedObjects, oldObject, newResource);
}

CoreObject* VehicleBaseResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    const char* className = GetInstanceClassName();
    ClassDescriptor* instanceClass = ClassRegistry::FindClass(String(className));
    // The lookup can fail at run time because the class is known only by its name; callers must
    // expect null.
    if (instanceClass == nullptr)
    {
        ReportUnder("Entity", "%s '%s': the program has no class '%s'; no vehicle is made",
                    GetClassDescriptor()->GetName().GetText(), GetName().GetText(), className);
        return nullptr;
    }
    return CreateBoundInstance(instanceClass, database, addToDatabase);
}
