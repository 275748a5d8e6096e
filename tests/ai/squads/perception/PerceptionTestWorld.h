#pragma once

#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIPerception.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "base/containers/Counted.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIObjectRef.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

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
    static Things& Instance();
    static AIObjectRef Ref(Thing& thing);

    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    int GetKind(CoreObject* object) const override { return Of(object).mKind; }
    CoreObject* GetFaction(CoreObject* object) const override { return Of(object).mFaction; }
    float GetHealth(CoreObject* object) const override { return Of(object).mHealth; }
    bool KnowsOf(CoreObject* object, const AIObjectRef&) const override { return Of(object).mAware; }
    bool HasConfirmed(CoreObject* object, const AIObjectRef&) const override { return Of(object).mHasSeen; }
    bool IsPerceiving(CoreObject* object, const AIObjectRef&) const override { return Of(object).mPerceives; }
    bool IsVisibleFromWaypoint(CoreObject* object, uint16_t) const override { return Of(object).mSeesWaypoints; }
    int GetTargetPointCount(CoreObject* object) const override { return int(Of(object).mTargetPoints.size()); }
    Vector3 GetTargetPoint(CoreObject* object, int index) const override
    {
        return Of(object).mTargetPoints[size_t(index)];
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
    bool IsLineBlocked(const Vector3& from, AILineHit* hit, const Vector3& to, int32_t& queryCount) const override;
    const AIPosture& GetPosture() const override { return AIPosture::Get(mPosture); }

    AIObjectRef mOwner;
    Vector3 mEye = Vector3(0.0f, 0.0f, 1.6f);
    Vector3 mDirection = Vector3(0.0f, 1.0f, 0.0f);
    std::vector<Vector3> mBlockedEnds;
    // Every line hits a wall this far from the eye (none: 0).
    float mWallDistance = 0.0f;
    mutable std::vector<Vector3> mRays;
    bool mHasPosture = true;
    int32_t mPosture = AIPosture::kStanding;
    bool mScanning = false;
};

// A perceiver of faction Blue among Red hostiles: the AI manager current and installed (its stimuli, danger areas and
// generator), the built-in perception, and the knowledge initialised with the owner and its eye.
class PerceptionWorld : public testing::Test
{
protected:
    PerceptionWorld();
    ~PerceptionWorld() override;

    // A Red (hostile) or Blue (friendly) humanoid at the position, alive.
    Thing& Add(const Vector3& position, bool hostile = true);
    // A sight stimulus of the thing at its position, identifiable, tested against its position.
    AIStimulus* PostSight(Thing& thing, uint8_t flags = AIStimulus::kFlagThird);
    AIStimulus* PostSound(Thing* thing, const Vector3& at, float loudness, float inner, float outer,
                          int32_t hostileLevel = 0, uint8_t flags = AIStimulus::kFlagThird);
    void Think(float dt = 0.2f);
    std::vector<std::string> Messages() const;

    AILevelDatabase mLevel;
    Counted<RecordingAIManagerBase> mManager;
    AIManagerService* mPreviousService = nullptr;
    Counted<AIFaction> mBlue;
    Counted<AIFaction> mRed;
    Counted<AIPerception> mPerception;
    std::deque<Thing> mThings;
    Thing mOwner;
    EyeBody mBody;
    AIThreatKnowledge mKnowledge;
    Counted<AIIndividualConfig> mConfiguration;
};

} // namespace perception_test
