/*
 * Places the entry boxes around a vault obstacle and decides who may vault from them. OnInit
 * builds the boxes from the area's transform, so they do not follow an area that is moved later.
 * InteractionHook3 finds the entry the user stands in and fills in the placement. InteractionHook4
 * adds the tests of stance and heading, while InteractionHook5 repeats only the placement test,
 * checks the button and the kind, and creates the action.
 */
#include "level/use/VaultAreaInstance.h"

#include "base/math/Matrix.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "level/use/Heading.h"
#include "level/use/VaultAction.h"
#include "level/use/VaultAreaResource.h"

namespace
{

// How far MsgInit lowers the area, and how much it adds to the height of "Extents" so the entries keep its top.
constexpr float kLowering = 0.1f;
// How far each entry reaches out from the obstacle's centre plane, as a half size.
constexpr float kEntryHalfDepth = 1.0f;

} // namespace

DROVMARK_DEFINE_CLASS(VaultAreaInstance, UseArea)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", VaultAreaResource, DROVMARK_MEMBER(mResource));
    DROVMARK_ATTRIBUTE_CATEGORY("Vault configuration");
    DROVMARK_BOOL_ATTRIBUTE("OneWay", mOneWay, false);
}

VaultAreaInstance::VaultAreaInstance()
{
    SetUsableAs(kUsableAsVault | kUsableAsUninitialised);
}

VaultAreaInstance::~VaultAreaInstance() = default;

void VaultAreaInstance::SetResource(VaultAreaResource* resource)
{
    mResource.Reset(resource);
}

void VaultAreaInstance::OnInit(MsgInit& message)
{
    UseArea::OnInit(message);
    SetUsableAs(GetUsableAs() & ~kUsableAsUninitialised);
    mRequiredAbility = kRequiredAbility;
    Matrix4x4 placement = GetWorldTransform();
    const Vector3 x = placement.GetRow3(0);
    const Vector3 y = placement.GetRow3(1);
    const Vector3 z = placement.GetRow3(2);
    // A half height of 0.5 around a centre at 0.5 becomes 0.6 around 0.4: the top stays at 1.0 and
    // the bottom drops from 0 to -0.2. The change adds up with each run, so an area must go
    // through this once.
    mExtents.z += kLowering;
    const Vector3 lowered = placement.GetTranslation() - Vector3(0.0f, 0.0f, kLowering);
    (void)Teleport(lowered, GetRotation(), true);
    const Vector3 half(mExtents.x, kEntryHalfDepth, mExtents.z);
    // X and Y are both negated, a half turn about Z that keeps the axes' handedness. Axis 1 of an
    // entry thus points from the entry towards the obstacle, and it serves as the required heading
    // and as the vault's forward direction.
    mEntryA.mAxes[0] = x * -1.0f;
    mEntryA.mAxes[1] = y * -1.0f;
    mEntryA.mAxes[2] = z;
    mEntryA.mCentre = lowered + y;
    mEntryA.mHalfExtents = half;
    if (mResource)
    {
        // Has to come before the test of mOneWay below, which decides whether entry B is built.
        mOneWay = mResource->mOneDirection;
    }
    mEntryB = OrientedBox();
    mEntryB.mHalfExtents = Vector3::Zero;
    if (!mOneWay)
    {
        // Read again because the Teleport above has moved the area; the earlier copy still holds
        // the old height.
        placement = GetWorldTransform();
        mEntryB.mAxes[0] = placement.GetRow3(0);
        mEntryB.mAxes[1] = placement.GetRow3(1);
        mEntryB.mAxes[2] = placement.GetRow3(2);
        mEntryB.mCentre = placement.GetTranslation() - placement.GetRow3(1);
        mEntryB.mHalfExtents = half;
    }
}

// Fills the placement only when it returns true. Every bit of mRequiredAbility must be present in
// the user's abilities, not just one of them.
bool VaultAreaInstance::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (user == nullptr ||
        (user->GetCanUse() & static_cast<uint32_t>(mRequiredAbility)) != static_cast<uint32_t>(mRequiredAbility))
    {
        return false;
    }
    const Vector3 position = user->GetPosition();
    const OrientedBox* entry = nullptr;
    // Entry A is tested first, so it wins at a position that both boxes contain.
    if (OrientedBox::Contains(mEntryA, position))
    {
        entry = &mEntryA;
    }
    else if (!mOneWay && OrientedBox::Contains(mEntryB, position))
    {
        entry = &mEntryB;
    }
    if (entry == nullptr)
    {
        return false;
    }
    placement.mPrompt = kUseKind;
    placement.mUseBox = *entry;
    placement.mRequiredHeading = HeadingOfDirection(entry->mAxes[1]);
    placement.mHeadingTolerance = kHeadingTolerance;
    placement.mUseCode = kStandingMask;
    return true;
}

bool VaultAreaInstance::InteractionHook4(Entity* user, int)
{
    auto* humanoid = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    // A timer above 0 means the stance is still changing, which refuses the vault before any
    // placement is looked up.
    if (humanoid != nullptr && humanoid->GetStanceTimer() > 0.0f)
    {
        return false;
    }
    UsePlacement placement;
    if (!IsAlive() || !mEnabled || !InteractionHook3(user, placement))
    {
        return false;
    }
    // An entity that is not a humanoid gets stance 0, which shares no bit with the mask and is
    // therefore refused. A null user never gets this far, as InteractionHook3 has already turned
    // it down.
    const int32_t stance = humanoid != nullptr ? humanoid->GetStance() : 0;
    if ((stance & placement.mUseCode) == 0)
    {
        return false;
    }
    // Written as a negated comparison so that a NaN heading is refused as well.
    if (!(HeadingGap(user->GetYaw(), placement.mRequiredHeading) < placement.mHeadingTolerance))
    {
        return false;
    }
    return OrientedBox::Contains(placement.mUseBox, user->GetPosition());
}

ActorAction* VaultAreaInstance::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    UsePlacement placement;
    auto* actor = user != nullptr ? RttiCast<Actor>(user) : nullptr;
    const uint32_t required = static_cast<uint32_t>(mRequiredAbility);
    // Holding Action is enough: the player may walk into the entry with it down.
    if (kind == 0 || actor == nullptr || state.mUseButton.mDown == 0 || !InteractionHook3(user, placement) ||
        (static_cast<uint32_t>(kind) & required) != required)
    {
        return nullptr;
    }
    // No pointer is kept here, so the new action belongs to the caller. It gets the axis of the
    // entry the user is in, so a vault from either side goes across the obstacle.
    return new VaultAction(actor, placement.mUseBox.mAxes[1], GetPosition(), mRequiredAbility);
}
