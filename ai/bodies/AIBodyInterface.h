#pragma once

#include "ai/bodies/AIFrameTime.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/FloatRange.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class AIAimProfile;
class AIBodyInterface;
class AIWeaponInterface;
class CoreObject;
struct AIPosture;

// What blocked a line of sight: the point, the surface normal there, the fraction of the line travelled and the
// object hit (null for the level's own geometry).
struct AILineHit
{
    Vector3 mPoint;
    Vector3 mNormal;
    float mFraction = 1.0f;
    CoreObject* mObject = nullptr;
};

// How a body moves. A facet lives inside its body and dies with it; it is never counted on its own.
class AIBodyMoveFacet
{
public:
    virtual ~AIBodyMoveFacet() = default;

    virtual AIBodyInterface* GetBody() const = 0;
    virtual Vector3 GetVelocity() const = 0;
    virtual float GetMaxSpeed() const = 0;     // metres per second
    virtual float GetTurnRate() const = 0;     // radians per second
    virtual float GetMaxTurnSpeed() const = 0; // radians per second
    // True for bodies that walk or drive, false for flying ones.
    virtual bool MovesOnGround() const = 0;
    // Base: within 0.5 m horizontally (z is up) and strictly between 0.3 m below and 1.7 m above the body's position.
    virtual bool IsAtPosition(const Vector3& point) const;
};

// How a body stands.
class AIBodyPostureFacet
{
public:
    virtual ~AIBodyPostureFacet() = default;

    virtual AIBodyInterface* GetBody() const = 0;
    virtual const AIPosture& GetPosture() const = 0;
    // Base: every posture.
    virtual bool AllowsPosture(const AIPosture& posture) const;
};

// How a body looks around.
class AIBodyLookFacet
{
public:
    virtual ~AIBodyLookFacet() = default;

    virtual AIBodyInterface* GetBody() const = 0;
    virtual Vector3 GetEyePosition() const = 0;
    virtual Vector3 GetLookDirection() const = 0; // unit
    virtual float GetLookHeading() const = 0;     // absolute, in [0, 2pi)
    virtual float GetLookPitch() const = 0;
    // The allowed look heading (relative to the body's heading) and pitch; a range of equal ends places no limit.
    virtual void GetLookRanges(FloatRange& heading, FloatRange& pitch) const = 0;
    // Whether the segment is blocked; the hit comes out when asked for, and the number of collision queries made.
    virtual bool IsLineBlocked(const Vector3& from, AILineHit* hit, const Vector3& to, int32_t& queryCount) const = 0;

    // Both bounds inclusive; the heading is taken relative to the body's heading, the pitch to its pitch.
    bool IsInLookRange(float heading, float pitch) const;
};

// How a body aims and which weapons it offers. The aim state behind SetAimProfile to ResetAim is the aim profile's
// error state; its draws come from the AI manager's generator.
class AIBodyWeaponFacet
{
public:
    virtual ~AIBodyWeaponFacet() = default;

    virtual AIBodyInterface* GetBody() const = 0;
    virtual int32_t GetWeaponCount() const = 0;
    // Null outside [0, count).
    virtual AIWeaponInterface* GetWeapon(int32_t index) const = 0;
    virtual AIWeaponInterface* GetCurrentWeapon() const = 0;
    virtual float GetMaxAimHeadingSpeed() const = 0; // radians per second
    virtual float GetMaxAimPitchSpeed() const = 0;
    virtual float GetMinAimSpeed() const = 0;
    virtual void SetAimProfile(AIAimProfile* profile) = 0;
    // Perturbs the aim point by the aim error, seen from the current weapon's fire position; the time is the AI
    // manager's game time. The second vector is only kept.
    virtual void UpdateAim(float time, Vector3& aimPoint, const Vector3& secondVector) = 0;
    virtual void NoteShot() = 0;
    virtual void RerollAimError() = 0;
    // The shot count cleared and a new error drawn.
    virtual void ResetAim() = 0;
    virtual float GetAimHeading() const = 0;       // absolute, in [0, 2pi)
    virtual float GetAimHeadingOffset() const = 0; // relative to the body's heading
    virtual float GetAbsoluteAimPitch() const = 0;
    virtual float GetAimPitch() const = 0;
    virtual bool IsInAimRange(float heading, float pitch) const = 0;
    virtual void GetAimRanges(FloatRange& heading, FloatRange& pitch) const = 0;
};

// An AI-controlled actor's body: where it is and which way it faces, and the facets through which skills aim, move,
// look and change posture (null for what the body cannot do; both overloads answer the same object). The goal
// container calls BeginUpdate before it retires any goal or runs any skill and EndUpdate after the last skill, with
// the same frame time. Made by its owner by class name; counted. Main thread only.
class AIBodyInterface : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIBodyInterface)

public:
    virtual void BeginUpdate(const AIFrameTime& frameTime);
    virtual void EndUpdate(const AIFrameTime& frameTime);
    // The point on the ground under the body.
    virtual Vector3 GetPosition() const = 0;
    virtual float GetHeading() const = 0; // radians
    virtual float GetPitch() const = 0;
    // How the rest of the AI sees the body's owner.
    virtual AIObjectRef GetObjectRef() const = 0;
    virtual AIBodyWeaponFacet* GetWeaponFacet();
    virtual const AIBodyWeaponFacet* GetWeaponFacet() const;
    virtual AIBodyMoveFacet* GetMoveFacet();
    virtual const AIBodyMoveFacet* GetMoveFacet() const;
    virtual AIBodyLookFacet* GetLookFacet();
    virtual const AIBodyLookFacet* GetLookFacet() const;
    virtual AIBodyPostureFacet* GetPostureFacet();
    virtual const AIBodyPostureFacet* GetPostureFacet() const;
    // Whether the body is looking around (the threat knowledge's sector watch runs only then). Base: not.
    virtual bool IsScanning() const { return false; }

protected:
    AIBodyInterface() = default;
};

// The range test the look and aim facets share: a range of equal ends places no limit, bounds are inclusive.
bool IsWithinAIRange(const FloatRange& range, float angle);
