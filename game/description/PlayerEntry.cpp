#include "game/description/PlayerEntry.h"

#include "core/object/ClassRegistry.h"

PlayerEntry::PlayerEntry()
{
    SendCreateCallback callback(nullptr);
    mStatistics.Reset(
        static_cast<ActorStatistics*>(ClassRegistry::CreateObject(&ActorStatistics::StaticClassDescriptor, callback)));
}
