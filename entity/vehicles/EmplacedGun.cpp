/*
 * Runs a fixed gun that another actor mounts and fires. The mount frame, its heading and the use
 * box are worked out together from the model's mount node whenever a question about using the gun
 * comes in, so the answers follow the current pose. A player's use is first judged by stance,
 * heading and position and then started by a fresh button press, which yields the action that runs
 * it; an AI agent asks for bounds, heading and stance and then claims the gun. Weapon interfaces
 * for the AI are made and removed alongside the gun's weapons.
 */
#include "entity/vehicles/EmplacedGun.h"

#include "base/math/Quaternion.h"
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/vehicles/EmplacedGunAction.h"
#include "entity/view/FirstPerson.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(EmplacedGun, Actor)
{
    DROVMARK_CLASS_FLAGS(EmplacedGun::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Aim");
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "HeadingRange",
                       DROVMARK_ACCESSORS(GetHeadingRangeDegrees, SetHeadingRangeDegrees), FloatRange(0.0f, 0.0f));

    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

DROVMARK_DEFINE_CLASS(EmplacedGunResource, EntityResource)
{
    DROVMARK_CLASS_FLAGS(EmplacedGunResource::kClassFlags);
}

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// The use box around the mount point, in the gun's model frame.
const Vector3 kUseBoxLow(-1.0f, -1.0f, -0.1f);
const Vector3 kUseBoxHigh(1.0f, 1.0f, 1.0f);
// The AI's bounds of the gun: this far around the mount point on every axis.
const Vector3 kAIBoundsExtent(1.0f, 1.0f, 1.0f);
// The widest heading range a designer may give, in degrees either side.
constexpr float kWidestHeadingRange = 180.0f;

// The node's transform with the scale taken out of its rotation rows.
Matrix4x4 WithoutScale(const Matrix4x4& node)
{
    Matrix4x4 result = node;
    for (int row = 0; row < 3; ++row)
    {
        Vector3 axis = node.GetRow3(row);
        // A row of zero length has no direction to normalise and stays as it is.
        if (axis.LengthSquared() > 0.0f)
        {
            axis.Normalise();
        }
        result.SetRow3(row, axis);
    }
    return result;
}

// The heading is the Euler angle about z. The frame's rows must be free of scale, or the
// quaternion taken from them is no pure rotation; hence WithoutScale on the node.
float HeadingOf(const Matrix4x4& frame)
{
    Quaternion rotation;
    rotation.FromMatrix4x4(frame);
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    rotation.ToEuler(x, y, z);
    return WrapAngle(z);
}

// The angle between two headings folded into [0, pi].
float HeadingDifference(float a, float b)
{
    const float difference = std::fabs(a - b);
    // Headings 3.0 and -3.0 differ by 6.0, which is more than pi, so the short way round is 6.283
    // - 6.0 = 0.283. This holds for headings at most one full turn apart.
    return difference > kPi ? kTwoPi - difference : difference;
}

// True only in the frame the button goes down, so a button held from earlier starts nothing.
bool PressedThisFrame(const ButtonPair& button)
{
    return button.mDown != 0 && button.mWasDown == 0;
}

} // namespace

EmplacedGun::EmplacedGun()
{
    mUsableAs = kUsableAs;
}

EmplacedGun::~EmplacedGun()
{
    // The AI is told to forget the gun before its weapon interfaces and AI body are let go.
    if (AIMountedWeaponService* ai = AIMountedWeaponService::Get())
    {
        ai->ForgetEmplacedWeapon(this);
    }
    mWeaponInterfaces.Clear(false);
    mAIBody = nullptr;
}

