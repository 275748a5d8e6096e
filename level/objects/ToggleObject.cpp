/*
 * Switches a skinned mesh between two positions, with an animation and a sound for each. Toggle
 * and LoadState only record the wanted state and mark a sound as due; OnUpdate does the rest,
 * comparing that state with the animation really playing and changing it where they differ. This
 * keeps scripts, trigger events and restored checkpoints on one path. mSoundDue separates a fresh
 * change of state from a repeated attempt to set an animation.
 */
#include "level/objects/ToggleObject.h"

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "core/object/CheckpointStream.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/core/MsgTriggerEvent.h"
#include "mesh/skinned/BlendShapeAnimation.h"
#include "sound/SoundResource.h"

namespace
{

const String kToggleEvent("toggle");

} // namespace

DROVMARK_DEFINE_CLASS(ToggleObject, SimpleAnimatingSkinnedMeshInstance)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Toggle Up Animation", SkeletonBaseAnimationResource,
                                          DROVMARK_ACCESSORS(GetAnimationUp, SetAnimationUp));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Toggle Down Animation", SkeletonBaseAnimationResource,
                                          DROVMARK_ACCESSORS(GetAnimationDown, SetAnimationDown));
    DROVMARK_ATTRIBUTE_CATEGORY("Sound");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Toggle Up Sound", SoundResource, DROVMARK_ACCESSORS(GetSoundUp, SetSoundUp));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Toggle Down Sound", SoundResource,
                                          DROVMARK_ACCESSORS(GetSoundDown, SetSoundDown));
    DROVMARK_MESSAGE_HANDLER(MsgTriggerEvent, OnTriggerEvent);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_SCRIPT_METHOD(Toggle, "", "");
}

ToggleObject::ToggleObject() = default;
ToggleObject::~ToggleObject() = default;

void ToggleObject::Toggle()
{
    // Rest counts as down here, so the first toggle goes up: 0, 1, 2, 1, 2 and so on.
    if (mToggleState == kRest || mToggleState == kDown)
    {
        mToggleState = kUp;
        mSoundDue = true;
    }
    else if (mToggleState == kUp)
    {
        mToggleState = kDown;
        mSoundDue = true;
    }
}

bool ToggleObject::IsPlaying(int32_t which) const
{
    // The answer comes from the resource being played, not from mToggleState. No instance, or an
    // animation that is none of the three, counts as rest. When one resource serves two positions
    // the first match wins: default, then up, then down.
    const SkeletonAnimationInstance* instance = GetAnimationInstance();
    if (instance == nullptr)
    {
        return which == kRest;
    }
    const AnimationResource* playing = instance->GetResource();
    if (playing == GetDefaultAnimation())
    {
        return which == kRest;
    }
    if (playing == mAnimationUp.Get())
    {
        return which == kUp;
    }
    if (playing == mAnimationDown.Get())
    {
        return which == kDown;
    }
    return which == kRest;
}

void ToggleObject::OnTriggerEvent(MsgTriggerEvent& message)
{
    if (GetResource() != nullptr && message.mEventName.EqualsNoCase(kToggleEvent))
    {
        Toggle();
    }
}

void ToggleObject::OnInit(MsgInit& message)
{
    SimpleAnimatingSkinnedMeshInstance::OnInit(message);
    if (GameSoundPlayerService* player = GameSoundPlayerService::Get())
    {
        player->RegisterOwnerSound(this, mSoundUp.Get(), kSoundGroup, kSoundRange);
        player->RegisterOwnerSound(this, mSoundDown.Get(), kSoundGroup, kSoundRange);
    }
}

void ToggleObject::OnUpdate(MsgUpdate& message)
{
    // Runs before the state is looked at, so an animation set further down first goes through
    // UpdateAnimation in the next update.
    UpdateAnimation(message);
    if (mToggleState == kRest)
    {
        // Reached when a checkpoint restores the rest state over a toggled one; without a default
        // animation the current one is left playing.
        if (!IsPlaying(kRest) && GetDefaultAnimation() != nullptr)
        {
            SetAnimation(GetDefaultAnimation());
        }
        return;
    }
    const bool up = mToggleState == kUp;
    // Two toggles between updates can end where they began: up, down, up finds the up animation
    // still playing, so neither animation nor sound restarts.
    if (!IsPlaying(mToggleState))
    {
        if (SkeletonBaseAnimationResource* animation = up ? mAnimationUp.Get() : mAnimationDown.Get())
        {
            SetAnimation(animation);
        }
        if (mSoundDue)
        {
            StartSound(up ? mSoundUp.Get() : mSoundDown.Get());
        }
    }
    // Cleared even when nothing was started. A position without an animation enters the block
    // above in every update, and its sound would start again each time if this stayed set.
    mSoundDue = false;
}

void ToggleObject::StartSound(SoundResource* sound)
{
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    if (sound == nullptr || player == nullptr)
    {
        return;
    }
    // Only the object's position is passed on, in row 3; its rotation and scale are left out.
    Matrix4x4 place = Matrix4x4::Identity;
    place.SetRow3(3, GetWorldTransform().GetTranslation());
    // Not kept: the sound plays out where it started.
    int handle = player->CreateInstance(nullptr, place, sound, kSoundGroup, true);
    player->ReleaseInstance(&handle);
}

void ToggleObject::SaveState(CheckpointStream& stream)
{
    stream.WriteBytes(&mToggleState, 4);
}

void ToggleObject::LoadState(CheckpointStream& stream)
{
    const int position = stream.GetReadPosition();
    int32_t state = 0;
    if (!stream.ReadBytes(&state, 4))
    {
        return;
    }
    // Checked before any member changes, since the state later selects the animation and the
    // sound.
    if (state < kRest || state > kDown)
    {
        (void)stream.FailRead("Corrupt save game, the toggle object \"%s\" (byte %d) holds the state %d",
                              GetName().GetText(), position, state);
        return;
    }
    // A sound already due stays due. Otherwise only a real change asks for one: loading 1 over 2
    // does, loading 1 over 1 does not.
    mSoundDue = mSoundDue || state != mToggleState;
    mToggleState = state;
}

void ToggleObject::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    SimpleAnimatingSkinnedMeshInstance::ReplaceReferences(oldObject, newObject);
    // An unset slot holds null and would match a null old object, so it would be filled by
    // mistake.
    if (oldObject == nullptr)
    {
        return;
    }
    // Every slot is compared, as one resource may fill several. A replacement of another class
    // leaves the slot empty, because the cast gives null.
    for (Counted<SkeletonBaseAnimationResource>* animation : {&mAnimationUp, &mAnimationDown})
    {
        if (static_cast<CoreObject*>(animation->Get()) == oldObject)
        {
            animation->Reset(RttiCast<SkeletonBaseAnimationResource>(newObject));
        }
    }
    for (Counted<SoundResource>* sound : {&mSoundUp, &mSoundDown})
    {
        if (static_cast<CoreObject*>(sound->Get()) == oldObject)
        {
            sound->Reset(RttiCast<SoundResource>(newObject));
        }
    }
}

void ToggleObject::SaveAll(CheckpointStream& stream)
{
    Array<CoreObject*> toggles;
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        database->FindAllObjectsOfClass(&StaticClassDescriptor, toggles);
    }
    // Without a database the list stays empty and a count of 0 is still written.
    const uint32_t count = uint32_t(toggles.GetCount());
    stream.WriteBytes(&count, 4);
    for (CoreObject* toggle : toggles)
    {
        stream.RegisterObject(static_cast<ToggleObject*>(toggle));
    }
}
