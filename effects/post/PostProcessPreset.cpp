/*
 * Registers the preset's editable attributes under their categories, with default values equal to
 * the member initialisers in the class. PostProcessValues::Defaults repeats the same numbers, so a
 * changed default has to be changed in all three places.
 */
#include "effects/post/PostProcessPreset.h"

#include "core/object/AttributeTypes.h"
#include "render/texture/Texture.h"

DROVMARK_DEFINE_CLASS(PostProcessPreset, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Colorize");
    DROVMARK_FLOAT_ATTRIBUTE("Contrast", mContrast, 2.55f);
    DROVMARK_FLOAT_ATTRIBUTE("Brightness", mBrightness, 1.44f);
    DROVMARK_FLOAT_ATTRIBUTE("MixFactor", mMixFactor, 0.25f);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Shadow color", DROVMARK_MEMBER(mShadowColour), Colour(0, 0, 0, 255));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Midtone color", DROVMARK_MEMBER(mMidtoneColour), Colour(128, 128, 128, 255));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Highlight color", DROVMARK_MEMBER(mHighlightColour),
                       Colour(255, 255, 255, 255));
    DROVMARK_ATTRIBUTE_CATEGORY("Motion blur");
    DROVMARK_FLOAT_ATTRIBUTE("Strength", mMotionBlur, 0.2f);
    DROVMARK_ATTRIBUTE_CATEGORY("Noise");
    // The name "Strength" is also used under "Motion blur"; the category set before it tells the
    // two apart.
    DROVMARK_FLOAT_ATTRIBUTE("Strength", mNoise, 0.15f);
    DROVMARK_FLOAT_ATTRIBUTE("Grain size", mGrainSize, 1.0f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Texture", Texture, DROVMARK_MEMBER(mTexture));
}

PostProcessPreset::~PostProcessPreset() = default;

uint32_t PostProcessPreset::GetMemorySize()
{
    // Counts the object itself; the memory of the referenced grain texture is not included.
    return uint32_t(sizeof(*this));
}
