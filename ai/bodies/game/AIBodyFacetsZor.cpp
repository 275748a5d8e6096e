/*
 * Answers the AI's questions about weapons, movement, sight and posture from the actor's present
 * state, reached through the body on each call. The weapon facet also holds state of its own: the
 * list of AI weapons, the index of the current one and the aim error. Calls that change the list
 * have to keep that index in step with it. The actor's aim heading is relative to the body, so
 * absolute headings add the body's heading and tests against the actor's ranges take it off.
 */
#include "ai/bodies/game/AIBodyFacetsZor.h"

#include "ai/agents/AIManager.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/game/AIGameWeapons.h"
#include "base/math/Box.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/CollisionInterface.h"
#include "entity/actor/Actor.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/objects/DestructibleObjective.h"

#include <algorithm>
#include <cmath>

namespace
{

// A body without an AI manager draws from a generator of its own, so that its errors stay defined.
AIRandom& RandomOf()
{
    // Being static, the one generator is shared by all bodies without a manager and carries its
    // sequence on from call to call.
    static AIRandom fallback;
    AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetRandom() : fallback;
}

// The square of 0.3 m, for comparison with a squared length.
constexpr float kSentryArrivalSquared = 0.09f;
// Lines of sight meet few surfaces; an objective in front of a wall must not hide the wall.
constexpr int kSightHits = 8;

} // namespace

void GetActorAimRanges(Actor* actor, FloatRange& heading, FloatRange& pitch)
{
    // Both ranges are reset first, so a null actor does not leave the caller's old values in
    // place.
    heading = FloatRange();
    pitch = FloatRange();
    if (actor != nullptr)
    {
        actor->GetAimHeadingRange(heading.mMinimum, heading.mMaximum);
        actor->GetAimPitchRange(pitch.mMinimum, pitch.mMaximum);
    }
}

AIBodyInterface* AIWeaponFacetZor::GetBody() const
{
    return &mBody;
}

Actor* AIWeaponFacetZor::GetActor() const
{
    return mBody.GetActor();
}

AIWeaponInterface* AIWeaponFacetZor::GetWeapon(int32_t index) const
{
    // The range check also covers the -1 that stands for no selection, which is how
    // GetCurrentWeapon comes to return null.
    return index >= 0 && index < mWeapons.GetCount() ? mWeapons[index].Get() : nullptr;
}

float AIWeaponFacetZor::GetMaxAimHeadingSpeed() const
{
    return GetActor() != nullptr ? GetActor()->GetMaxAimHeadingSpeed() : 0.0f;
}

float AIWeaponFacetZor::GetMaxAimPitchSpeed() const
{
    return GetActor() != nullptr ? GetActor()->GetMaxAimPitchSpeed() : 0.0f;
}

float AIWeaponFacetZor::GetMinAimSpeed() const
{
    return GetActor() != nullptr ? GetActor()->GetMinAimSpeed() : 0.0f;
}

void AIWeaponFacetZor::UpdateAim(float time, Vector3& aimPoint, const Vector3& secondVector)
{
    const AIWeaponInterface* weapon = GetCurrentWeapon();
    const Vector3* origin = weapon != nullptr ? weapon->GetFirePosition() : nullptr;
    // Without a current weapon or a fire position the aim point stays as the caller passed it.
    if (origin != nullptr)
    {
        mAimState.Apply(time, *origin, aimPoint, secondVector, RandomOf());
    }
}

void AIWeaponFacetZor::RerollAimError()
{
    mAimState.Reroll(RandomOf());
}

void AIWeaponFacetZor::ResetAim()
{
    mAimState.Reset(RandomOf());
}

float AIWeaponFacetZor::GetAimHeading() const
{
    // The sum of two headings can pass a full turn, so it is wrapped again.
    return AIAngles::WrapHeading(GetAimHeadingOffset() + mBody.GetHeading());
}

float AIWeaponFacetZor::GetAimHeadingOffset() const
{
    return GetActor() != nullptr ? GetActor()->GetAimHeading() : 0.0f;
}

float AIWeaponFacetZor::GetAimPitch() const
{
    return GetActor() != nullptr ? GetActor()->GetAimPitch() : 0.0f;
}

bool AIWeaponFacetZor::IsInAimRange(float heading, float pitch) const
{
    FloatRange headingRange;
    FloatRange pitchRange;
    GetAimRanges(headingRange, pitchRange);
    // The heading comes in absolute, but the range is relative to the body. Wrapping matters near
    // the full turn: a heading of 0.1 and a body at 6.2 differ by -6.1, although the short way
    // round is only about 0.18.
    return IsWithinAIRange(headingRange, AIAngles::WrapDifference(heading - mBody.GetHeading())) &&
           IsWithinAIRange(pitchRange, AIAngles::WrapDifference(pitch));
}

