#pragma once

#include "base/containers/Counted.h"
#include "lighting/DynamicOmniLight.h"

class AnimationInstance;
class MsgInit;
class ObjectAnimationResource;

// A dynamic omni light whose Intensity follows a target drawn at a fixed rate: a random jitter, optionally over a
// sine wave, clamped to a range, and optionally eased towards; or, with a Track, the values of that keyed object
// animation (which writes the light's attributes by name), and nothing else. The lighting manager updates every flicker
// light once per prepared view, visible or not, before it picks the frame's lights. Main thread only.
class FlickerLight : public DynamicOmniLight
{
    DROVMARK_DECLARE_CLASS(FlickerLight)

public:
    static constexpr float kDefaultMaxIntensity = 4.0f;
    static constexpr float kDefaultUpdateFrequency = 60.0f;

    FlickerLight();
    ~FlickerLight() override;

    void OnInit(MsgInit& message);
    // Advances the flicker by the time step in seconds.
    void Update(float timeStep);

    ObjectAnimationResource* GetTrack() const { return mTrack.Get(); }
    // Takes a reference on the animation; it plays from the next MsgInit on.
    void SetTrack(ObjectAnimationResource* track);
    AnimationInstance* GetTrackInstance() const { return mTrackInstance.Get(); }

    bool mAnimateIntensity = true;
    float mMinIntensity = 0.0f;
    float mMaxIntensity = kDefaultMaxIntensity;
    float mJitterFactor = 0.0f;
    bool mSineWave = false;
    float mSineFrequency = 1.0f;
    float mSineAmplitude = 1.0f;
    float mSineBase = 0.0f;
    bool mSmoothInterpolate = false;
    float mUpdateFrequency = kDefaultUpdateFrequency;
    Counted<ObjectAnimationResource> mTrack;

    float mTime = 0.0f;
    // Negative, so that the first update draws a target at once.
    float mNextUpdate = -1.0f;
    float mTarget = 0.0f;

private:
    Counted<AnimationInstance> mTrackInstance;
};
