/*
 * Makes humanoids from a resource: the class is looked up by name, an object of it is created,
 * added to the database when asked, and bound to this resource. Failure at the lookup or the
 * creation answers null.
 */
#include "entity/HumanoidActorResource.h"

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/AnimatedEntity.h"
#include "mesh/skinned/SkinnedMeshResource.h"

DROVMARK_DEFINE_CLASS(HumanoidActorResource, EntityResource)
{
    DROVMARK_CLASS_FLAGS(HumanoidActorResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("ExpressionSetResource", Resource, DROVMARK_MEMBER(mExpressionSet));
}

HumanoidActorResource::~HumanoidActorResource() = default;

CoreObject* HumanoidActorResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    ClassDescriptor* instanceClass = ClassRegistry::FindClass(String(kInstanceClass));
    if (instanceClass == nullptr)
    {
        ReportUnder("Entity", "HumanoidActorResource '%s': the program has no class '%s'; no humanoid is made",
                    GetName().GetText(), kInstanceClass);
        return nullptr;
    }
    // The callback receives the database even when addToDatabase is false; the flag decides only
    // the AddObject call below.
    SendCreateCallback callback(database);
    auto* entity = RttiCast<AnimatedEntity>(ClassRegistry::CreateObject(instanceClass, callback));
    // An object that is not an AnimatedEntity also ends as null here, and unlike a missing class
    // this gives no report.
    if (entity == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(entity);
    }
    entity->SetResource(this);
    return entity;
}
