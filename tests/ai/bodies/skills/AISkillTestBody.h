/*
 * One object plays the body, its weapon facet and its move facet, so all three views read the same
 * public fields. A test writes those fields and the skill sees them through the getters; the aim
 * calls do nothing, so the aim moves only when the test changes it.
 */
#pragma once

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyInterface.h"

#include <cmath>

// A body for the skills' tests: it offers a weapon facet (or none) and a move facet, aims where the test says within
// the ranges it sets, refuses aims beyond a heading bound, and answers the speeds it is given.
class SkillTestBody : public AIBodyInterface, public AIBodyWeaponFacet, public AIBodyMoveFacet
{
public:
    Vector3 GetPosition() const override { return {}; }
    float GetHeading() const override { return mHeading; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return {}; }
    // Independent of mCurrent: a test can take the facet away while a weapon is still set.
    AIBodyWeaponFacet* GetWeaponFacet() override { return mHasWeapons ? this : nullptr; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return mHasWeapons ? this : nullptr; }
    AIBodyMoveFacet* GetMoveFacet() override { return this; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return this; }

    AIBodyInterface* GetBody() const override { return const_cast<SkillTestBody*>(this); }
    // Agrees with GetWeapon: one weapon at index 0, or none when mCurrent is null.
    int32_t GetWeaponCount() const override { return mCurrent != nullptr ? 1 : 0; }
    AIWeaponInterface* GetWeapon(int32_t index) const override { return index == 0 ? mCurrent : nullptr; }
    AIWeaponInterface* GetCurrentWeapon() const override { return mCurrent; }
    float GetMaxAimHeadingSpeed() const override { return mMaxHeadingSpeed; }
    float GetMaxAimPitchSpeed() const override { return mMaxPitchSpeed; }
    float GetMinAimSpeed() const override { return mMinSpeed; }
    void SetAimProfile(AIAimProfile*) override {}
    void UpdateAim(float, Vector3&, const Vector3&) override {}
    void NoteShot() override {}
    void RerollAimError() override {}
    void ResetAim() override {}
    // The offset is relative to the body: heading 1.0 with offset -0.25 aims at 0.75.
    float GetAimHeading() const override { return AIAngles::WrapHeading(mHeading + mAimOffset); }
    float GetAimHeadingOffset() const override { return mAimOffset; }
    float GetAbsoluteAimPitch() const override { return mAimPitch; }
    float GetAimPitch() const override { return mAimPitch; }
    // Pitch is ignored. With a limit of kPi / 2, about 1.571, a difference of 1.0 is accepted and
    // 2.0 refused; the bound itself counts as inside.
    bool IsInAimRange(float heading, float) const override
    {
        return std::fabs(AIAngles::WrapDifference(heading - mHeading)) <= mHeadingLimit;
    }
    // These ranges are separate from mHeadingLimit, so narrowing one leaves the other unchanged.
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override
    {
        heading = mHeadingRange;
        pitch = mPitchRange;
    }

    Vector3 GetVelocity() const override { return {}; }
    float GetMaxSpeed() const override { return 3.0f; }
    float GetTurnRate() const override { return 0.0f; }
    float GetMaxTurnSpeed() const override { return mMaxTurnSpeed; }
    bool MovesOnGround() const override { return true; }

    bool mHasWeapons = true;
    // Not owned: the test must keep the weapon alive while it is set here.
    AIWeaponInterface* mCurrent = nullptr;
    float mHeading = 0.0f;
    float mAimOffset = 0.0f;
    float mAimPitch = 0.0f;
    float mHeadingLimit = AIAngles::kPi;
    FloatRange mHeadingRange;
    FloatRange mPitchRange;
    float mMaxHeadingSpeed = 1.0f;
    float mMaxPitchSpeed = 1.0f;
    float mMinSpeed = 0.0f;
    float mMaxTurnSpeed = 1.0f;
};
