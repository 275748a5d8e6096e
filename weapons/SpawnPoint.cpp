/*
 * Registers the spawn point's attributes. The two faction attributes share one flags word, each
 * with its own bit under a common mask, and the actor names follow as a string list.
 */
#include "weapons/SpawnPoint.h"

#include "core/object/ListAttributes.h"

DROVMARK_DEFINE_CLASS(SpawnPoint, AIMarker)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Multiplayer Settings");
    DROVMARK_BIT_FLAG_ATTRIBUTE("UCF", DROVMARK_MEMBER(mMultiplayerFlags), SpawnPoint::kUcf,
                                SpawnPoint::kUcf | SpawnPoint::kDraskari);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Draskari", DROVMARK_MEMBER(mMultiplayerFlags), SpawnPoint::kDraskari,
                                SpawnPoint::kUcf | SpawnPoint::kDraskari);
    DROVMARK_ATTRIBUTE_CATEGORY("Spawnable");
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Actors", DROVMARK_MEMBER(mActors));
}
