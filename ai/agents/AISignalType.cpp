/*
 * Registers the signal type's editable attributes, binding each name to its member and default,
 * and converts the gesture direction between text and number. The two converters share one name
 * table, so both directions stay in step.
 */
#include "ai/agents/AISignalType.h"

#include "ai/agents/AIEnumNames.h"
#include "core/object/AttributeTypes.h"

namespace
{

// In the order of kGestureNone, kGestureCompass and kGesturePoint: "POINT" stands at index 2, the
// value of kGesturePoint. A new name needs its constant at the same position.
const char* const kGestureDirections[] = {"NONE", "NSWE", "POINT"};

// Any letter case; other text is refused.
bool GestureDirectionFromText(const String& text, int32_t& value)
{
    return AIEnumFromText(kGestureDirections, text, value);
}

bool GestureDirectionToText(int32_t value, String& text)
{
    return AIEnumToText(kGestureDirections, value, text);
}

} // namespace

DROVMARK_DEFINE_CLASS(AISignalType, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The defaults given here repeat the member initialisers in the class; change both together.
    DROVMARK_FLOAT_ATTRIBUTE("Priority", mPriority, 0.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Lifetime", mLifetime, 2.0f);
    DROVMARK_ATTRIBUTE(StringAttribute, "Subtitle", DROVMARK_MEMBER(mSubtitle), String());
    DROVMARK_BOOL_ATTRIBUTE("ShowSubtitles", mShowSubtitles, true);
    DROVMARK_ATTRIBUTE(StringAttribute, "Soundname", DROVMARK_MEMBER(mSoundName), String());
    DROVMARK_INT_ATTRIBUTE("Gesture Id", mGestureId, -1);
    DROVMARK_ENUM_ATTRIBUTE("Gesture Direction", DROVMARK_MEMBER(mGestureDirection), "GSDI", kGestureNone,
                            GestureDirectionFromText, GestureDirectionToText);
    DROVMARK_INT_ATTRIBUTE("Voice Id", mVoiceId, 0);
    DROVMARK_FLOAT_ATTRIBUTE("Delay", mDelay, 6.0f);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
}
