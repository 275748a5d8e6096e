/*
 * Runs a timed ability that keeps two AI manager records, a stimulus and a danger area, at the
 * position of the view's owner. Activate obtains the records and starts the countdown, Update
 * counts down and moves them, and Deactivate gives them up. The two pointers, null while nothing
 * is held, tell these methods what there is to work on. LoadState goes through Deactivate and
 * Activate instead of restoring pointers, since the stream holds just the flag and the timer.
 */
#include "entity/view/Yrsel.h"

#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "entity/actor/Actor.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIStimulus.h"
#include "entity/view/FirstPerson.h"
#include "sound/HwSoundDevice.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(Yrsel, PlayableCharacter)
{
    DROVMARK_CLASS_FLAGS(Yrsel::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Actor rendering");
    DROVMARK_ATTRIBUTE(ColourAttribute, "Lighting color", DROVMARK_MEMBER(mLightingColour), Colour(0u));
    DROVMARK_FLOAT_ATTRIBUTE("Lighting blend factor", mLightingBlendFactor, 0.5f);
}

namespace
{

// The reverb of Yrsel's hearing.
constexpr int32_t kReverbType = 7;
constexpr uint32_t kReverbDelay = 5;
constexpr uint32_t kReverbFeedback = 100;
constexpr float kReverbDepth = 1.0f;

} // namespace

Yrsel::Yrsel() = default;

Yrsel::~Yrsel()
{
    // The records go back to an AI manager that outlives the character; one that went first took them along.
    if (AIManagerService::Get() != nullptr)
    {
        Deactivate();
    }
}

void Yrsel::ApplySoundSetting()
{
    GetSoundDevice().SetReverb(kReverbType, kReverbDelay, kReverbFeedback, kReverbDepth);
}

void Yrsel::GetAbilityState(uint8_t& active, int32_t& count)
{
    active = mAbilityActive;
    count = 1;
}

void Yrsel::Activate()
{
    // Flag and timer are set before the early return below, so without a manager or an actor the
    // ability still counts down, with nothing posted. A call while active restarts the four
    // seconds and keeps the records already held.
    mAbilityActive = 1;
    mAbilityTimer = kAbilitySeconds;
    AIManagerService* ai = AIManagerService::Get();
    Actor* actor = GetView() != nullptr ? GetView()->GetOwner() : nullptr;
    if (ai == nullptr || actor == nullptr)
    {
        return;
    }
    const Vector3 position = actor->GetPosition();
    const AIObjectRef source = actor->GetAIObjectRef();
    if (mStimulus == nullptr)
    {
        mStimulus = ai->PostStimulusKind2(position, source, kStimulusFirst, kStimulusSecond, kStimulusFlags,
                                          kStimulusLifetime, kStimulusRadius, kStimulusInner, kStimulusOuter);
    }
    if (mDangerArea == nullptr)
    {
        mDangerArea = ai->AddDangerArea(String());
        if (mDangerArea != nullptr)
        {
            mDangerArea->mPosition = position;
            mDangerArea->mRadius = kDangerRadius;
            mDangerArea->mSource = source;
        }
    }
}

void Yrsel::Deactivate()
{
    AIManagerService* ai = AIManagerService::Get();
    if (mStimulus != nullptr)
    {
        // The stimulus was posted with lifetime -1, so it must get a finite one before the pointer
        // is dropped; afterwards this class can no longer reach it.
        mStimulus->mLifetime = kStimulusExpiry;
        mStimulus = nullptr;
    }
    if (mDangerArea != nullptr)
    {
        if (ai != nullptr)
        {
            ai->RemoveDangerArea(mDangerArea);
        }
        mDangerArea = nullptr;
    }
    mAbilityActive = 0;
}

void Yrsel::Update(float dt)
{
    if (mAbilityActive == 0)
    {
        return;
    }
    mAbilityTimer -= dt;
    if (mAbilityTimer <= 0.0f)
    {
        // With dt 0.5 the eighth update brings 4.0 to 0 and lands here. Both pointers are null
        // afterwards, so the position steps below do nothing.
        Deactivate();
    }
    Actor* actor = GetView() != nullptr ? GetView()->GetOwner() : nullptr;
    if (actor == nullptr)
    {
        return;
    }
    const Vector3 position = actor->GetPosition();
    if (mStimulus != nullptr)
    {
        mStimulus->mPosition = position;
    }
    if (mDangerArea != nullptr)
    {
        mDangerArea->mPosition = position;
    }
}

void Yrsel::SaveState(CheckpointStream& stream)
{
    // One byte, then four: LoadState reads the same sizes in the same order.
    stream.WriteBytes(&mAbilityActive, 1);
    stream.WriteBytes(&mAbilityTimer, 4);
}

void Yrsel::LoadState(CheckpointStream& stream)
{
    uint8_t active = 0;
    float timer = 0.0f;
    if (!stream.ReadBytes(&active, 1) || !stream.ReadBytes(&timer, 4))
    {
        return;
    }
    // A timer that is not a number would never run out.
    if (!std::isfinite(timer))
    {
        (void)stream.FailRead("Corrupt save game, the ability timer of Yrsel is %g", double(timer));
        return;
    }
    if (mAbilityActive != 0)
    {
        // Activate posts only where a pointer is null, so the old records must go first.
        Deactivate();
    }
    if (active != 0)
    {
        Activate();
    }
    // This has to follow Activate, which sets the timer to 4.0: a saved 1.5 leaves 1.5 seconds.
    mAbilityTimer = timer;
}
