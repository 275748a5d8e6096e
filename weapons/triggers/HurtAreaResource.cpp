/*
 * Holds a hurt area's damage and interval as attributes and builds the triggers that use them:
 * CreateInstance makes a HurtAreaInstance through the class registry, adds it to the database if
 * asked, and hands it this resource.
 */
#include "weapons/triggers/HurtAreaResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "weapons/triggers/HurtAreaInstance.h"

DROVMARK_DEFINE_CLASS(HurtAreaResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("UpdateTime", mUpdateTime, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Damage", mDamage, 10.0f);
}

CoreObject* HurtAreaResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* area =
        RttiCast<HurtAreaInstance>(ClassRegistry::CreateObject(&HurtAreaInstance::StaticClassDescriptor, callback));
    if (area == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(area);
    }
    // The instance keeps a counted reference to this resource; until it has one, its EvaluateInput
    // returns false.
    area->SetResource(this);
    return area;
}
