/*
 * Registers the rope settings with the class system and creates ropes through the class registry,
 * each tied to the resource that made it.
 */
#include "level/climbs/RopeResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "level/climbs/Rope.h"

DROVMARK_DEFINE_CLASS(RopeResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_INT_ATTRIBUTE("Length", mLength, 2);
}

CoreObject* RopeResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* rope = RttiCast<Rope>(ClassRegistry::CreateObject(&Rope::StaticClassDescriptor, callback));
    // Null covers both a failed creation and an object of another class; nothing has been added to
    // the database by then.
    if (rope == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(rope);
    }
    rope->SetResource(this);
    return rope;
}