void EmplacedGun::OnInit(MsgInit& message)
{
    // Set already here, so that the flags hold while the AI body is bound and the base
    // initialisation runs.
    mEntityFlags = kEntityObject | kEntityFriend;
    mAIBody = nullptr;
    // Without a registered body class the gun goes on with no AI body; without the AI service the
    // body is made but gets no owner.
    if (ClassDescriptor* bodyClass = ClassRegistry::FindClass(String(kAIBodyClassName)))
    {
        SendCreateCallback callback(gGlobalContext.mDatabase);
        mAIBody.Reset(ClassRegistry::CreateObject(bodyClass, callback));
        AIMountedWeaponService* ai = AIMountedWeaponService::Get();
        if (mAIBody != nullptr && ai != nullptr)
        {
            ai->BindBodyOwner(mAIBody.Get(), this);
        }
    }
    Actor::OnInit(message);
    // The actor's initialisation may give the flag word its attribute again: the gun is an object of no side.
    mEntityFlags = kEntityObject | kEntityFriend;
    ReleaseMover();
    SetVisible(true);
    // Read after the actor's initialisation, so that it takes the yaw the gun really starts with.
    mBaseHeading = mYaw;
}

void EmplacedGun::SetHeadingRangeDegrees(const FloatRange& degrees)
{
    // Tested apart from the limits because every comparison with NaN is false, so a NaN would pass
    // them. [-45, 60] is taken, while [60, -45] and [-200, 0] are refused and leave the old range
    // in place.
    const bool numbers = std::isfinite(degrees.mMinimum) && std::isfinite(degrees.mMaximum);
    if (!numbers || degrees.mMinimum > degrees.mMaximum || degrees.mMinimum < -kWidestHeadingRange ||
        degrees.mMaximum > kWidestHeadingRange)
    {
        ReportUnder("Entity",
                    "EmplacedGun '%s': HeadingRange [%g, %g] is refused (numbers from -180 to 180, minimum "
                    "first); the range stays [%g, %g]",
                    GetName().GetText(), double(degrees.mMinimum), double(degrees.mMaximum),
                    double(mHeadingRange.mMinimum), double(mHeadingRange.mMaximum));
        return;
    }
    mHeadingRange = degrees;
}

bool EmplacedGun::ReceiveHit(const HitInfo& hit)
{
    // Only a forced hit reaches the actor's damage handling; any other is answered false and
    // changes nothing.
    return hit.mForced ? Actor::ReceiveHit(hit) : false;
}

Vector3* EmplacedGun::Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    Vector3* velocity = Actor::Teleport(position, rotation, clearVelocity);
    // A teleport that clears the velocity places the gun anew, so its base heading follows the new
    // yaw. Any other teleport keeps the old base heading.
    if (clearVelocity)
    {
        mBaseHeading = mYaw;
    }
    return velocity;
}

void EmplacedGun::UpdateMountFrame()
{
    const Matrix4x4 world = GetWorldTransform();
    ModelSetBinding* binding = GetBinding();
    // The index is checked before the current set is asked for, as there may be no current set.
    const bool resident =
        binding != nullptr && binding->GetCurrentIndex() >= 0 && binding->GetCurrentSet().IsResident();
    if (!resident)
    {
        // Until the model is resident the gun's own transform stands in for the node, with the use
        // box around its origin.
        mMountHeading = mYaw;
        mMountFrame.FromMatrix4x4(world);
        mUseBox = Box(kUseBoxLow, kUseBoxHigh);
        return;
    }
    // A model without the node, or a pose without matrices, gives the identity: the frame is the gun's own.
    const int node = binding->FindBone(String(kMountNodeName));
    const Matrix4x4 nodeTransform = node >= 0 ? WithoutScale(binding->GetBoneMatrix(node)) : Matrix4x4::Identity;
    // Vectors are rows here, so the node's transform comes first and the gun's world transform
    // second.
    const Matrix4x4 frame = Matrix4x4::Multiply(nodeTransform, world);
    mMountFrame.FromMatrix4x4(frame);
    mMountHeading = HeadingOf(frame);
    const Vector3 nodePosition = nodeTransform.GetTranslation();
    // The box moves with the node but does not turn with it. A node at (0, 0.5, 1) gives a box
    // from (-1, -0.5, 0.9) to (1, 1.5, 2), still in model space.
    mUseBox = Box(nodePosition + kUseBoxLow, nodePosition + kUseBoxHigh);
}

