/*
 * Creates vault areas that share this resource's setting, returning null when the registry yields
 * no such area.
 */
#include "level/use/VaultAreaResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "level/use/VaultAreaInstance.h"

DROVMARK_DEFINE_CLASS(VaultAreaResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_BOOL_ATTRIBUTE("One direction", mOneDirection, false);
}

CoreObject* VaultAreaResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* area =
        RttiCast<VaultAreaInstance>(ClassRegistry::CreateObject(&VaultAreaInstance::StaticClassDescriptor, callback));
    if (area == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(area);
    }
    // The area reads \"One direction\" through this reference in its OnInit, so it must be set
    // before the area receives MsgInit.
    area->SetResource(this);
    return area;
}
