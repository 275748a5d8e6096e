/*
 * Offers a peek position to players and AI agents and creates the PeekAction that carries out a
 * use. The interaction hooks answer whether a user may peek and start the action on a button
 * press. For agents, EvaluateForAgent combines the weapon check with two visibility tests that
 * rest on the navigation waypoint found in the first Update after OnInit. GetStandPosition is the
 * shared reference point for the waypoint search, the bounds, the action's transform and the
 * visibility tests. A reservation by one agent is kept apart from these tests.
 */
#include "level/use/PeekAreaInstance.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AIThreatService.h"
#include "entity/services/WeaponInstanceService.h"
#include "level/use/Heading.h"
#include "level/use/PeekAction.h"
#include "level/use/PeekAreaResource.h"
#include "level/use/ScaledUseBox.h"

namespace
{

// The use box is fixed, whatever the designer's "Extents" and the area's scale say.
const Vector3 kFixedHalfSize(0.4f, 0.35f, 1.0f);

// The navigation's range kinds of the two tests: what a crouching threat sees, and what a standing user sees.
constexpr int kHiddenRangeKind = 2;
constexpr int kSeeRangeKind = 4;
// The visibility grades of a waypoint pair: in plain view, and not in view at all.
constexpr int kGradeInView = 0;
constexpr int kGradeHidden = 3;

} // namespace

DROVMARK_DEFINE_CLASS(PeekAreaInstance, UseArea)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", PeekAreaResource, DROVMARK_MEMBER(mResource));
}

PeekAreaInstance::PeekAreaInstance()
{
    // Adds the peek bit to whatever the base class already set. The interaction hooks look for the
    // same bit in the user's GetCanUse.
    SetUsableAs(GetUsableAs() | kUsableAsPeek);
}

PeekAreaInstance::~PeekAreaInstance()
{
    // No command may name the area once it is gone, and the body, which may outlive it in an agent's hands, must not
    // read it.
    if (AIManagerService* manager = AIManagerService::Get())
    {
        manager->ForgetEntity(this);
    }
    if (AIMountedWeaponService* ai = AIMountedWeaponService::Get())
    {
        ai->ForgetEmplacedWeapon(this);
    }
    mAIBody = nullptr;
    mResource = nullptr;
}

void PeekAreaInstance::SetResource(PeekAreaResource* resource)
{
    mResource.Reset(resource);
}

void PeekAreaInstance::OnInit(MsgInit& message)
{
    // Dropped first, so a repeated init does not keep the earlier body. If the body class is not
    // registered, the area carries on with none.
    mAIBody = nullptr;
    if (ClassDescriptor* bodyClass = ClassRegistry::FindClass(String(kAIBodyClassName)))
    {
        SendCreateCallback callback(gGlobalContext.mDatabase);
        mAIBody.Reset(ClassRegistry::CreateObject(bodyClass, callback));
        AIMountedWeaponService* ai = AIMountedWeaponService::Get();
        if (mAIBody != nullptr && ai != nullptr)
        {
            ai->BindPeekArea(mAIBody.Get(), this);
        }
    }
    mWaypointPending = true;
    UseArea::OnInit(message);
    // Written after the base class's init, so the fixed size is the one that stands. Half sizes of
    // 0.4, 0.35 and 1.0 make a box 0.8 by 0.7 by 2.0 about the area's origin. The radius is
    // updated last because the box and extents have just changed.
    SetBox(Box(Vector3(0.0f, 0.0f, 0.0f) - kFixedHalfSize, kFixedHalfSize));
    mExtents = kFixedHalfSize;
    UpdateRadius();
}

void PeekAreaInstance::Update(float)
{
    if (!mWaypointPending)
    {
        return;
    }
    // Cleared before the search, so there is one attempt per OnInit. If the navigation has no
    // waypoints at that moment, mNavWaypoint keeps its value.
    mWaypointPending = false;
    AINearestWaypointService* navigation = AINearestWaypointService::Get();
    if (navigation != nullptr && navigation->HasWaypoints())
    {
        mNavWaypoint = navigation->FindNearestWaypoint(GetStandPosition(), AINearestWaypointService::kNoWaypoint);
    }
}

// 0.7 along the area's own Y axis and one unit down its Z axis, which is the bottom of the fixed
// box. An unturned, unscaled area at (10, 5, 1) gives (10, 5.7, 0).
Vector3 PeekAreaInstance::GetStandPosition()
{
    const Matrix4x4 world = GetWorldTransform();
    return world.GetTranslation() + world.GetRow3(1) * 0.7f - world.GetRow3(2);
}

float PeekAreaInstance::GetFacingHeading() const
{
    // The user looks back towards the area, half a turn from its yaw. Wrapping keeps the result in
    // [0, 2pi): a yaw of 3pi/2 gives pi/2, not 5pi/2.
    return WrapHeading(GetYaw() + kHalfTurn);
}

void PeekAreaInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    UseArea::ReplaceReferences(oldObject, newObject);
    // The reservation follows an agent that is replaced by another object. A null replacement
    // frees the area for the next Claim.
    if (oldObject != nullptr && mReservedBy == oldObject)
    {
        mReservedBy = newObject;
    }
}

void PeekAreaInstance::ForgetAgent(CoreObject* agent)
{
    if (agent != nullptr && mReservedBy == agent)
    {
        mReservedBy = nullptr;
    }
}

bool PeekAreaInstance::InteractionHook3(Entity* user, UsePlacement& placement)
{
    // On refusal the placement is left unwritten, so callers must look at the result before using
    // it.
    if (user == nullptr || (user->GetCanUse() & kUsableAsPeek) == 0)
    {
        return false;
    }
    FillScaledUsePlacement(*this, GetBox(), kUseKind, kCrouchedOrStanding, placement);
    return true;
}

// Tests the user's equipment, not its position: it needs the peek bit, a current weapon with a
// resource, and a binding that has the model set named after that weapon. The second argument is
// ignored.
bool PeekAreaInstance::InteractionHook4(Entity* user, int)
{
    auto* actor = user != nullptr ? RttiCast<Actor>(user) : nullptr;
    if (actor == nullptr || (actor->GetCanUse() & kUsableAsPeek) == 0)
    {
        return false;
    }
    WeaponInstanceService* weapon = actor->GetCurrentWeapon();
    CoreObject* weaponResource = weapon != nullptr ? weapon->GetResource() : nullptr;
    ModelSetBinding* binding = actor->GetBinding();
    if (weaponResource == nullptr || binding == nullptr)
    {
        return false;
    }
    return binding->HasModelSet(LookupKindName(3) + weaponResource->GetName(), true);
}

ActorAction* PeekAreaInstance::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    auto* actor = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    UsePlacement placement;
    // The button is tested before InteractionHook3, which serves here as the permission check; the
    // placement it fills is not passed on to the action.
    if (kind == 0 || !state.mUseButton.IsPressed() || actor == nullptr || !InteractionHook3(user, placement))
    {
        return nullptr;
    }
    // At the stand position, turned half round about its own up axis: facing the cover.
    Matrix4x4 peek = GetWorldTransform();
    // Both horizontal axes are negated together, which is a half turn: X (1, 0, 0) becomes (-1, 0,
    // 0) and Y (0, 1, 0) becomes (0, -1, 0). Negating just one would mirror the transform instead
    // of turning it.
    peek.SetRow3(0, peek.GetRow3(0) * -1.0f);
    peek.SetRow3(1, peek.GetRow3(1) * -1.0f);
    peek.SetRow3(3, GetStandPosition());
    return new PeekAction(actor, this, peek);
}

void PeekAreaInstance::GetEmplacedBounds(Box& bounds)
{
    const Vector3 reach(kBoundsReach, kBoundsReach, kBoundsReach);
    const Vector3 stand = GetStandPosition();
    // A cube along the world axes around the stand position; the area's rotation moves its centre
    // but does not turn it.
    bounds = Box(stand - reach, stand + reach);
}

// The first agent to claim holds the area until ForgetAgent or a replaced reference changes that.
// Claiming again as the holder succeeds, so an agent may repeat the call.
bool PeekAreaInstance::Claim(CoreObject* agent)
{
    if (mReservedBy != nullptr && mReservedBy != agent)
    {
        return false;
    }
    mReservedBy = agent;
    return true;
}

int32_t PeekAreaInstance::GetRequiredPosture() const
{
    const PeekAreaResource* r = mResource.Get();
    if (r == nullptr)
    {
        return kPostureAny;
    }
    const bool stand = r->mStandLeft || r->mStandRight;
    const bool crouch = r->mCrouchLeft || r->mCrouchRight || r->mCrouchOver;
    // With only mStandLeft set the result is standing; with mStandLeft and mCrouchOver it is any;
    // without a standing flag it is crouched, even if no crouching flag is set either.
    if (!stand)
    {
        return kPostureCrouched;
    }
    return crouch ? kPostureAny : kPostureStanding;
}

int32_t PeekAreaInstance::GetUseStance()
{
    switch (GetRequiredPosture())
    {
        case kPostureStanding:
            return 4;
        case kPostureCrouched:
            return 2;
        default:
            return kCrouchedOrStanding;
    }
}

// Finds the agent's actor and applies the weapon and model set test of InteractionHook4.
// Reservation and visibility are not looked at here.
bool PeekAreaInstance::CanBeUsedByAgent(CoreObject* agent)
{
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    Actor* actor = ai != nullptr ? ai->GetAgentActor(agent) : nullptr;
    return actor != nullptr && InteractionHook4(actor, int(kUsableAsPeek));
}