UsePlacement EmplacedGun::DescribeUse(Actor*)
{
    UpdateMountFrame();
    const Matrix4x4 world = GetWorldTransform();
    UsePlacement info;
    const Vector3 centre = (mUseBox.mMin + mUseBox.mMax) * 0.5f;
    OrientedBox& box = info.mUseBox;
    for (int row = 0; row < 3; ++row)
    {
        box.mAxes[row] = world.GetRow3(row);
    }
    // The box does not lie evenly about its origin: a z range of -0.1 to 1 has its centre at 0.45
    // and a half extent of 0.55. The centre is therefore carried into the world along the gun's
    // axes.
    box.mCentre = world.GetTranslation() + box.mAxes[0] * centre.x + box.mAxes[1] * centre.y + box.mAxes[2] * centre.z;
    box.mHalfExtents = (mUseBox.mMax - mUseBox.mMin) * 0.5f;
    info.mPrompt = kUsePrompt;
    info.mRequiredHeading = mMountHeading;
    info.mHeadingTolerance = kHeadingTolerance;
    info.mUseCode = kStandingMask;
    return info;
}

bool EmplacedGun::CanBeUsedBy(Actor* user)
{
    if (user == nullptr)
    {
        return false;
    }
    auto* humanoid = RttiCast<HumanoidActor>(user);
    if (humanoid != nullptr && humanoid->GetStanceTimer() > 0.0f)
    {
        return false;
    }
    if (mUseState != kUseFree)
    {
        return false;
    }
    const UsePlacement info = DescribeUse(user);
    // A soldier of the AI is placed by its own skills: only its model is asked for.
    if (user->FindAIAgent() != nullptr)
    {
        return CanMount(user);
    }
    // A user that is no humanoid has stance 0, which matches no mask, so it is refused here.
    const int32_t stance = humanoid != nullptr ? humanoid->GetStance() : 0;
    if ((stance & info.mUseCode) == 0)
    {
        return false;
    }
    // Written as a negated less-than so that a NaN heading is refused too; a difference equal to
    // the tolerance is also refused.
    if (!(HeadingDifference(info.mRequiredHeading, user->GetYaw()) < info.mHeadingTolerance))
    {
        return false;
    }
    if (!OrientedBox::Contains(info.mUseBox, user->GetPosition()))
    {
        return false;
    }
    return CanMount(user);
}

bool EmplacedGun::CanMount(Actor* user)
{
    if (user == nullptr)
    {
        return false;
    }
    // A user with a first-person view is judged by the hands' model, any other by its body. The
    // same choice picks the weapon's animation record below.
    FirstPerson* view = FirstPerson::FindForActor(user);
    ModelSetBinding* binding = view != nullptr ? view->GetBinding() : user->GetBinding();
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr || binding == nullptr)
    {
        return false;
    }
    // Bound before the question, since the next line looks for a model set under the weapon's
    // name. Even a mere query thus works on the user's binding.
    Actor::BindWeaponAnimationSets(binding->GetResource(), binding, weapon, view == nullptr);
    return binding->HasModelSet(weapon->GetResourceName(), true);
}

ActorAction* EmplacedGun::StartUse(Actor* user, uint32_t kind, const ControlState& state)
{
    // Stance, heading and use box are not tested here but in CanBeUsedBy. CanMount comes last, so
    // that no animation sets are bound for a use that is refused anyway.
    if (mUseState != kUseFree || !PressedThisFrame(state.mUseButton) || (kind & kUsableAs) == 0 || !CanMount(user))
    {
        return nullptr;
    }
    return new EmplacedGunAction(user, this);
}

bool EmplacedGun::InteractionHook3(Entity* user, UsePlacement& placement)
{
    auto* actor = RttiCast<Actor>(user);
    if (actor == nullptr)
    {
        return false;
    }
    placement = DescribeUse(actor);
    return true;
}

