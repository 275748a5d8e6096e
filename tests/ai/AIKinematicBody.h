#pragma once

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "entity/services/AIObjectRef.h"

class AIBodyGoalContainer;

// A body without physics or animation for the AI's unit tables: each update it walks the posted move goal's steering
// direction at a fixed speed (never past the path's last point), counts as standing at a point within 0.3 m of it,
// and takes a posted posture 0.5 s after it was asked for. Its object answers the AI from the body itself: position,
// heading, radius, height and the nearest waypoint of the current terrain. Bind the container whose goals it follows.
class AIKinematicBody : public AIBodyInterface, public AIBodyMoveFacet, public AIBodyPostureFacet
{
public:
    static constexpr float kSpeed = 2.0f;
    static constexpr float kStandRadius = 0.3f;
    static constexpr float kPostureTime = 0.5f;

    AIKinematicBody();

    void Bind(AIBodyGoalContainer* container) { mContainer = container; }
    void EndUpdate(const AIFrameTime& frameTime) override;

    Vector3 GetPosition() const override { return mPosition; }
    float GetHeading() const override { return mHeading; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override;
    AIBodyMoveFacet* GetMoveFacet() override { return this; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return this; }
    AIBodyPostureFacet* GetPostureFacet() override { return mHasPostures ? this : nullptr; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return mHasPostures ? this : nullptr; }

    AIBodyInterface* GetBody() const override { return const_cast<AIKinematicBody*>(this); }
    Vector3 GetVelocity() const override { return mVelocity; }
    float GetMaxSpeed() const override { return kSpeed; }
    float GetTurnRate() const override { return 0.0f; }
    float GetMaxTurnSpeed() const override { return AIAngles::kTwoPi; }
    bool MovesOnGround() const override { return true; }
    bool IsAtPosition(const Vector3& point) const override;
    const AIPosture& GetPosture() const override { return *mPosture; }

    void SetPosture(const AIPosture& posture) { mPosture = &posture; }

    Vector3 mPosition;
    float mHeading = 0.0f;
    float mRadius = 0.4f;
    float mHeight = 1.8f;
    bool mHasPostures = true;
    Vector3 mVelocity;

private:
    AIBodyGoalContainer* mContainer = nullptr;
    const AIPosture* mPosture = &AIPosture::Get(AIPosture::kStanding);
    const AIPosture* mAskedPosture = nullptr;
    float mPostureTimer = 0.0f;
};

// How the AI sees a kinematic body's owner: the object is the body.
class AIKinematicAnswers : public AIObjectInterface
{
public:
    static AIKinematicAnswers& Instance();

    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    int GetKind(CoreObject*) const override { return 2; }
    float GetHealth(CoreObject*) const override { return 1.0f; }
    float GetHealthFraction(CoreObject*) const override { return 1.0f; }
    Vector3 GetPosition(CoreObject* object) const override;
    uint16_t GetWaypoint(CoreObject* object) const override;
    float GetHeading(CoreObject* object) const override;
    float GetRadius(CoreObject* object) const override;
    float GetHeight(CoreObject* object) const override;
    Vector3 GetViewPosition(CoreObject* object) const override;
};
