#pragma once

#include "ai/AILibrary.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "base/containers/Counted.h"
#include "core/object/CountedLists.h"
#include "entity/services/AIObjectRef.h"
#include "tests/ai/AITestConditionals.h"

#include <cmath>
#include <string>
#include <vector>

// The scripted world of the plan-step tests: weapons, a body and objects answered from plain fields, and an
// individual attached to the body with the body goals the steps post.

namespace action_test
{

// One weapon of the test body; it fires from the origin along +y unless the test moves its ray.
class Weapon : public AIWeaponInterface
{
public:
    Weapon() = default;
    explicit Weapon(const char* name, float minRange = 0.0f, float maxRange = 100.0f)
        : mName(name), mMinRange(minRange), mMaxRange(maxRange)
    {
        mRay.mDirection = Vector3(0.0f, 1.0f, 0.0f);
    }

    bool IsSameWeapon(const AIWeaponInterface* other) const override { return other == this; }
    String GetName() const override { return String(mName.c_str()); }
    int32_t GetAttackKind() const override { return mKind; }
    float GetMinRange() const override { return mMinRange; }
    float GetMaxRange() const override { return mMaxRange; }
    float GetTypeWeight() const override { return 0.0f; }
    float GetWeaponFactor() const override { return 1.0f; }
    float GetClipFraction() const override { return mClip; }
    bool HasSpareAmmo() const override { return mSpare; }
    int32_t GetBurstCount() const override { return mBursts; }
    bool IsOutOfAmmo() const override { return mOutOfAmmo; }
    bool IsReadyToFire() const override { return true; }
    bool IsBusyFiring() const override { return false; }
    float GetLastBurstTime() const override { return mLastBurst; }
    const Vector3* GetFirePosition() const override { return &mRay.mOrigin; }
    const AIFireRay* GetFireRay() const override { return &mRay; }
    bool FindFriendInLineOfFire(const Vector3&, AIObjectRef&, int32_t& count) override
    {
        count = 0;
        return false;
    }
    bool IsShotBlocked(const Vector3& target, int32_t& count) override
    {
        count = 1;
        mShotTests.push_back(target);
        return mBlocked;
    }

    std::string mName = "gun";
    int32_t mKind = kGun;
    float mMinRange = 0.0f;
    float mMaxRange = 100.0f;
    float mClip = 1.0f;
    bool mSpare = true;
    bool mOutOfAmmo = false;
    float mLastBurst = -1000.0f;
    int32_t mBursts = 0;
    bool mBlocked = false;
    AIFireRay mRay;
    std::vector<Vector3> mShotTests;
};

// A body at the origin whose weapons the test lists; its aim points along the aim heading and pitch the test sets.
// Without movement it stands for a body that cannot move.
class Body : public AIBodyInterface, public AIBodyWeaponFacet, public AIBodyMoveFacet
{
public:
    Vector3 GetPosition() const override { return mPosition; }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return mOwner; }
    AIBodyWeaponFacet* GetWeaponFacet() override { return mHasWeapons ? this : nullptr; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return mHasWeapons ? this : nullptr; }
    AIBodyMoveFacet* GetMoveFacet() override { return mCanMove ? this : nullptr; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return mCanMove ? this : nullptr; }

    AIBodyInterface* GetBody() const override { return const_cast<Body*>(this); }
    int32_t GetWeaponCount() const override { return int32_t(mWeapons.size()); }
    AIWeaponInterface* GetWeapon(int32_t index) const override
    {
        return index >= 0 && size_t(index) < mWeapons.size() ? mWeapons[size_t(index)] : nullptr;
    }
    AIWeaponInterface* GetCurrentWeapon() const override { return GetWeapon(mCurrent); }
    float GetMaxAimHeadingSpeed() const override { return 1.0f; }
    float GetMaxAimPitchSpeed() const override { return 1.0f; }
    float GetMinAimSpeed() const override { return 0.0f; }
    void SetAimProfile(AIAimProfile*) override {}
    void UpdateAim(float, Vector3&, const Vector3&) override {}
    void NoteShot() override { ++mNotedShots; }
    void RerollAimError() override {}
    void ResetAim() override {}
    float GetAimHeading() const override { return mAimHeading; }
    float GetAimHeadingOffset() const override { return mAimHeading; }
    float GetAbsoluteAimPitch() const override { return mAimPitch; }
    float GetAimPitch() const override { return mAimPitch; }
    bool IsInAimRange(float, float) const override { return true; }
    void GetAimRanges(FloatRange&, FloatRange&) const override {}

    Vector3 GetVelocity() const override { return {}; }
    float GetMaxSpeed() const override { return 3.0f; }
    float GetTurnRate() const override { return 1.0f; }
    float GetMaxTurnSpeed() const override { return 1.0f; }
    bool MovesOnGround() const override { return true; }

    // Points the aim at the point from the current weapon's origin, or away from it.
    void AimAt(const Vector3& point)
    {
        const Vector3 origin = GetCurrentWeapon() != nullptr ? *GetCurrentWeapon()->GetFirePosition() : Vector3();
        const Vector3 d = point - origin;
        mAimHeading = std::atan2(-d.x, d.y);
        if (mAimHeading < 0.0f)
        {
            mAimHeading += 6.2831853f;
        }
        mAimPitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
    }
    void AimAway() { mAimHeading = std::fmod(mAimHeading + 3.14159265f, 6.2831853f); }

