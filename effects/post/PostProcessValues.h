#pragma once

class PostProcessPreset;
class Texture;

// One set of post-process values, the unit PostProcessState blends, smooths and draws: colours as four floats in
// 0..1 (red, green, blue, alpha), so that blends between them stay exact. The grain texture rides along uncounted;
// copying a set copies the values and leaves the destination's texture as it was, since a blend must not change which
// grain is drawn.
struct PostProcessColour
{
    float mRed = 0.0f;
    float mGreen = 0.0f;
    float mBlue = 0.0f;
    float mAlpha = 0.0f;
};

struct PostProcessValues
{
    PostProcessValues() = default;
    PostProcessValues(const PostProcessValues& other) { *this = other; }
    PostProcessValues& operator=(const PostProcessValues& other);

    // The preset attributes' defaults, no texture.
    static PostProcessValues Defaults();
    // The preset's values; the texture is not set.
    static PostProcessValues FromPreset(const PostProcessPreset& preset);
    // a + (b - a) * t field by field; the texture is a's.
    static PostProcessValues Lerp(const PostProcessValues& a, const PostProcessValues& b, float t);

    PostProcessValues Scale(float factor) const;
    PostProcessValues Add(const PostProcessValues& other) const;
    PostProcessValues Subtract(const PostProcessValues& other) const;
    // Motion blur, noise and grain size each move towards the target by at most `maximumStep`; the grading values and
    // colours take the mean of their own and the target's.
    void SmoothTowards(const PostProcessValues& target, float maximumStep);

    float mContrast = 0.0f;
    float mBrightness = 0.0f;
    float mMixFactor = 0.0f;
    PostProcessColour mShadowColour;
    PostProcessColour mMidtoneColour;
    PostProcessColour mHighlightColour;
    float mMotionBlur = 0.0f;
    float mNoise = 0.0f;
    float mGrainSize = 0.0f;
    Texture* mTexture = nullptr;
};

// a + clamp(b - a, -step, step).
float Approach(float a, float b, float step);
