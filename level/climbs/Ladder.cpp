/*
 * Turns a placed ladder into something a player can use. OnInit takes the resource's settings and
 * builds two world-space use boxes from the transform at that moment. InteractionHook3 picks a box
 * and a heading by the user's side of the ladder, InteractionHook4 calls it and tests the user
 * against the result, and InteractionHook5 starts the climb. SaveState and LoadState carry the
 * removal flag behind the entity's own record.
 */
#include "level/climbs/Ladder.h"

#include "base/math/Matrix.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/view/FirstPerson.h"
#include "level/climbs/LadderClimbAction.h"
#include "level/climbs/LadderResource.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(Ladder, Entity)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", LadderResource, DROVMARK_MEMBER(mResource));
    DROVMARK_INT_ATTRIBUTE("Height", mLadderHeight, 4);
    DROVMARK_BOOL_ATTRIBUTE("ReversedTopMount", mReversedTopMount, false);
}

Ladder::Ladder()
{
    mEntityFlags = (mEntityFlags & ~kEntityThingMask) | kEntityObject;
    SetUsableAs(GetUsableAs() | kUsableAsLadder);
}

Ladder::~Ladder() = default;

void Ladder::SetResource(LadderResource* resource)
{
    mResource.Reset(resource);
}

void Ladder::OnInit(MsgInit& message)
{
    // Without a resource the ladder keeps its own attribute values. This comes first because both
    // boxes are sized from mLadderHeight.
    if (mResource)
    {
        mLadderHeight = mResource->mHeight;
        mReversedTopMount = mResource->mReversedTopMount;
    }
    const Matrix4x4 world = GetWorldTransform();
    const Vector3 x = world.GetRow3(0);
    const Vector3 y = world.GetRow3(1);
    const Vector3 z = world.GetRow3(2);
    const Vector3 origin = world.GetTranslation();
    const float height = static_cast<float>(mLadderHeight);
    for (OrientedBox* box : {&mBodyUseBox, &mTopUseBox})
    {
        box->mAxes[0] = x;
        box->mAxes[1] = y;
        box->mAxes[2] = z;
    }
    // At height 4 the half extents are (0.6, 0.5, 2) and the centre lies 0.5 forward and 2 up, so
    // the box covers local y 0 to 1 and z 0 to 4, as GetLocalBounds does.
    mBodyUseBox.mHalfExtents = Vector3(0.6f, 0.5f, height * 0.5f);
    mBodyUseBox.mCentre = origin + y * 0.5f + z * (height * 0.5f);
    // At height 4 this box spans local z 4 to 5 and y -1 to 1, reaching both sides of the top
    // edge.
    mTopUseBox.mHalfExtents = Vector3(0.5f, 1.0f, 0.5f);
    mTopUseBox.mCentre = origin + z * (height + 0.5f);
    Entity::OnInit(message);
    UpdateRadius();
}

const Box* Ladder::GetLocalBounds()
{
    // Rebuilt on each call, so a changed mLadderHeight shows at once; the returned pointer is to a
    // member that the next call overwrites.
    mLocalBox = Box(Vector3(-0.6f, 0.0f, 0.0f), Vector3(0.6f, 1.0f, static_cast<float>(mLadderHeight)));
    return &mLocalBox;
}

void Ladder::UpdateRadius()
{
    MeasureUseBox(mBodyUseBox, mHeight, mRadius);
}

void Ladder::MeasureUseBox(const OrientedBox& box, float& height, float& radius)
{
    Box world;
    (void)BoundingBox::FromOrientedBox(world, box);
    // An unturned body box of height 4 gives half extents (0.6, 0.5, 2), so height 4 and radius
    // sqrt(0.36 + 0.25), about 0.78.
    const Vector3 half = (world.mMax - world.mMin) * 0.5f;
    height = half.z * 2.0f;
    radius = std::sqrt(half.x * half.x + half.y * half.y);
}

