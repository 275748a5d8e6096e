/*
 * Registers a faction's editable attributes and tests hostility by searching its own enemy list.
 */
#include "ai/squads/perception/AIFaction.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ReferenceAttributes.h"

DROVMARK_DEFINE_CLASS(AIFaction, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Short Name", DROVMARK_MEMBER(mShortName), String());
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(0xFFFFFFFFu));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Enemies", AIFaction, DROVMARK_MEMBER(mEnemies));
    DROVMARK_INT_ATTRIBUTE("Claim Group", mClaimGroup, 0);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
}

bool AIFaction::IsEnemy(const AIFaction* other) const
{
    if (other == nullptr)
    {
        return false;
    }
    // Factions are compared by address, not by name. The other faction's list is not consulted,
    // and a faction is its own enemy only if it lists itself.
    for (const AIFaction* enemy : mEnemies)
    {
        if (enemy == other)
        {
            return true;
        }
    }
    return false;
}