bool PeekAreaInstance::AllowsPeekPosition(int32_t position)
{
    const PeekAreaResource* r = mResource.Get();
    // Without a resource no position is allowed, whereas GetRequiredPosture answers "any" in the
    // same case.
    if (r == nullptr)
    {
        return false;
    }
    switch (position)
    {
        case kStandLeft:
            return r->mStandLeft;
        case kStandRight:
            return r->mStandRight;
        case kCrouchLeft:
            return r->mCrouchLeft;
        case kCrouchRight:
            return r->mCrouchRight;
        case kCrouchOver:
            return r->mCrouchOver;
        default:
            return false;
    }
}

bool PeekAreaInstance::IsHiddenFromThreats(CoreObject* agent)
{
    AIThreatService* threats = AIThreatService::Get();
    AINearestWaypointService* navigation = AINearestWaypointService::Get();
    // Without the threat or navigation service nothing can be shown to expose the position, so it
    // counts as hidden. CanSeeThreat answers false in that case, so EvaluateForAgent still refuses
    // the area.
    if (threats == nullptr || navigation == nullptr)
    {
        return true;
    }
    const uint16_t own = GetNavWaypointId();
    const Vector3 stand = GetStandPosition();
    AIThreatReport report;
    // The index starts at -1, and -1 coming back ends the walk. One exposing threat is enough to
    // fail.
    for (int index = threats->NextConfirmedAgentThreat(agent, -1, report); index != -1;
         index = threats->NextConfirmedAgentThreat(agent, index, report))
    {
        const uint16_t waypoint = report.mObject.Answers().GetWaypoint(report.mObject.mObject);
        const bool exposed =
            waypoint != AINearestWaypointService::kNoWaypoint
                ? navigation->GetVisibilityClass(own, waypoint, 0) == kGradeInView
                : navigation->SeesPosition(own, report.mObject.Answers().GetPosition(report.mObject.mObject),
                                           kHiddenRangeKind, &stand);
        if (exposed)
        {
            return false;
        }
    }
    return true;
}

bool PeekAreaInstance::CanSeeThreat(CoreObject* agent, Entity* entity)
{
    AIThreatService* threats = AIThreatService::Get();
    AINearestWaypointService* navigation = AINearestWaypointService::Get();
    if (threats == nullptr || navigation == nullptr || entity == nullptr)
    {
        return false;
    }
    const AIObjectRef threat = entity->GetAIObjectRef();
    bool confirmed = false;
    float perception = 0.0f;
    // The target must be among the agent's threats. The confirmed flag and perception are filled
    // in by the call but do not affect the answer.
    if (!threats->FindAgentThreat(agent, threat, confirmed, perception))
    {
        return false;
    }
    const uint16_t own = GetNavWaypointId();
    const uint16_t waypoint = threat.Answers().GetWaypoint(threat.mObject);
    Array<uint16_t> neighbours;
    navigation->GetNeighborWaypoints(own, neighbours);
    if (waypoint != AINearestWaypointService::kNoWaypoint)
    {
        // For a threat with a waypoint the grades alone decide, read from the threat's waypoint to
        // this one and then to the neighbours. The position test further down is not tried as a
        // second chance.
        if (navigation->GetVisibilityClass(waypoint, own, 0) != kGradeHidden)
        {
            return true;
        }
        for (uint16_t next : neighbours)
        {
            if (navigation->GetVisibilityClass(waypoint, next, 0) != kGradeHidden)
            {
                return true;
            }
        }
        return false;
    }
    const Vector3 target = threat.Answers().GetPosition(threat.mObject);
    const Vector3 stand = GetStandPosition();
    if (navigation->SeesPosition(own, target, kSeeRangeKind, &stand))
    {
        return true;
    }
    for (uint16_t next : neighbours)
    {
        // The stand position belongs to the area's own waypoint, so for a neighbour null is passed
        // in its place.
        if (navigation->SeesPosition(next, target, kSeeRangeKind, nullptr))
        {
            return true;
        }
    }
    return false;
}

bool PeekAreaInstance::EvaluateForAgent(CoreObject* agent, Entity* target, int32_t& out)
{
    out = 0;
    // The waypoint is checked first because both visibility tests use it without checking it
    // themselves. It stays unset until Update has run its search, so an area may be refused before
    // then.
    if (GetNavWaypointId() == AINearestWaypointService::kNoWaypoint || !CanBeUsedByAgent(agent))
    {
        return false;
    }
    // The threat walk comes first, and if it finds the position exposed the sight test is skipped.
    // The out value remains 0 whatever the result.
    return IsHiddenFromThreats(agent) && CanSeeThreat(agent, target);
}
