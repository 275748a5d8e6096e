/*
 * Runs one use of a sound resource through a hardware voice. Attributes write their values into
 * the voice or the instance; OnInit applies them and may start the sound, and Play asks the
 * resource for a hardware sound and starts the voice on it. OnUpdate then keeps the voice's
 * position and velocity in step with the node until the destructor stops it.
 */
#include "sound/SoundInstance.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "sound/HwSoundDevice.h"
#include "sound/MuteGroup.h"
#include "sound/SoundResource.h"

#include <strings.h>

namespace
{
const char kNonPositionalText[] = "NonPositional";
const char kPositionalText[] = "3DPositional";
// Indexed by loop mode, so the order must match kLoopDefault, kLoopOff and kLoopOn (0, 1, 2).
const char* const kLoopingTexts[] = {"Default", "Off", "On"};

bool ModeFromText(const String& text, int32_t& value)
{
    // Any text other than "NonPositional", case ignored, reads as positional, so the conversion
    // does not fail.
    value = strcasecmp(text.GetText(), kNonPositionalText) == 0 ? SoundInstance::kNonPositional
                                                                : SoundInstance::k3DPositional;
    return true;
}

bool ModeToText(int32_t value, String& text)
{
    text = value == SoundInstance::kNonPositional ? kNonPositionalText : kPositionalText;
    return true;
}

bool LoopingFromText(const String& text, int32_t& value)
{
    const char* t = text.GetText();
    if (strcasecmp(t, "On") == 0 || strcasecmp(t, "True") == 0)
    {
        value = SoundInstance::kLoopOn;
    }
    else if (strcasecmp(t, "Off") == 0 || strcasecmp(t, "False") == 0)
    {
        value = SoundInstance::kLoopOff;
    }
    else
    {
        // Unknown or empty text falls back to the resource's own looping.
        value = SoundInstance::kLoopDefault;
    }
    return true;
}

bool LoopingToText(int32_t value, String& text)
{
    // The value indexes the table below, so one outside 0 to 2 is refused before the lookup.
    if (value < SoundInstance::kLoopDefault || value > SoundInstance::kLoopOn)
    {
        return false;
    }
    text = kLoopingTexts[value];
    return true;
}

Vector4 Point(const Vector3& v)
{
    return Vector4(v.x, v.y, v.z, 0.0f);
}
} // namespace

DROVMARK_DEFINE_CLASS(SoundInstance, WorldNode)
{
    DROVMARK_CLASS_FLAGS(SoundInstance::kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_ATTRIBUTE_CATEGORY("Sound");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", SoundResource,
                                          DROVMARK_ACCESSORS(GetResourceAttribute, SetResourceAttribute));
    DROVMARK_ENUM_ATTRIBUTE("Mode", DROVMARK_ACCESSORS(GetMode, SetMode), "SNDM", SoundInstance::k3DPositional,
                            ModeFromText, ModeToText);
    DROVMARK_ATTRIBUTE(FloatAttribute, "VolumeFactor", DROVMARK_ACCESSORS(GetVolumeFactor, SetVolumeFactor), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "FrequencyFactor", DROVMARK_ACCESSORS(GetFrequencyFactor, SetFrequencyFactor),
                       1.0f);
    DROVMARK_ENUM_ATTRIBUTE("Looping", DROVMARK_ACCESSORS(GetLooping, SetLooping), "SNDL", SoundInstance::kLoopDefault,
                            LoopingFromText, LoopingToText);
    DROVMARK_ATTRIBUTE(BoolAttribute, "AutoStart", DROVMARK_ACCESSORS(GetAutoStart, SetAutoStart), false);
}

// Out of line, where the resource class is complete.
SoundInstance::SoundInstance() = default;

SoundInstance::~SoundInstance()
{
    HwSoundDevice& device = GetSoundDevice();
    // A requested start counts as active although the device may not be playing it yet. A voice
    // that has ended but still has its number is given back to the device directly.
    if (mVoice.mState == HwSoundInstance::StartRequested || (mVoice.mVoice && device.IsPlaying(mVoice.mVoice)))
    {
        mVoice.Stop();
    }
    else if (mVoice.mVoice)
    {
        device.StopVoice(mVoice.mVoice);
        mVoice.mVoice = 0;
    }
    // Must come before the resource is released, because the mute group is reached through it.
    if (mResource && mResource->mMuteGroup)
    {
        mResource->mMuteGroup->RemoveInstance(this);
    }
    SetResource(nullptr);
}

bool SoundInstance::Play(uint32_t startPosition)
{
    if (!mResource)
    {
        return false;
    }
    // Counted before the start is tried, so a refused start counts too.
    ++mResource->mPlayCount;
    // Taking the present place as the last one makes the starting velocity zero. Otherwise a node
    // moved since its last update would start with the whole jump as its speed.
    mLastPosition = GetWorldTransform().GetTranslation();
    UpdatePosition(1.0f);
    // The sound is asked for at each start, which lets a random sound choose a new sample every
    // time.
    mVoice.SetResource(mResource->GetHwSound());
    return mVoice.Start(startPosition);
}

void SoundInstance::SetResource(SoundResource* resource)
{
    mResource.Reset(resource);
    if (resource != nullptr)
    {
        mManager = resource->mManager;
    }
}

bool SoundInstance::IsLooping() const
{
    // A loop mode set on the voice wins over the resource's default; without a resource the
    // default is no looping.
    if (mVoice.mLoopMode != kLoopDefault)
    {
        return mVoice.mLoopMode == kLoopOn;
    }
    return mResource && mResource->GetDefaultLooping();
}

void SoundInstance::UpdatePosition(float step)
{
    Vector3 position = GetWorldTransform().GetTranslation();
    // The step must not be zero. Moving from x = 2 to x = 5 with a step of 0.5 gives a velocity of
    // 6.
    Vector3 velocity((position.x - mLastPosition.x) / step, (position.y - mLastPosition.y) / step,
                     (position.z - mLastPosition.z) / step);
    mLastPosition = position;
    mVoice.mPosition = Point(position);
    mVoice.mVelocity = Point(velocity);
}

void SoundInstance::OnInit(MsgInit& message)
{
    // First, because mAutoStart and mResource below get their values from the attributes.
    ApplyAttributes(message);
    if (!mAutoStart)
    {
        return;
    }
    if (mResource)
    {
        mResource->RequestLoad();
    }
    Play(0);
}

void SoundInstance::OnUpdate(MsgUpdate& message)
{
    // Skipping a zero delta keeps the division in UpdatePosition valid and leaves the last
    // velocity in place.
    if (message.mDelta > 0.0f)
    {
        UpdatePosition(message.mDelta);
    }
}

void SoundInstance::SetAutoStart(const bool& value, int context)
{
    mAutoStart = value;
    // In other contexts the flag is just stored, and OnInit acts on it later.
    if (value && context == kStartNowContext)
    {
        Play(0);
    }
}
