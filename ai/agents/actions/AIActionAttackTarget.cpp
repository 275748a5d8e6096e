/*
 * Runs attacks as small state machines, stepped once per think: get on target, hold the aim for
 * the weapon's aim time, fire, then wait for the body to finish. The actions do not move the body
 * themselves; they post aim, load and attack goals to the agent's goal container and read the
 * progress back from those goals. AIActionAttackTarget follows the current threat,
 * AIActionCloseCombatAttack puts a target check before the same start, and AIActionAttackMarker
 * aims at the marker of the front order and loads an empty clip first. Init must run before
 * Update, as it sets the state and the aim time.
 */
#include "ai/agents/actions/AIActionAttackTarget.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/actions/AIWeaponChoice.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "entity/services/AIMarker.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AIActionAttackTarget, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionCloseCombatAttack, AIActionAttackTarget) {}
DROVMARK_DEFINE_CLASS(AIActionAttackMarker, AIIndividualAction) {}

namespace
{

// Null when the agent has no goal container, no body or no weapon facet; CurrentWeaponOf passes
// that null on.
AIBodyWeaponFacet* WeaponsOf(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    return body != nullptr ? body->GetWeaponFacet() : nullptr;
}

AIWeaponInterface* CurrentWeaponOf(AIAgent& agent)
{
    const AIBodyWeaponFacet* weapons = WeaponsOf(agent);
    return weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

// Where to aim at a threat for the weapon's kind, how closely, and how it moves, as the body's aim corrects it.
struct AimData
{
    Vector3 mPoint;
    Vector3 mVelocity;
    float mTolerance = 0.0f;
    int32_t mPointCount = 0;
};

AimData AimAt(const AIThreat& threat, int32_t pointIndex, const AIWeaponInterface& weapon, AIBodyWeaponFacet& weapons,
              float time)
{
    const AIObjectRef& object = threat.mObject;
    const AIObjectInterface& answers = object.Answers();
    const int32_t kind = weapon.GetAttackKind();
    AimData aim;
    aim.mPointCount = answers.GetPointCount(object.mObject, kind);
    aim.mPoint = answers.GetPoint(object.mObject, kind, pointIndex);
    aim.mTolerance = answers.GetClearanceRadius(object.mObject, kind);
    // Heading is in radians, with 0 along +Y and growing towards -X: a speed of 4 at heading 0
    // gives (0, 4, 0), and at a quarter turn (-4, 0, 0). The vertical part is left at zero.
    aim.mVelocity =
        Vector3(-std::sin(threat.mHeading) * threat.mSpeed, std::cos(threat.mHeading) * threat.mSpeed, 0.0f);
    weapons.UpdateAim(time, aim.mPoint, aim.mVelocity);
    return aim;
}

bool IsShotBlocked(AIWeaponInterface& weapon, const Vector3& point)
{
    int32_t queries = 0;
    return weapon.IsShotBlocked(point, queries);
}

bool IsPointInRange(const AIWeaponInterface& weapon, const Vector3& point)
{
    const Vector3* origin = weapon.GetFirePosition();
    // A weapon without a fire position has nothing to measure from and counts as in range.
    return origin == nullptr || weapon.IsInRange((point - *origin).Length());
}

Vector3 FrontMarkerPosition(AIAgent& agent)
{
    const AICommand* order = GetFrontCommand(agent);
    // Only the first object of the order is looked at.
    CoreObject* object = order != nullptr && order->mObjectCount > 0 ? order->mObjects[0] : nullptr;
    auto* marker = object != nullptr ? RttiCast<AIMarker>(object) : nullptr;
    return marker != nullptr ? marker->GetWorldTransform().GetTranslation() : Vector3();
}

} // namespace

int32_t AIActionAttackTarget::Init(AIAgent& agent, float time)
{
    (void)time;
    if (WeaponsOf(agent) == nullptr)
    {
        return kFailed;
    }
    const AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    if (weapon == nullptr)
    {
        // Without a weapon in hand the step is done rather than failed, so a plan goes on to its
        // next step within the same think.
        return kDone;
    }
    mAimTime = FindAimTime(agent, weapon->GetName());
    mState = kAiming;
    mAimTimer = 0.0f;
    mNoShotTimer = 0.0f;
    mAimPointIndex = 0;
    return kRunning;
}

bool AIActionAttackTarget::CanAttack(AIAgent& agent, const AIThreat& target, bool checkRange)
{
    return CanIndividualFireAt(agent, target, 0, checkRange);
}

int32_t AIActionAttackTarget::Update(AIAgent& agent, const AITimeSlice& slice)
{
    const AIThreat* target = FindCurrentTargetThreat(agent);
    AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    // Checked in every state, firing included. Losing the target or the weapon answers kDone,
    // which lets the plan go on, whereas kFailed would end it.
    if (target == nullptr || weapon == nullptr || !CanAttack(agent, *target, true))
    {
        mState = kEnded;
        return kDone;
    }
    // The container can't be null here, because a current weapon was reached through it.
    AIBodyGoalContainer& container = *agent.GetBodyGoalContainer();
    auto* aim = container.FindGoal<AIBodyGoalAimAt>();
    auto* attack = container.FindGoal<AIBodyGoalAttack>();
    if (aim == nullptr || attack == nullptr)
    {
        mState = kEnded;
        return kFailed;
    }
    // Taken once per update, so a change of mAimPointIndex further down shows in the aim only at
    // the next update.
    const AimData data = AimAt(*target, mAimPointIndex, *weapon, *WeaponsOf(agent), slice.mTime);
    const auto postAim = [&]()
    {
        aim->SetTarget(data.mPoint, data.mVelocity, data.mTolerance);
        container.SetGoal<AIBodyGoalAimAt>(kMainSlot);
    };
    switch (mState)
    {
        case kAiming:
            postAim();
            // mAimTimer has two uses: here it limits the time spent getting on target, and in
            // kOnTarget it measures how long the aim was held, hence the reset between them.
            mAimTimer += slice.mPeriod;
            if (mAimTimer >= kAimLimit)
            {
                mState = kEnded;
                return kFailed;
            }
            if (!aim->IsOnTarget())
            {
                return kRunning;
            }
            mNoShotTimer = 0.0f;
            mState = kOnTarget;
            mAimTimer = 0.0f;
            [[fallthrough]];
        case kOnTarget:
        {
            postAim();
            // Off target, both timers stand still and the state stays kOnTarget; kAimLimit applies
            // only in kAiming.
            if (!aim->IsOnTarget())
            {
                return kRunning;
            }
            // The update that first gets on target already counts one period: with a period of 0.2
            // and an aim time of 0.5 the timer reads 0.2, 0.4, 0.6, and the third update fires.
            mAimTimer += slice.mPeriod;
            const bool seen = target->mSightLevel > 0.0f;
            bool usable = false;
            // An unseen target keeps its aim point; only a blocked or out-of-range point makes the
            // next update try another one.
            if (seen)
            {
                const bool blocked = IsShotBlocked(*weapon, data.mPoint);
                const bool outOfRange = !blocked && !IsPointInRange(*weapon, data.mPoint);
                usable = !blocked && !outOfRange;
                if (!usable)
                {
                    ++mAimPointIndex;
                    // With three points, index 2 becomes 3 and wraps to 0.
                    if (mAimPointIndex >= data.mPointCount)
                    {
                        mAimPointIndex = 0;
                    }
                }
            }
            if (usable)
            {
                // Any usable point clears this timer, so kNoShotLimit bounds a stretch without a
                // shot, not the total. mAimTimer runs on during such a stretch, so the shot may
                // follow as soon as a point is clear.
                mNoShotTimer = 0.0f;
                if (mAimTimer < mAimTime)
                {
                    return kRunning;
                }
                attack->SetTarget(data.mPoint, data.mVelocity, data.mTolerance);
                container.SetGoal<AIBodyGoalAttack>(kMainSlot);
                mState = kFiring;
                // Sent once per attack, on the change to kFiring.
                SendIndividualMessage(agent, weapon->GetAttackSignal());
                return kRunning;
            }
            mNoShotTimer += slice.mPeriod;
            if (mNoShotTimer <= kNoShotLimit)
            {
                return kRunning;
            }
            mState = kEnded;
            return kFailed;
        }
        case kFiring:
            // Refreshed at each update so the attack follows a moving target; the goal itself is
            // not posted again.
            attack->SetTarget(data.mPoint, data.mVelocity, data.mTolerance);
            // Tested before the blocked shot, so a finished attack counts even if something has
            // since moved into the line. NoteShot is reached only this way.
            if (attack->IsDone())
            {
                mState = kEnded;
                WeaponsOf(agent)->NoteShot();
                return kDone;
            }
            if (IsShotBlocked(*weapon, data.mPoint))
            {
                mState = kEnded;
                return kFailed;
            }
            return kRunning;
        default:
            return kFailed;
    }
}

int32_t AIActionCloseCombatAttack::Init(AIAgent& agent, float time)
{
    // No target set means nothing to do, which is done; a target that is set but unknown as a
    // threat, or that can't be attacked, is a failure.
    if (!IsTargetSet(GetCurrentTarget(agent)))
    {
        return kDone;
    }
    const AIThreat* target = FindCurrentTargetThreat(agent);
    // Range is left out at the start, but Update asks for it from its first run.
    if (target == nullptr || !CanAttack(agent, *target, false))
    {
        return kFailed;
    }
    return AIActionAttackTarget::Init(agent, time);
}

bool AIActionCloseCombatAttack::CanAttack(AIAgent& agent, const AIThreat& target, bool checkRange)
{
    return CanIndividualFireAt(agent, target, AIIndividual::kAttackCloseCombat, checkRange);
}

int32_t AIActionAttackMarker::Init(AIAgent& agent, float time)
{
    (void)time;
    const AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    // Unlike AIActionAttackTarget, a missing weapon fails this action.
    if (weapon == nullptr)
    {
        return kFailed;
    }
    mAimTime = FindAimTime(agent, weapon->GetName());
    mState = kCheckClip;
    return kRunning;
}

int32_t AIActionAttackMarker::Update(AIAgent& agent, const AITimeSlice& slice)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    if (container == nullptr || weapon == nullptr)
    {
        return kFailed;
    }
    auto* aim = container->FindGoal<AIBodyGoalAimAt>();
    auto* attack = container->FindGoal<AIBodyGoalAttack>();
    auto* load = container->FindGoal<AIBodyGoalWeaponLoad>();
    if (aim == nullptr || attack == nullptr || load == nullptr)
    {
        return kFailed;
    }
    const Vector3 point = FrontMarkerPosition(agent);
    const auto aimAtMarker = [&]()
    {
        // The marker is treated as standing still, hence the zero velocity.
        aim->SetTarget(point, Vector3::Zero, kMarkerTolerance);
        container->SetGoal<AIBodyGoalAimAt>(kMainSlot);
        return aim->IsOnTarget();
    };
    // Each state either answers or hands on to the next within the same update; none hands back and forth without
    // an answer, as aiming hands back only when it is off target and then answers.
    for (;;)
    {
        switch (mState)
        {
            case kCheckClip:
                if (weapon->GetClipFraction() > 0.0f)
                {
                    mState = kAiming;
                    // Leaves only the switch, so the loop runs the new state at once; a return is
                    // what ends the update.
                    break;
                }
                if (!weapon->HasSpareAmmo())
                {
                    return kFailed;
                }
                container->SetGoal<AIBodyGoalWeaponLoad>(kMainSlot);
                mState = kLoading;
                // The load goal is first asked for its progress at the next update.
                return kRunning;
            case kLoading:
                if (load->IsActive())
                {
                    return kRunning;
                }
                mState = kAiming;
                break;
            case kAiming:
                if (!aimAtMarker())
                {
                    return kRunning;
                }
                // A time stamp, not a running sum: stamped at 10.0 with an aim time of 0.5, the
                // aim is still held at 10.4 and the shot goes at 10.6. An aim time of 0 fires
                // within this same update.
                mAimStart = slice.mTime;
                mState = kOnTarget;
                break;
            case kOnTarget:
                if (!aimAtMarker())
                {
                    // Going back to kAiming sets a new stamp later, so the aim time must be held
                    // without a break.
                    mState = kAiming;
                    break;
                }
                if (slice.mTime - mAimStart >= mAimTime)
                {
                    container->SetGoal<AIBodyGoalAttack>(kMainSlot);
                    attack->SetTarget(point, Vector3::Zero, kMarkerTolerance);
                    mState = kFiring;
                    SendIndividualMessage(agent, weapon->GetAttackSignal());
                }
                return kRunning;
            case kFiring:
                if (!attack->IsDone())
                {
                    return kRunning;
                }
                // No case handles this state, so another Update without a new Init answers
                // kFailed.
                mState = kDoneState;
                return kDone;
            default:
                return kFailed;
        }
    }
}
