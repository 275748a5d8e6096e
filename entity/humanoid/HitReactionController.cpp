/*
 * Picks the animation a humanoid shows when it is hit and the way its body drops when it is
 * killed. OnHit chooses a reaction code and starts two timers, which Update runs down, first to
 * allow the next reaction and then to end the series. OnFatalHit uses neither timer: it lets go of
 * the mover, puts the actor where its root bone is and tries out falls against the world.
 */
#include "entity/humanoid/HitReactionController.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/movers/ActorMover.h"

#include <cmath>

namespace
{

constexpr int kFallCodes = 5;
constexpr float kFallLength = 3.0f;

// The axis without its vertical part, of unit length unless it is too short to scale.
Vector3 Level(const Vector3& axis)
{
    Vector3 flat(axis.x, axis.y, 0.0f);
    const float length = flat.Length();
    return length < 1e-12f ? flat : flat * (1.0f / length);
}

Vector3 TurnAboutVertical(const Vector3& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

// The root bone's transform when it is a full one (rotation, translation and scale), as the animation left it.
const PoseRotTransRecord* RootTransformOf(const ModelSetBinding* binding)
{
    if (binding == nullptr)
    {
        return nullptr;
    }
    const Pose& pose = binding->GetMainPose();
    const Skeleton* skeleton = pose.GetSkeleton();
    if (skeleton == nullptr || skeleton->GetBoneCount() == 0 || skeleton->GetKind(0) != kBoneFull)
    {
        return nullptr;
    }
    return pose.GetRootRecord();
}

// The slot array is indexed by variable number, so variable 10 needs at least 11 entries and a
// slot that is not negative.
bool HasFallChoice(const ModelSetBinding& binding)
{
    const Array<int32_t>& slots = binding.GetVariableSlots();
    return HitReactionController::kFallVariable < slots.GetCount() && slots[HitReactionController::kFallVariable] >= 0;
}

} // namespace

HitReactionController::HitReactionController(HumanoidActor* actor, bool enabled) : mActor(actor), mEnabled(enabled) {}

void HitReactionController::OnHit(const Vector3& direction, int zone, bool alive)
{
    // A dead body takes no reaction: clearing mReady makes the next test return, and with
    // mReaction at 0 Update leaves the timers alone, so nothing re-arms it until SetReady is
    // called.
    if (!alive)
    {
        mActor->SetAnimationState(mActor->GetAnimationState() | kStateHit | kStateDie);
        mReaction = 0;
        mReady = false;
    }
    if (!mReady || mActor->GetBinding() == nullptr)
    {
        return;
    }
    int32_t code = kReactionOther;
    if (zone == HumanoidActor::kZoneLeftChest || zone == HumanoidActor::kZoneLeftArm)
    {
        code = kReactionLeft;
    }
    else if (zone == HumanoidActor::kZoneRightChest || zone == HumanoidActor::kZoneRightArm)
    {
        code = kReactionRight;
    }
    else if (zone == HumanoidActor::kZoneHead || zone == HumanoidActor::kZoneHelmet)
    {
        code = kReactionHead;
    }
    // A shot travelling the way the body faces came from behind.
    if (Vector3::Dot(mActor->GetLocalTransform().GetRow3(1), direction) > 0.0f)
    {
        // The side overrides the zone, so a head shot from the back asks for 5 and not 4.
        code = kReactionBehind;
    }
    mReaction = code;
    mDurationTimer = kReactionTime;
    mRearmTimer = kRearmTime;
    mReady = false;
    if (mEnabled)
    {
        uint32_t state = (mActor->GetAnimationState() | kStateHit) & ~kStateDie;
        if (!alive)
        {
            state |= kStateDie;
        }
        mActor->SetAnimationState(state);
    }
    mLastReaction = code;
    // The count before this hit picks the channel: the first hit of a series has 0 and uses
    // variable 9, the second has 1 and uses variable 8, so two requests in a row within a series
    // never write the same variable.
    const int32_t previous = mHitCount++;
    if (mEnabled)
    {
        const bool odd = (previous & 1) != 0;
        mActor->SetAnimationVariable(odd ? kRequestVariableOdd : kRequestVariableEven, static_cast<float>(code));
        mActor->SetAnimationSignals(mActor->GetAnimationSignals() | (odd ? kSignalRequestOdd : kSignalRequestEven));
    }
}

void HitReactionController::Update(float dt)
{
    if (mReaction == 0 || mActor->GetBinding() == nullptr)
    {
        return;
    }
    // The re-arm time is shorter than the reaction time, so a second hit after 0.7 s is accepted
    // while the first reaction still runs; it sets the duration back to 1 s and the series goes
    // on.
    if (mRearmTimer > 0.0f)
    {
        mRearmTimer -= dt;
        if (mRearmTimer <= 0.0f)
        {
            mReady = true;
        }
    }
    mDurationTimer -= dt;
    if (mDurationTimer <= 0.0f)
    {
        mHitCount = 0;
        mReaction = 0;
        mLastReaction = 0;
        mReady = true;
        mActor->SetAnimationSignalsDone(mActor->GetAnimationSignalsDone() | kSignalRequestOdd | kSignalRequestEven);
        uint32_t state = mActor->GetAnimationState() & ~kStateHit;
        if ((state & kStateDie) != 0)
        {
            state |= kStateHit;
        }
        mActor->SetAnimationState(state);
    }
}

void HitReactionController::OnFatalHit(const HitInfo& hit)
{
    // The body falls from where the animation has carried it, no longer held by its mover.
    ModelSetBinding* binding = mActor->GetBinding();
    Vector3 position = mActor->GetPosition();
    Quaternion rotation = mActor->GetRotation();
    if (const PoseRotTransRecord* root = RootTransformOf(binding))
    {
        Matrix3x3 turn;
        root->mRotation.ToMatrix3x3(turn);
        Matrix4x4 local;
        local.FromMatrix3x3(turn);
        local.SetRow3(3, root->mTranslation);
        // The root's transform is in the actor's space, so it is applied first and the actor's
        // placement second.
        const Matrix4x4 carried = Matrix4x4::Multiply(local, mActor->GetLocalTransform());
        position = carried.GetTranslation();
        rotation.FromMatrix4x4(carried);
    }
    mActor->ReleaseMover();
    mActor->Teleport(position, rotation, true);

    // A state machine without the fall variable cannot play the fall the search would choose.
    if (binding != nullptr && HasFallChoice(*binding))
    {
        const Matrix4x4& world = mActor->GetLocalTransform();
        const Vector3 rightAxis = world.GetRow3(0);
        const Vector3 forwardAxis = world.GetRow3(1);
        const Vector3 upAxis = world.GetRow3(2);
        const Vector3 d(Vector3::Dot(hit.mDirection, rightAxis), Vector3::Dot(hit.mDirection, forwardAxis),
                        Vector3::Dot(hit.mDirection, upAxis));
        int start;
        if (hit.mZone == HumanoidActor::kZoneHelmet || hit.mZone == HumanoidActor::kZoneHead)
        {
            start = 4;
        }
        else
        {
            const float ax = std::fabs(d.x);
            const float ay = std::fabs(d.y);
            const float az = std::fabs(d.z);
            // The strongest component of the shot in body space gives the first guess: (0.8, -0.5,
            // 0.1) runs mostly to the right and starts at code 1, while (0.1, -0.9, 0.2) starts at
            // code 2, the fall backwards.
            if (ax >= ay && ax >= az)
            {
                start = d.x > 0.0f ? 1 : 3;
            }
            else if (ay >= az)
            {
                start = d.y > 0.0f ? 0 : 2;
            }
            else
            {
                start = 4;
            }
        }
        const float length = kFallLength - mActor->GetRadius();
        const Vector3 forward = Level(forwardAxis);
        const Vector3 right = Level(rightAxis);
        // With a radius of 0.35 the length is 2.65 m: codes 0 and 2 reach 2.65, codes 1 and 3
        // reach 2.385, code 4 only 1.325. Positive angles turn x towards y, so code 3 falls left
        // and a little back, code 4 left and forward.
        const Vector3 candidates[kFallCodes] = {
            forward * length,
            right * (length * 0.9f),
            forward * -length,
            TurnAboutVertical(right * -1.0f, 0.3f) * (length * 0.9f),
            TurnAboutVertical(right * -1.0f, -0.6f) * (0.5f * length),
        };
        int best = start;
        float bestError = 3.4028235e38f;
        for (int i = 0; i < kFallCodes; ++i)
        {
            // The search goes round from the first guess, and the strict comparison below lets a
            // later fall win only by being closer, so equal room keeps the guess.
            const int code = (start + i) % kFallCodes;
            Array<CoreObject*> contacts;
            bool grounded = false;
            Vector3 reached = ResolveMove(mActor, candidates[code] - Vector3(0.0f, 0.0f, 10.0f), ActorMover::kSlide,
                                          contacts, 0.0f, 0.01f, false, false, grounded);
            if (reached.z < 0.0f)
            {
                // Drops count fourfold: ending 0.5 m lower counts as 2 m and adds 4 to the squared
                // error, so a fall over an edge tends to lose to one on level ground.
                reached.z *= 4.0f;
            }
            const Vector3 miss = candidates[code] - reached;
            const float error = Vector3::Dot(miss, miss);
            if (error < bestError)
            {
                bestError = error;
                best = code;
            }
        }
        mActor->SetAnimationVariable(kFallVariable, static_cast<float>(best));
    }
    mActor->SetAnimationState(mActor->GetAnimationState() | kStateHit | kStateDie);
}