void AIWeaponFacetZor::GetAimRanges(FloatRange& heading, FloatRange& pitch) const
{
    GetActorAimRanges(GetActor(), heading, pitch);
}

void AIWeaponFacetZor::AddFireModes(WeaponFunctionService* primary, WeaponFunctionService* secondary)
{
    AIGameWeapons::Build(GetActor(), RttiCast<WeaponFunctionInstance>(primary),
                         RttiCast<WeaponFunctionInstance>(secondary), mWeapons);
    const AIWeaponInterface* current = GetCurrentWeapon();
    if (current != nullptr)
    {
        SelectWeapon(current);
    }
    else if (mWeapons.GetCount() > 0)
    {
        // Nothing was selected, so the first weapon becomes current; a list that is not empty thus
        // ends this call with a selection.
        mCurrentWeapon = 0;
    }
}

void AIWeaponFacetZor::AppendWeapon(AIWeaponInterface* weapon)
{
    if (weapon == nullptr)
    {
        return;
    }
    if (mWeapons.GetCount() == mWeapons.GetCapacity())
    {
        const int32_t count = mWeapons.GetCount();
        // Grows by an eighth plus two: a full list of 16 gets room for 20. The two extra places
        // matter below 8 entries, where the eighth rounds down to 0.
        mWeapons.Reserve(count + count / 8 + 2);
    }
    mWeapons.Add(Counted<AIWeaponInterface>(weapon));
}

void AIWeaponFacetZor::RemoveFireMode(WeaponFunctionService* fireMode)
{
    // Going from the end, a removal shifts only entries that were already visited.
    for (int32_t index = mWeapons.GetCount() - 1; index >= 0; --index)
    {
        if (AIGameWeapons::GetFireMode(mWeapons[index].Get()) != fireMode)
        {
            continue;
        }
        // This drops the list's counted reference and may destroy the weapon, so a plain pointer
        // to it must not be used afterwards unless something else holds a count.
        mWeapons.RemoveAt(index);
        // With 2 as the current index, removing entry 2 gives -1, removing entry 0 gives 1, and
        // removing entry 3 changes nothing.
        if (index == mCurrentWeapon)
        {
            mCurrentWeapon = -1;
        }
        else if (index < mCurrentWeapon)
        {
            // The current weapon moved down with the list.
            --mCurrentWeapon;
        }
    }
    if (mWeapons.GetCount() == 0)
    {
        mWeapons.Clear(false);
    }
}

void AIWeaponFacetZor::ClearWeaponState()
{
    // The index is reset together with the list; left behind, it would select whichever weapon is
    // later added at that place. The aim error is kept.
    mCurrentWeapon = -1;
    mWeapons.Clear(false);
}

void AIWeaponFacetZor::SelectWeapon(const AIWeaponInterface* weapon)
{
    for (int32_t index = 0; index < mWeapons.GetCount(); ++index)
    {
        // Weapons are matched by address, not with IsSameWeapon, so a different object for the
        // same fire mode is not found.
        if (mWeapons[index].Get() == weapon)
        {
            mCurrentWeapon = index;
            return;
        }
    }
}

AIBodyInterface* AIMoveFacetZor::GetBody() const
{
    return &mBody;
}

Actor* AIMoveFacetZor::GetActor() const
{
    return mBody.GetActor();
}

Vector3 AIMoveFacetZor::GetVelocity() const
{
    Actor* actor = GetActor();
    return actor != nullptr ? *actor->GetVelocity() : Vector3();
}

float AIMoveFacetZor::GetMaxSpeed() const
{
    Actor* actor = GetActor();
    if (actor == nullptr)
    {
        return 0.0f;
    }
    if (mKind == kWalking)
    {
        if (auto* humanoid = RttiCast<ThirdPersonHumanoidActor>(actor))
        {
            float slow = 0.0f;
            float normal = 0.0f;
            float fast = 0.0f;
            humanoid->GetForwardSpeeds(slow, normal, fast);
            return fast;
        }
        // A walking actor that is not a third-person humanoid has no forward speeds to ask for and
        // gets this fixed value.
        return 6.0f;
    }
    // Flying and driving bodies both take their top speed from this one value of the actor.
    return actor->GetTuningValue();
}

float AIMoveFacetZor::GetMaxTurnSpeed() const
{
    return GetActor() != nullptr ? GetActor()->GetMaxTurnSpeed() : 0.0f;
}

