/*
 * Declares the attributes of the resource and the converters between the text and the number of
 * its enumerations. The two converters of an enumeration share one name table, in which a name's
 * position is its value. The class definition then ties each pair to a member and a default.
 */
#include "ai/agents/AIContextResource.h"

#include "ai/agents/AIEnumNames.h"
#include "core/object/AttributeTypes.h"

namespace
{

// The order must follow the enumeration: "fastest" stands at 2, which is kPathFastest. A new value
// needs its name at the matching position, here and in the tables below.
const char* const kPathNames[] = {"cover", "tactical", "fastest"};
const char* const kPostureNames[] = {"CommonSense", "Fast", "Stealth"};
const char* const kSkillContextNames[] = {"Unspecified", "Relaxed", "Cautious", "Aggressive", "Hurried", "Panic"};
const char* const kReloadNames[] = {"Never", "Normal", "Deplete"};
const char* const kAttackNames[] = {"Never", "Aim", "Always"};

bool PathFromText(const String& text, int32_t& value)
{
    return AIEnumFromText(kPathNames, text, value);
}
bool PathToText(int32_t value, String& text)
{
    return AIEnumToText(kPathNames, value, text);
}
bool PostureFromText(const String& text, int32_t& value)
{
    return AIEnumFromText(kPostureNames, text, value);
}
bool PostureToText(int32_t value, String& text)
{
    return AIEnumToText(kPostureNames, value, text);
}
bool SkillContextFromText(const String& text, int32_t& value)
{
    return AIEnumFromText(kSkillContextNames, text, value);
}
bool SkillContextToText(int32_t value, String& text)
{
    return AIEnumToText(kSkillContextNames, value, text);
}
bool ReloadFromText(const String& text, int32_t& value)
{
    return AIEnumFromText(kReloadNames, text, value);
}
bool ReloadToText(int32_t value, String& text)
{
    return AIEnumToText(kReloadNames, value, text);
}
// Whatever is neither "Never" nor "Aim" lets the individual attack at will.
bool AttackFromText(const String& text, int32_t& value)
{
    // "Never" gives 0 and "Aim" gives 1, and both are kept; a failed conversion or a value above 1
    // becomes kAttackAlways. Failure is tested first, so the value is compared after a successful
    // conversion.
    if (!AIEnumFromText(kAttackNames, text, value) || value > AIContextResource::kAttackAim)
    {
        value = AIContextResource::kAttackAlways;
    }
    return true;
}
bool AttackToText(int32_t value, String& text)
{
    // Writing goes through the plain table, so an unknown text that was read as kAttackAlways
    // comes back out as "Always".
    return AIEnumToText(kAttackNames, value, text);
}

} // namespace

DROVMARK_DEFINE_CLASS(AIContextResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Movement");
    // The defaults from here on repeat the member initialisers in the class. Change both together,
    // so that a new object and one given default attributes agree.
    DROVMARK_ENUM_ATTRIBUTE("Path", DROVMARK_MEMBER(mPath), "MPAC", kPathFastest, PathFromText, PathToText);
    DROVMARK_ATTRIBUTE(StringAttribute, "Scan", DROVMARK_MEMBER(mScan), String());
    DROVMARK_ENUM_ATTRIBUTE("Posture", DROVMARK_MEMBER(mPosture), "MPOC", kPostureCommonSense, PostureFromText,
                            PostureToText);
    DROVMARK_ENUM_ATTRIBUTE("SkillContext", DROVMARK_MEMBER(mSkillContext), "SKCX", kSkillUnspecified,
                            SkillContextFromText, SkillContextToText);
    DROVMARK_ENUM_ATTRIBUTE("Reload", DROVMARK_MEMBER(mReload), "MREC", kReloadNormal, ReloadFromText, ReloadToText);
    DROVMARK_ENUM_ATTRIBUTE("Attack", DROVMARK_MEMBER(mAttack), "MATC", kAttackAlways, AttackFromText, AttackToText);
    DROVMARK_FLOAT_ATTRIBUTE("SpeedModifier", mSpeedModifier, 1.0f);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
}
