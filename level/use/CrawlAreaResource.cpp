/*
 * Builds a crawl area from its resource: the instance is created with a callback on the given
 * database, added there on request, and then given this resource.
 */
#include "level/use/CrawlAreaResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "level/use/CrawlAreaInstance.h"

DROVMARK_DEFINE_CLASS(CrawlAreaResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

CoreObject* CrawlAreaResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* area =
        RttiCast<CrawlAreaInstance>(ClassRegistry::CreateObject(&CrawlAreaInstance::StaticClassDescriptor, callback));
    if (area == nullptr)
    {
        return nullptr;
    }
    // Without a database the area is still returned.
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(area);
    }
    area->SetResource(this);
    return area;
}
