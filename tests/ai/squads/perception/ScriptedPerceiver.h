#pragma once

#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/perception/AIFaction.h"
#include "entity/services/AIObjectRef.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The scripted world of the perception tests, fuzzer and benchmark: keyframed objects answered from plain fields, and
// a perceiver's eye and body whose lines the caller blocks. Header only, so that the programs beside the tests share
// it.

namespace perception_test
{

// A keyframed object of the scripted world, answered from plain fields by Things.
struct Thing
{
    int mKind = 2;
    AIFaction* mFaction = nullptr;
    Vector3 mPosition;
    Vector3 mVelocity;
    Vector3 mEye;
    float mHealth = 1.0f;
    std::vector<Vector3> mTargetPoints;
    float mRangeMin = 0.0f;
    float mRangeMax = 0.0f;
    float mDanger = 0.0f;
    float mProtection = 0.0f;
    float mRadius = 0.3f;
    uint16_t mWaypoint = AIObjectInterface::kNoWaypoint;
    bool mAware = false;
    bool mHasSeen = false;
    bool mPerceives = false;
    bool mSeesWaypoints = false;
    std::string mName;
};

// The AI-object interface of every Thing: the reference's object word is the Thing.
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
    CoreObject* GetFaction(CoreObject* object) const override { return Of(object).mFaction; }
    float GetHealth(CoreObject* object) const override { return Of(object).mHealth; }
    bool KnowsOf(CoreObject* object, const AIObjectRef&) const override { return Of(object).mAware; }
    bool HasConfirmed(CoreObject* object, const AIObjectRef&) const override { return Of(object).mHasSeen; }
    bool IsPerceiving(CoreObject* object, const AIObjectRef&) const override { return Of(object).mPerceives; }
    bool IsVisibleFromWaypoint(CoreObject* object, uint16_t) const override { return Of(object).mSeesWaypoints; }
    int GetTargetPointCount(CoreObject* object) const override { return int(Of(object).mTargetPoints.size()); }
    // The perception asks only for points it was told of: any other index is the caller's fault.
    Vector3 GetTargetPoint(CoreObject* object, int index) const override
    {
        const std::vector<Vector3>& points = Of(object).mTargetPoints;
        if (index < 0 || size_t(index) >= points.size())
        {
            std::fprintf(stderr, "target point %d of %zu asked for\n", index, points.size());
            std::abort();
        }
        return points[size_t(index)];
    }
    float GetAttackRangeMin(CoreObject* object) const override { return Of(object).mRangeMin; }
    float GetWeaponRange(CoreObject* object) const override { return Of(object).mRangeMax; }
    float GetOffensiveCapability(CoreObject* object) const override { return Of(object).mDanger; }
    float GetDefensiveCapability(CoreObject* object) const override { return Of(object).mProtection; }
    Vector3 GetPosition(CoreObject* object) const override { return Of(object).mPosition; }
    uint16_t GetWaypoint(CoreObject* object) const override { return Of(object).mWaypoint; }
    Vector3 GetVelocity(CoreObject* object) const override { return Of(object).mVelocity; }
    float GetRadius(CoreObject* object) const override { return Of(object).mRadius; }
    Vector3 GetViewPosition(CoreObject* object) const override { return Of(object).mEye; }
    String GetName(CoreObject* object) const override { return String(Of(object).mName.c_str()); }

private:
    static Thing& Of(CoreObject* object) { return *reinterpret_cast<Thing*>(object); }
};

// The perceiver's eye and body: a place, a view direction, the lines the test blocks (by their end point), the
// posture it reports (none for Any) and whether it scans.
class EyeBody : public AIBodyInterface, public AIBodyLookFacet, public AIBodyPostureFacet
{
public:
    Vector3 GetPosition() const override { return mEye; }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return mOwner; }
    AIBodyLookFacet* GetLookFacet() override { return this; }
    const AIBodyLookFacet* GetLookFacet() const override { return this; }
    AIBodyPostureFacet* GetPostureFacet() override { return mHasPosture ? this : nullptr; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return mHasPosture ? this : nullptr; }
    bool IsScanning() const override { return mScanning; }

    AIBodyInterface* GetBody() const override { return const_cast<EyeBody*>(this); }
    Vector3 GetEyePosition() const override { return mEye; }
    Vector3 GetLookDirection() const override { return mDirection; }
    float GetLookHeading() const override { return 0.0f; }
    float GetLookPitch() const override { return 0.0f; }
    void GetLookRanges(FloatRange&, FloatRange&) const override {}
    bool IsLineBlocked(const Vector3& from, AILineHit* hit, const Vector3& to, int32_t& queryCount) const override
    {
        queryCount = 1;
        mRays.push_back(to);
        const Vector3 along = to - from;
        bool blocked = false;
        Vector3 at = to;
        if (mWallDistance > 0.0f && along.Length() > mWallDistance)
        {
            blocked = true;
            at = from + along * (mWallDistance / along.Length());
        }
        for (const Vector3& end : mBlockedEnds)
        {
            blocked = blocked || (end - to).LengthSquared() < 1e-6f;
        }
        if (mBlockedQuarters != 0)
        {
            mLines = mLines * 1103515245u + 12345u;
            blocked = blocked || (mLines >> 16 & 3u) < mBlockedQuarters;
        }
        if (blocked && hit != nullptr)
        {
            hit->mPoint = at;
        }
        if (mRays.size() > kRaysKept)
        {
            mRays.erase(mRays.begin());
        }
        return blocked;
    }
    const AIPosture& GetPosture() const override { return AIPosture::Get(mPosture); }

    AIObjectRef mOwner;
    Vector3 mEye = Vector3(0.0f, 0.0f, 1.6f);
    Vector3 mDirection = Vector3(0.0f, 1.0f, 0.0f);
    std::vector<Vector3> mBlockedEnds;
    // Every line hits a wall this far from the eye (none: 0).
    float mWallDistance = 0.0f;
    // The ends of the last lines tested, oldest first.
    static constexpr size_t kRaysKept = 64;
    mutable std::vector<Vector3> mRays;
    // Out of four lines this many are blocked, in a fixed pseudo-random pattern (0: none).
    uint32_t mBlockedQuarters = 0;
    mutable uint32_t mLines = 0;
    bool mHasPosture = true;
    int32_t mPosture = AIPosture::kStanding;
    bool mScanning = false;
};

} // namespace perception_test
