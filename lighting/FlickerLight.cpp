/*
 * Drives a light's mIntensity over time in one of two ways. OnInit reads the attributes, creates a
 * playing instance when a track is set and zeroes the target. Update then either advances that
 * instance and lets it write to the light, or runs its own clock, on which a new target falls due
 * at intervals while the intensity moves to the target on each call.
 */
#include "lighting/FlickerLight.h"

#include "anim/keyed/ObjectAnimationResource.h"
#include "base/math/Random.h"
#include "core/object/MsgBase.h"

#include <cmath>

namespace
{

constexpr float kTwoPi = 6.2831855f;
// Each update eases the intensity this far towards the target.
constexpr float kSmoothKeep = 0.75f;
constexpr float kSmoothTake = 0.25f;

} // namespace

DROVMARK_DEFINE_CLASS(FlickerLight, DynamicOmniLight)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("Animate Intensity", mAnimateIntensity, true);
    DROVMARK_FLOAT_ATTRIBUTE("Min Intensity", mMinIntensity, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Max Intensity", mMaxIntensity, FlickerLight::kDefaultMaxIntensity);
    DROVMARK_FLOAT_ATTRIBUTE("Jitter Factor", mJitterFactor, 0.0f);
    DROVMARK_BOOL_ATTRIBUTE("Sine Wave", mSineWave, false);
    DROVMARK_FLOAT_ATTRIBUTE("Sine Frequency", mSineFrequency, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Sine Amplitude", mSineAmplitude, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Sine Base", mSineBase, 0.0f);
    DROVMARK_BOOL_ATTRIBUTE("Smooth Interpolate", mSmoothInterpolate, false);
    DROVMARK_FLOAT_ATTRIBUTE("Update Frequency", mUpdateFrequency, FlickerLight::kDefaultUpdateFrequency);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Track", ObjectAnimationResource, DROVMARK_MEMBER(mTrack));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

FlickerLight::FlickerLight() = default;

// The instance goes before the track it plays.
FlickerLight::~FlickerLight() = default;

void FlickerLight::SetTrack(ObjectAnimationResource* track)
{
    mTrack.Reset(track);
}

void FlickerLight::OnInit(MsgInit& message)
{
    // This comes first because it can fill mTrack, from which the instance below is created.
    ApplyAttributes(message);
    // A second initialisation starts the track afresh instead of leaking the instance it replaces.
    mTrackInstance.Reset(mTrack != nullptr ? mTrack->CreateInstance(nullptr) : nullptr);
    mTarget = 0.0f;
}

void FlickerLight::Update(float timeStep)
{
    if (mTrackInstance != nullptr)
    {
        mTrackInstance->Advance(nullptr, timeStep);
        if (auto* played = RttiCast<ObjectAnimationInstance>(mTrackInstance.Get()))
        {
            played->Apply(this);
        }
        // The clock stands still while a track plays, and no target overwrites the values just
        // applied.
        return;
    }
    mTime += timeStep;
    // One call draws at most one target, however long the step: at 60 updates a second, a step of
    // 0.1 still draws once.
    if (mNextUpdate < mTime)
    {
        if (mAnimateIntensity)
        {
            mTarget = mSineWave ? mSineBase + mSineAmplitude * std::sin(mTime * mSineFrequency * kTwoPi) : 0.0f;
            mTarget += mJitterFactor * RandomFloat();
            if (mTarget < mMinIntensity)
            {
                mTarget = mMinIntensity;
            }
            else if (mTarget > mMaxIntensity)
            {
                mTarget = mMaxIntensity;
            }
        }
        mNextUpdate = mTime + 1.0f / mUpdateFrequency;
    }
    // Easing runs per call, not per second: from 1 towards 0 it gives 0.75, then 0.5625, so its
    // speed follows the call rate.
    mIntensity = mSmoothInterpolate ? kSmoothKeep * mIntensity + kSmoothTake * mTarget : mTarget;
}
