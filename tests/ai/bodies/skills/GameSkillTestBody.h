#pragma once

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/containers/Counted.h"
#include "core/object/FloatRange.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"

// How the AI sees the test body's owner: only its heading.
class HeadingAnswers : public AIObjectInterface
{
public:
    bool IsValid(CoreObject*) const override { return true; }
    float GetHeading(CoreObject*) const override { return mHeading; }

    float mHeading = 0.0f;
};

// A game body whose weapon and look facets answer from plain fields: the body's heading, the weapon's aim (its heading
// relative to the body's), the aim and look ranges, the aim speeds and the current weapon. Its eye stands 1.5 m
// above the origin, where the test weapon fires from; the head looks along the weapon.
class GameSkillTestBody : public AIBodyZor, public AIBodyWeaponFacet, public AIBodyLookFacet
{
public:
    GameSkillTestBody() { mWeapon.mRay.mOrigin = Vector3(0.0f, 0.0f, 1.5f); }

    float GetHeading() const override { return mHeading; }
    AIObjectRef GetObjectRef() const override { return AIObjectRef(const_cast<HeadingAnswers*>(&mAnswers), nullptr); }
    AIBodyWeaponFacet* GetWeaponFacet() override { return this; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return this; }
    AIBodyLookFacet* GetLookFacet() override { return this; }
    const AIBodyLookFacet* GetLookFacet() const override { return this; }

    AIBodyInterface* GetBody() const override { return const_cast<GameSkillTestBody*>(this); }
    int32_t GetWeaponCount() const override { return mHasWeapon ? 1 : 0; }
    AIWeaponInterface* GetWeapon(int32_t index) const override { return index == 0 ? GetCurrentWeapon() : nullptr; }
    AIWeaponInterface* GetCurrentWeapon() const override
    {
        return mHasWeapon ? const_cast<TestAIWeapon*>(&mWeapon) : nullptr;
    }
    float GetMaxAimHeadingSpeed() const override { return mHeadingSpeed; }
    float GetMaxAimPitchSpeed() const override { return mPitchSpeed; }
    float GetMinAimSpeed() const override { return mMinimumSpeed; }
    void SetAimProfile(AIAimProfile*) override {}
    void UpdateAim(float, Vector3&, const Vector3&) override {}
    void NoteShot() override {}
    void RerollAimError() override {}
    void ResetAim() override {}
    float GetAimHeading() const override { return AIAngles::WrapHeading(mAimOffset + mHeading); }
    float GetAimHeadingOffset() const override { return mAimOffset; }
    float GetAbsoluteAimPitch() const override { return mAimPitch; }
    float GetAimPitch() const override { return mAimPitch; }
    bool IsInAimRange(float heading, float pitch) const override
    {
        return IsWithinAIRange(mAimHeadingRange, AIAngles::WrapDifference(heading - mHeading)) &&
               IsWithinAIRange(mAimPitchRange, pitch);
    }
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override
    {
        heading = mAimHeadingRange;
        pitch = mAimPitchRange;
    }

    Vector3 GetEyePosition() const override { return mWeapon.mRay.mOrigin; }
    Vector3 GetLookDirection() const override { return AIAngles::DirectionOf(GetAimHeading(), mAimPitch); }
    float GetLookHeading() const override { return GetAimHeading(); }
    float GetLookPitch() const override { return mAimPitch; }
    void GetLookRanges(FloatRange& heading, FloatRange& pitch) const override
    {
        heading = mLookHeadingRange;
        pitch = mLookPitchRange;
    }
    bool IsLineBlocked(const Vector3&, AILineHit*, const Vector3&, int32_t& count) const override
    {
        count = 0;
        return false;
    }

    // A point at the heading (absolute) and pitch, 10 m from the eye.
    Vector3 PointAt(float heading, float pitch) const
    {
        return GetEyePosition() + AIAngles::DirectionOf(heading, pitch) * 10.0f;
    }

    float mHeading = 0.0f;
    float mAimOffset = 0.0f;
    float mAimPitch = 0.0f;
    float mHeadingSpeed = 2.0f;
    float mPitchSpeed = 2.0f;
    float mMinimumSpeed = 0.1f;
    FloatRange mAimHeadingRange;
    FloatRange mAimPitchRange;
    FloatRange mLookHeadingRange;
    FloatRange mLookPitchRange;
    bool mHasWeapon = true;
    TestAIWeapon mWeapon;
    HeadingAnswers mAnswers;
};
