#pragma once

#include "ai/bodies/AIAimProfile.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"

class Actor;
class AIBodyZor;
class WeaponFunctionService;

// The game bodies' facets. Each lives inside its body, reaches the actor through it and answers from the actor's
// state; none is counted on its own.

// The weapons an AI actor offers (one AI weapon per usable fire mode, counted in the list), the current one (-1 for
// none) and the body's aim error.
class AIWeaponFacetZor : public AIBodyWeaponFacet
{
public:
    explicit AIWeaponFacetZor(AIBodyZor& body) : mBody(body) {}

    AIBodyInterface* GetBody() const override;
    Actor* GetActor() const;
    int32_t GetWeaponCount() const override { return mWeapons.GetCount(); }
    AIWeaponInterface* GetWeapon(int32_t index) const override;
    AIWeaponInterface* GetCurrentWeapon() const override { return GetWeapon(mCurrentWeapon); }
    float GetMaxAimHeadingSpeed() const override;
    float GetMaxAimPitchSpeed() const override;
    float GetMinAimSpeed() const override;
    void SetAimProfile(AIAimProfile* profile) override { mAimState.mProfile = profile; }
    void UpdateAim(float time, Vector3& aimPoint, const Vector3& secondVector) override;
    void NoteShot() override { mAimState.Improve(); }
    void RerollAimError() override;
    void ResetAim() override;
    float GetAimHeading() const override;
    float GetAimHeadingOffset() const override;
    float GetAbsoluteAimPitch() const override { return GetAimPitch(); }
    float GetAimPitch() const override;
    // As the look range test, but the pitch is taken as it is, not relative to the body.
    bool IsInAimRange(float heading, float pitch) const override;
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override;

    // The AI weapons of a weapon the actor received, then the current one selected again (the first when there was
    // none).
    void AddFireModes(WeaponFunctionService* primary, WeaponFunctionService* secondary);
    void AppendWeapon(AIWeaponInterface* weapon);
    // Every AI weapon of the fire mode, from the last; removing the current one leaves none current.
    void RemoveFireMode(WeaponFunctionService* fireMode);
    void ClearWeaponState();
    // Unchanged for a weapon not in the list.
    void SelectWeapon(const AIWeaponInterface* weapon);
    int32_t GetCurrentWeaponIndex() const { return mCurrentWeapon; }
    const AIAimState& GetAimState() const { return mAimState; }

private:
    AIBodyZor& mBody;
    AIAimState mAimState;
    int32_t mCurrentWeapon = -1;
    Array<Counted<AIWeaponInterface>> mWeapons;
};

// Movement: a humanoid walks at its fastest forward speed and a vehicle drives at its own maximum speed, both
// arriving within the base test's bounds; a flying body flies at its maximum speed and arrives within 0.3 m in all
// three dimensions.
class AIMoveFacetZor : public AIBodyMoveFacet
{
public:
    enum Kind
    {
        kWalking,
        kFlying,
        kDriving,
    };

    AIMoveFacetZor(AIBodyZor& body, Kind kind) : mBody(body), mKind(kind) {}

    AIBodyInterface* GetBody() const override;
    Actor* GetActor() const;
    Vector3 GetVelocity() const override;
    float GetMaxSpeed() const override;
    // The actor's turn-rate field, which nothing sets: 0.
    float GetTurnRate() const override { return 0.0f; }
    float GetMaxTurnSpeed() const override;
    bool MovesOnGround() const override { return mKind != kFlying; }
    bool IsAtPosition(const Vector3& point) const override;

private:
    AIBodyZor& mBody;
    Kind mKind;
};

// Looking: from the actor's eye, along its aim, within its aim ranges; lines of sight through the level's collision
// world.
class AILookFacetZor : public AIBodyLookFacet
{
public:
    static constexpr uint64_t kSightMask = 0x10000000u;

    explicit AILookFacetZor(AIBodyZor& body) : mBody(body) {}

    AIBodyInterface* GetBody() const override;
    Actor* GetActor() const;
    Vector3 GetEyePosition() const override;
    Vector3 GetLookDirection() const override;
    float GetLookHeading() const override;
    float GetLookPitch() const override;
    void GetLookRanges(FloatRange& heading, FloatRange& pitch) const override;
    // One query of the sight mask; destructible objectives do not block.
    bool IsLineBlocked(const Vector3& from, AILineHit* hit, const Vector3& to, int32_t& queryCount) const override;

private:
    AIBodyZor& mBody;
};

// Posture by the humanoid's stance; every posture but prone is allowed.
class AIPostureFacetZor : public AIBodyPostureFacet
{
public:
    explicit AIPostureFacetZor(AIBodyZor& body) : mBody(body) {}

    AIBodyInterface* GetBody() const override;
    Actor* GetActor() const;
    const AIPosture& GetPosture() const override;
    bool AllowsPosture(const AIPosture& posture) const override;

private:
    AIBodyZor& mBody;
};

// The aim ranges of an actor as the look and aim facets give them (none without an actor).
void GetActorAimRanges(Actor* actor, FloatRange& heading, FloatRange& pitch);
