/*
 * Turns a placed rope into something one character can grab and climb. OnInit takes the length
 * from the resource and builds a single use box around the axis. InteractionHook3 describes the
 * grab, InteractionHook4 tests the user against that description, and InteractionHook5 creates the
 * climb action.
 */
#include "level/climbs/Rope.h"

#include "base/math/Matrix.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/view/FirstPerson.h"
#include "level/climbs/Ladder.h"
#include "level/climbs/RopeClimbAction.h"
#include "level/climbs/RopeResource.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"

DROVMARK_DEFINE_CLASS(Rope, Entity)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", RopeResource, DROVMARK_MEMBER(mResource));
    DROVMARK_INT_ATTRIBUTE("Height", mRopeHeight, 2);
}

Rope::Rope()
{
    mEntityFlags = (mEntityFlags & ~kEntityThingMask) | kEntityObject;
    SetUsableAs(GetUsableAs() | kUsableAsRope);
}

Rope::~Rope() = default;

void Rope::SetResource(RopeResource* resource)
{
    mResource.Reset(resource);
}

void Rope::OnInit(MsgInit& message)
{
    // Without a resource the "Height" attribute stands. The length must be settled before the box
    // below is sized from it.
    if (mResource)
    {
        SetHeight(mResource->mLength);
    }
    Entity::OnInit(message);
    const Matrix4x4 world = GetWorldTransform();
    const float height = static_cast<float>(mRopeHeight);
    for (int row = 0; row < 3; ++row)
    {
        mUseBox.mAxes[row] = world.GetRow3(row);
    }
    // At height 2 the half extents are (1, 1, 1) with the centre 1 up the axis. An unturned rope
    // then measures height 2 and radius sqrt(2), about 1.41.
    mUseBox.mHalfExtents = Vector3(1.0f, 1.0f, height * 0.5f);
    mUseBox.mCentre = world.GetTranslation() + world.GetRow3(2) * (height * 0.5f);
    Ladder::MeasureUseBox(mUseBox, mHeight, mRadius);
}

const Box* Rope::GetLocalBounds()
{
    // Refreshed on each call from the current height; callers share the one member behind the
    // pointer.
    mLocalBox = Box(Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, static_cast<float>(mRopeHeight)));
    return &mLocalBox;
}

bool Rope::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (user == nullptr)
    {
        return false;
    }
    const Vector3 middle =
        GetWorldTransform().TransformPoint(Vector3(0.0f, 0.0f, static_cast<float>(mRopeHeight) * 0.5f));
    placement.mPrompt = kUseKind;
    placement.mUseCode = kStandingMask;
    placement.mRequiredHeading = WrapHeading(GetYaw() + kHalfTurn);
    placement.mUseBox = mUseBox;
    // At height 2 the middle is 1 above the origin: a user at 0.5, or level with the middle, may
    // face any way. kAnyHeading is slightly more than a full turn, so the strict comparison in
    // InteractionHook4 passes for a gap of any size up to that.
    placement.mHeadingTolerance = middle.z < user->GetPosition().z ? kHeadingTolerance : kAnyHeading;
    return true;
}

bool Rope::InteractionHook4(Entity* user, int)
{
    auto* humanoid = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    if (humanoid == nullptr || (humanoid->GetFlags() & kEntityPlayer) == 0 || humanoid->GetCharacter() != kKovra)
    {
        return false;
    }
    UsePlacement placement;
    // The placement is filled by the first test and read by the rest. Unlike the ladder's sphere
    // test, this one takes the actor's position as a single point, so touching the box with the
    // body is not enough.
    if (!InteractionHook3(user, placement) || (humanoid->GetStance() & placement.mUseCode) == 0 ||
        !(HeadingGap(placement.mRequiredHeading, humanoid->GetYaw()) < placement.mHeadingTolerance) ||
        !OrientedBox::Contains(placement.mUseBox, humanoid->GetPosition()))
    {
        return false;
    }
    String name;
    int weapon = -1;
    // The first call supplies the name that the second looks up, so their order matters.
    return FindUseHandsAnimation(*humanoid, kHandsKind, name, weapon) &&
           UseHandsAnimation::Get().HasModelSet(*humanoid, name, true);
}

// Checks the button, character, kind bit and view. Stance, heading and the use box are tested in
// InteractionHook4 and not again here. The caller receives the new action, or null when nothing
// starts.
ActorAction* Rope::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    auto* actor = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    // The climb drives the first-person view: without one nothing starts.
    if (state.mUseButton.mDown == 0 || actor == nullptr || actor->GetCharacter() != kKovra ||
        (static_cast<uint32_t>(kind) & kUsableAsRope) == 0 || FirstPerson::FindForActor(actor) == nullptr)
    {
        return nullptr;
    }
    return new RopeClimbAction(actor, this);
}
