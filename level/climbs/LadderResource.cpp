/*
 * Creates ladders that take their settings from this resource.
 */
#include "level/climbs/LadderResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "level/climbs/Ladder.h"

DROVMARK_DEFINE_CLASS(LadderResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_INT_ATTRIBUTE("Height", mHeight, 4);
    DROVMARK_BOOL_ATTRIBUTE("ReversedTopMount", mReversedTopMount, false);
}

CoreObject* LadderResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    // A failed creation or cast gives null, and nothing is added to the database.
    auto* ladder = RttiCast<Ladder>(ClassRegistry::CreateObject(&Ladder::StaticClassDescriptor, callback));
    if (ladder == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(ladder);
    }
    // Ladder::OnInit copies height and top mount through this reference, so it must be set by the
    // time MsgInit arrives.
    ladder->SetResource(this);
    return ladder;
}
