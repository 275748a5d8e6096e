/*
 * Declares the five peek-side switches to the class system and builds the areas that read them.
 * CreateInstance makes the area through the class registry, adds it to the database on request and
 * hands it this resource last.
 */
#include "level/use/PeekAreaResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "level/use/PeekAreaInstance.h"

DROVMARK_DEFINE_CLASS(PeekAreaResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_BOOL_ATTRIBUTE("Stand and peek left", mStandLeft, true);
    DROVMARK_BOOL_ATTRIBUTE("Stand and peek right", mStandRight, true);
    DROVMARK_BOOL_ATTRIBUTE("Crouch and peek left", mCrouchLeft, true);
    DROVMARK_BOOL_ATTRIBUTE("Crouch and peek right", mCrouchRight, true);
    DROVMARK_BOOL_ATTRIBUTE("Crouch and peek over", mCrouchOver, false);
}

CoreObject* PeekAreaResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* area =
        RttiCast<PeekAreaInstance>(ClassRegistry::CreateObject(&PeekAreaInstance::StaticClassDescriptor, callback));
    // The cast result is tested before use, so a failed creation returns null and adds nothing to
    // the database.
    if (area == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(area);
    }
    area->SetResource(this);
    return area;
}
