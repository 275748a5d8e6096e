/*
 * Registers the weapon preference class and ties its named file attributes to the members that
 * AIIndividualResource searches and evaluates.
 */
#include "ai/agents/config/AIWeaponPreference.h"

#include "core/object/AttributeTypes.h"

using AIConditionalAttribute = StructureAttribute<AIConditional, AIConditional::kFileWidth>;

DROVMARK_DEFINE_CLASS(AIWeaponPreference, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Weapon Id", DROVMARK_MEMBER(mWeaponId), String());
    DROVMARK_ATTRIBUTE(AIConditionalAttribute, "Preference", DROVMARK_MEMBER(mPreference), AIConditional());
    // The defaults here and below repeat the member initialisers in the class; keep the two in
    // step.
    DROVMARK_FLOAT_ATTRIBUTE("AimTime", mAimTime, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Collect", mCollect, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Size Median", mBurstSizeMedian, 0.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Size Deviation", mBurstSizeDeviation, 0.5f);
}