bool EmplacedGun::InteractionHook4(Entity* user, int)
{
    // A user that is no Actor becomes null in the cast, which CanBeUsedBy refuses.
    return CanBeUsedBy(RttiCast<Actor>(user));
}

ActorAction* EmplacedGun::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    return StartUse(RttiCast<Actor>(user), static_cast<uint32_t>(kind), state);
}

bool EmplacedGun::AddWeapon(const String& name, int primaryAmmo, int secondaryAmmo)
{
    if (!Actor::AddWeapon(name, primaryAmmo, secondaryAmmo))
    {
        return false;
    }
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    // The weapon just added is taken to be the last in the list.
    WeaponInstanceService* weapon = mWeapons.IsEmpty() ? nullptr : mWeapons[mWeapons.GetCount() - 1].Get();
    if (ai != nullptr && weapon != nullptr && weapon->GetFireModeCount() > 0)
    {
        // The second fire mode is null for a weapon that has only one.
        ai->CreateWeaponInterfaces(weapon->GetFireMode(0), weapon->FindFireMode(1), mWeaponInterfaces);
    }
    return true;
}

void EmplacedGun::DropWeapon(int index)
{
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    // An index out of range gives no weapon, so no interfaces are touched and only the base call
    // runs.
    WeaponInstanceService* weapon = index >= 0 && index < mWeapons.GetCount() ? mWeapons[index].Get() : nullptr;
    if (ai != nullptr && weapon != nullptr)
    {
        for (int mode = 0; mode < weapon->GetFireModeCount(); ++mode)
        {
            WeaponFunctionService* fireMode = weapon->GetFireMode(mode);
            // Runs backwards because removing an entry shifts the later ones down; a forward loop
            // would skip the one after it.
            for (int i = mWeaponInterfaces.GetCount() - 1; i >= 0; --i)
            {
                if (ai->GetInterfaceFireMode(mWeaponInterfaces[i].Get()) == fireMode)
                {
                    mWeaponInterfaces.RemoveAt(i);
                }
            }
        }
        if (mWeaponInterfaces.IsEmpty())
        {
            mWeaponInterfaces.Clear(false);
        }
    }
    // Comes last, since the loop above still needs the weapon and its fire modes to find their
    // interfaces.
    Actor::DropWeapon(index);
}

void EmplacedGun::GetEmplacedBounds(Box& bounds)
{
    UpdateMountFrame();
    const Vector3 mount = GetMountPosition();
    // The bounds lie along the world axes however the gun is turned: a mount at (10, 5, 2) gives
    // (9, 4, 1) to (11, 6, 3).
    bounds = Box(mount - kAIBoundsExtent, mount + kAIBoundsExtent);
}

bool EmplacedGun::Claim(CoreObject* agent)
{
    // The AI asks before it claims: a claim already held, even its own, means the gun is spoken for.
    if (mClaimingAgent != nullptr)
    {
        return false;
    }
    mClaimingAgent = agent;
    return true;
}

float EmplacedGun::GetUseHeading()
{
    UpdateMountFrame();
    return mMountHeading;
}

bool EmplacedGun::CanBeUsedByAgent(CoreObject* agent)
{
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    Actor* actor = ai != nullptr && agent != nullptr ? ai->GetAgentActor(agent) : nullptr;
    if (actor == nullptr)
    {
        return false;
    }
    const UsePlacement info = DescribeUse(actor);
    auto* humanoid = RttiCast<HumanoidActor>(actor);
    // Only the stance decides for an agent; use state, claim, heading and position are not looked
    // at here.
    return humanoid != nullptr && (humanoid->GetStance() & info.mUseCode) != 0;
}

EmplacedGunResource::~EmplacedGunResource() = default;

CoreObject* EmplacedGunResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    // The class is given by its descriptor, so no lookup by name is needed here.
    return CreateBoundInstance(&EmplacedGun::StaticClassDescriptor, database, addToDatabase);
}
