#pragma once

#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class Texture;

// A look a level designer gives a view: the colour grading by luminance (contrast, brightness, the opacity of the
// graded picture and the three gradient colours), the weight of the previous frame, and the film grain's opacity,
// size and texture. It only describes: PostProcessState blends between presets and draws. Main thread only.
class PostProcessPreset : public Resource
{
    DROVMARK_DECLARE_CLASS(PostProcessPreset)

public:
    static constexpr uint32_t kClassFlags = 2;

    PostProcessPreset() = default;
    ~PostProcessPreset() override;

    uint32_t GetMemorySize() override;

    float mContrast = 2.55f;
    float mBrightness = 1.44f;
    float mMixFactor = 0.25f;
    Colour mShadowColour = Colour(0, 0, 0, 255);
    Colour mMidtoneColour = Colour(128, 128, 128, 255);
    Colour mHighlightColour = Colour(255, 255, 255, 255);
    float mMotionBlur = 0.2f;
    float mNoise = 0.15f;
    float mGrainSize = 1.0f;
    Counted<Texture> mTexture;
};