    Vector3 mPosition;
    AIObjectRef mOwner;
    std::vector<AIWeaponInterface*> mWeapons;
    int32_t mCurrent = -1;
    bool mHasWeapons = true;
    bool mCanMove = true;
    float mAimHeading = 0.0f;
    float mAimPitch = 0.0f;
    int32_t mNotedShots = 0;
};

// An object of the test world.
struct Thing
{
    int mKind = 2;
    Vector3 mPosition;
    float mHealth = 1.0f;
    float mProtection = 0.0f;
    float mDanger = 0.0f;
    float mRangeMax = 0.0f;
    // The aim points of every weapon kind.
    std::vector<Vector3> mAimPoints;
    float mTolerance = 0.5f;
    // What the navigation asks of it: the nearest waypoint, the height and the radius.
    uint16_t mWaypoint = 65535;
    float mHeight = 0.0f;
    float mRadius = 0.0f;
    // Whether it knows of, has confirmed and keeps perceiving whoever asks: a hostile that does so exposes the
    // individual to it at the threat knowledge's next update.
    bool mWatching = false;
};

class Things : public AIObjectInterface
{
public:
    static Things& Instance()
    {
        static Things instance;
        return instance;
    }
    static AIObjectRef Ref(Thing& thing) { return AIObjectRef(&Instance(), reinterpret_cast<CoreObject*>(&thing)); }

    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    int GetKind(CoreObject* object) const override { return Of(object).mKind; }
    float GetHealth(CoreObject* object) const override { return Of(object).mHealth; }
    float GetHealthFraction(CoreObject* object) const override { return Of(object).mHealth; }
    int GetPointCount(CoreObject* object, int) const override { return int(Of(object).mAimPoints.size()); }
    Vector3 GetPoint(CoreObject* object, int, int index) const override
    {
        const std::vector<Vector3>& points = Of(object).mAimPoints;
        return index >= 0 && size_t(index) < points.size() ? points[size_t(index)] : Of(object).mPosition;
    }
    float GetClearanceRadius(CoreObject* object, int) const override { return Of(object).mTolerance; }
    float GetWeaponRange(CoreObject* object) const override { return Of(object).mRangeMax; }
    float GetOffensiveCapability(CoreObject* object) const override { return Of(object).mDanger; }
    float GetDefensiveCapability(CoreObject* object) const override { return Of(object).mProtection; }
    Vector3 GetPosition(CoreObject* object) const override { return Of(object).mPosition; }
    uint16_t GetWaypoint(CoreObject* object) const override { return Of(object).mWaypoint; }
    float GetHeight(CoreObject* object) const override { return Of(object).mHeight; }
    float GetRadius(CoreObject* object) const override { return Of(object).mRadius; }
    bool KnowsOf(CoreObject* object, const AIObjectRef&) const override { return Of(object).mWatching; }
    bool HasConfirmed(CoreObject* object, const AIObjectRef&) const override { return Of(object).mWatching; }
    bool IsPerceiving(CoreObject* object, const AIObjectRef&) const override { return Of(object).mWatching; }

private:
    static Thing& Of(CoreObject* object) { return *reinterpret_cast<Thing*>(object); }
};

// A preference of the weapon id from a condition program in AssembleConditional's text form.
inline void AddPreference(AIIndividualResource& resource, const char* weaponId, const char* condition,
                          float aimTime = 0.0f)
{
    auto* preference = new AIWeaponPreference();
    preference->mWeaponId = String(weaponId);
    preference->mPreference = AssembleConditional(condition);
    preference->mAimTime = aimTime;
    AddCounted(resource.mPreferences, preference);
}

// An individual on the body, with its resource and the pooled body goals the steps use.
struct Rig
{
    Rig()
    {
        RegisterAI();
        self.mKind = 2;
        body->mOwner = Things::Ref(self);
        individual->Attach(body.Get(), Things::Ref(self), true);
        individual->GetThreats().Init(nullptr, Things::Ref(self), nullptr);
    }

    // Applies the resource and pools the body goals; call after the preferences are in.
    void Ready()
    {
        resource->ApplyTo(*individual);
        AIBodyGoalContainer& goals = individual->GetBody();
        goals.AddGoal(new AIBodyGoalSelectWeapon());
        goals.AddGoal(new AIBodyGoalAimAt());
        goals.AddGoal(new AIBodyGoalAttack());
        goals.AddGoal(new AIBodyGoalWeaponLoad());
        goals.SetBody(body.Get());
    }

    AIBodyGoal* Slot(int32_t slot) const { return individual->GetBody().GetSlot(slot); }

    // A confirmed threat of the individual at the position; seen now when the sight level is above 0.
    AIThreat& AddThreat(Thing& thing, float sightLevel)
    {
        AIThreat* threat = individual->GetThreats().AddThreat(Things::Ref(thing));
        threat->mConfirmation = 1.0f;
        threat->mSightLevel = sightLevel;
        return *threat;
    }

    Thing self;
    Counted<Body> body{new Body()};
    Counted<AIIndividual> individual{new AIIndividual()};
    Counted<AIIndividualResource> resource{new AIIndividualResource()};
};

} // namespace action_test