bool AIMoveFacetZor::IsAtPosition(const Vector3& point) const
{
    if (mKind != kFlying)
    {
        return AIBodyMoveFacet::IsAtPosition(point);
    }
    // Height counts as much as the horizontal offset: 0.2 m off along two axes gives 0.08 and has
    // arrived, along all three it gives 0.12 and has not.
    return (point - mBody.GetPosition()).LengthSquared() < kSentryArrivalSquared;
}

AIBodyInterface* AILookFacetZor::GetBody() const
{
    return &mBody;
}

Actor* AILookFacetZor::GetActor() const
{
    return mBody.GetActor();
}

Vector3 AILookFacetZor::GetEyePosition() const
{
    Actor* actor = GetActor();
    return actor != nullptr ? actor->GetEyeInfo().mPosition : Vector3();
}

Vector3 AILookFacetZor::GetLookDirection() const
{
    Actor* actor = GetActor();
    // The fallback is +y, the direction of heading 0, so it agrees with the zero aim heading used
    // without an actor.
    return actor != nullptr ? actor->GetEyeInfo().mDirection : Vector3(0.0f, 1.0f, 0.0f);
}

float AILookFacetZor::GetLookHeading() const
{
    Actor* actor = GetActor();
    // The same sum as the weapon facet's GetAimHeading, so looking and aiming give one heading.
    return AIAngles::WrapHeading((actor != nullptr ? actor->GetAimHeading() : 0.0f) + mBody.GetHeading());
}

float AILookFacetZor::GetLookPitch() const
{
    return GetActor() != nullptr ? GetActor()->GetAimPitch() : 0.0f;
}

void AILookFacetZor::GetLookRanges(FloatRange& heading, FloatRange& pitch) const
{
    GetActorAimRanges(GetActor(), heading, pitch);
}

bool AILookFacetZor::IsLineBlocked(const Vector3& from, AILineHit* hit, const Vector3& to, int32_t& queryCount) const
{
    // The count is assigned, not added to, and is 1 even when there is no world to query; a caller
    // keeping a total must add it up itself.
    queryCount = 1;
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr)
    {
        return false;
    }
    HitResultLine hits[kSightHits];
    const int count = world->QueryLine(Segment(from, to), hits, kSightHits, CollisionFilter(kSightMask));
    // The loop below reports the first hit that blocks, so the hits must run from the start of the
    // line outwards; in another order it could report a surface behind a nearer one.
    HitResultLine::SortAlongDirection(hits, hits + count, to - from);
    for (int index = 0; index < count; ++index)
    {
        CoreObject* object = hits[index].GetCoreObject();
        // Objectives are passed over and the search goes on behind them. A hit that has no object
        // still blocks.
        if (object != nullptr && RttiCast<DestructibleObjectiveInstance>(object) != nullptr)
        {
            continue;
        }
        // The caller may pass null when only the answer matters; on a clear line the record is
        // left untouched.
        if (hit != nullptr)
        {
            hit->mPoint = hits[index].mPoint;
            hit->mNormal = hits[index].mNormal;
            const float length = (to - from).Length();
            // A hit 2.5 m along a 10 m line gives 0.25. A line of no length gives 0 instead of a
            // division by zero.
            hit->mFraction = length > 0.0f ? (hits[index].mPoint - from).Length() / length : 0.0f;
            hit->mObject = object;
        }
        return true;
    }
    return false;
}

AIBodyInterface* AIPostureFacetZor::GetBody() const
{
    return &mBody;
}

Actor* AIPostureFacetZor::GetActor() const
{
    return mBody.GetActor();
}

const AIPosture& AIPostureFacetZor::GetPosture() const
{
    const auto* humanoid = RttiCast<HumanoidActor>(GetActor());
    // An actor that is not a humanoid is looked up as stance 0, and a stance outside the three
    // cases gives "Any".
    switch (humanoid != nullptr ? humanoid->GetStance() : 0)
    {
        case ControlState::kStanceStanding:
            return AIPosture::Get(AIPosture::kStanding);
        case ControlState::kStanceCrouched:
            return AIPosture::Get(AIPosture::kCrouched);
        case ControlState::kStanceProne:
            return AIPosture::Get(AIPosture::kProne);
        default:
            return AIPosture::Any();
    }
}

bool AIPostureFacetZor::AllowsPosture(const AIPosture& posture) const
{
    // This limits what may be asked for, not what is reported: GetPosture still answers prone for
    // a humanoid in that stance.
    return posture.mId != AIPosture::kProne;
}