bool Ladder::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (user == nullptr)
    {
        return false;
    }
    const Matrix4x4 world = GetWorldTransform();
    const Vector3 face = world.TransformPoint(Vector3(0.0f, 0.0f, static_cast<float>(mLadderHeight) * 0.5f));
    // Signed distance along local y: positive in front of the climbing face, negative behind it.
    // Exactly 0 counts as the front in the test below.
    const float side = Vector3::Dot(world.GetRow3(1), user->GetPosition() - face);
    placement.mPrompt = kUseKind;
    placement.mHeadingTolerance = kHeadingTolerance;
    placement.mUseCode = kStandingMask;
    if (side >= 0.0f || !mReversedTopMount)
    {
        placement.mUseBox = mBodyUseBox;
        placement.mRequiredHeading = WrapHeading(GetYaw() + kHalfTurn);
    }
    else
    {
        placement.mUseBox = mTopUseBox;
        placement.mRequiredHeading = WrapHeading(GetYaw());
    }
    return true;
}

bool Ladder::InteractionHook4(Entity* user, int)
{
    auto* humanoid = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    if (humanoid == nullptr || (humanoid->GetFlags() & kEntityPlayer) == 0 || humanoid->GetCharacter() == kVelnir ||
        humanoid->CurrentControlState().mSprint.mDown != 0)
    {
        return false;
    }
    UsePlacement placement;
    // InteractionHook3 has to run first, as it fills the placement the other tests read. The
    // negated "<" also refuses a heading gap that is not a number.
    if (!InteractionHook3(user, placement) || (humanoid->GetStance() & placement.mUseCode) == 0 ||
        !(HeadingGap(placement.mRequiredHeading, humanoid->GetYaw()) < placement.mHeadingTolerance))
    {
        return false;
    }
    const float radius = humanoid->GetRadius();
    // Raised by its own radius, the sphere rests on the actor's position: a radius of 0.5 covers
    // from the feet to 1.0 above them.
    const Sphere reach(humanoid->GetPosition() + Vector3(0.0f, 0.0f, radius), radius);
    if (!OrientedBox::OverlapsSphere(placement.mUseBox, reach))
    {
        return false;
    }
    String name;
    int weapon = -1;
    return FindUseHandsAnimation(*humanoid, kHandsKind, name, weapon) &&
           UseHandsAnimation::Get().HasModelSet(*humanoid, name, true);
}

// Tests the button, the kind bit, the character and the view, but not stance, heading, sprint or
// reach; those belong to InteractionHook4. The new action is handed to the caller.
ActorAction* Ladder::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    auto* actor = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    // The climb drives the player's first-person view: a player without one (a remote player) does not climb.
    if (state.mUseButton.mDown == 0 || actor == nullptr || (actor->GetFlags() & kEntityPlayer) == 0 ||
        (static_cast<uint32_t>(kind) & kUsableAsLadder) == 0 || actor->GetCharacter() == kVelnir ||
        FirstPerson::FindForActor(actor) == nullptr)
    {
        return nullptr;
    }
    return new LadderClimbAction(actor, this);
}

void Ladder::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
    // Written as exactly 0 or 1, which lets LoadState reject a larger byte as corrupt.
    const uint8_t removed = mRemoved ? 1 : 0;
    stream.WriteBytes(&removed, 1);
}

void Ladder::LoadState(CheckpointStream& stream)
{
    // The entity's part is applied as it is read; a spoilt flag puts it back, so the record is taken whole or not at
    // all.
    CheckpointStream before;
    Entity::SaveState(before);
    before.StartReading();
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    // Taken before the read, so the error message names the flag's own byte.
    const int position = stream.GetReadPosition();
    uint8_t removed = 0;
    if (!stream.ReadBytes(&removed, 1) || removed > 1)
    {
        if (!stream.HasReadFailed())
        {
            (void)stream.FailRead("Corrupt save game, the ladder \"%s\" (byte %d) holds no valid removal flag",
                                  GetName().GetText(), position);
        }
        Entity::LoadState(before);
        return;
    }
    mRemoved = removed != 0;
}
