/*
 * Hands out stimulus records from a fixed pool without allocating. The free and the live list run
 * through the same two link fields, so a record is on exactly one of them. The posting functions
 * share Post for the common fields and then add what their kind needs. Update and RemoveStimuliOf
 * walk the live list and give records back. The atmosphere boxes gathered in Setup are asked for
 * the dimming between two points.
 */
#include "ai/squads/perception/AIStimulusManager.h"

#include "core/object/ObjectDatabase.h"

AIStimulusManager::AIStimulusManager()
{
    Setup();
}

// Starts over whatever was live before, so a pointer to a stimulus kept from earlier no longer
// designates a posted one.
void AIStimulusManager::Setup(ObjectDatabase* database)
{
    mAtmosphereBoxes.Clear(false);
    if (database != nullptr)
    {
        Array<CoreObject*> boxes;
        database->FindAllObjectsOfClass(&AIAtmosphereBox::StaticClassDescriptor, boxes);
        for (CoreObject* object : boxes)
        {
            AddAtmosphereBox(RttiCast<AIAtmosphereBox>(object));
        }
    }
    for (int32_t i = 0; i < kPoolSize; ++i)
    {
        mPool[i] = AIStimulus();
        mPool[i].mPrev = i > 0 ? &mPool[i - 1] : nullptr;
        mPool[i].mNext = i + 1 < kPoolSize ? &mPool[i + 1] : nullptr;
    }
    mFreeHead = &mPool[0];
    mLiveHead = nullptr;
    mLiveCount = 0;
}

// The record comes back live but without its in-use mark. Post sets the mark; a caller that leaves
// it clear loses the record at the next Update.
AIStimulus* AIStimulusManager::Allocate()
{
    AIStimulus* stimulus = mFreeHead;
    if (stimulus == nullptr)
    {
        return nullptr;
    }
    mFreeHead = stimulus->mNext;
    if (mFreeHead != nullptr)
    {
        mFreeHead->mPrev = nullptr;
    }
    stimulus->mPrev = nullptr;
    stimulus->mNext = mLiveHead;
    if (mLiveHead != nullptr)
    {
        mLiveHead->mPrev = stimulus;
    }
    mLiveHead = stimulus;
    ++mLiveCount;
    return stimulus;
}

// Takes a live record only. One that is already free would tear the free list and be counted off
// twice.
void AIStimulusManager::Free(AIStimulus* stimulus)
{
    if (stimulus->mPrev != nullptr)
    {
        stimulus->mPrev->mNext = stimulus->mNext;
    }
    else
    {
        mLiveHead = stimulus->mNext;
    }
    if (stimulus->mNext != nullptr)
    {
        stimulus->mNext->mPrev = stimulus->mPrev;
    }
    *stimulus = AIStimulus();
    // The reset wiped the links as well, so the live neighbours had to be joined before it and the
    // free link is set after it. The record freed last is reused first.
    stimulus->mNext = mFreeHead;
    if (mFreeHead != nullptr)
    {
        mFreeHead->mPrev = stimulus;
    }
    mFreeHead = stimulus;
    --mLiveCount;
}

AIStimulus* AIStimulusManager::Post(int32_t kind, const Vector3& position, const AIObjectRef& source,
                                    int32_t neutralLevel, int32_t hostileLevel, uint8_t flags, float remaining,
                                    float time)
{
    AIStimulus* stimulus = Allocate();
    if (stimulus == nullptr)
    {
        return nullptr;
    }
    // Fields not set here or by the caller keep their defaults, because Setup and Free reset the
    // whole record. The neutral level is stored as mType and the hostile one as mSubtype.
    stimulus->mKind = kind;
    stimulus->mInUse = true;
    stimulus->mPostTime = time;
    stimulus->mPosition = position;
    stimulus->mSource = source;
    stimulus->mType = neutralLevel;
    stimulus->mSubtype = hostileLevel;
    stimulus->mFlags = flags;
    stimulus->mLifetime = remaining;
    return stimulus;
}

AIStimulus* AIStimulusManager::PostSight(const Vector3& position, const Vector3& velocity, const AIObjectRef& source,
                                         int32_t neutralLevel, int32_t hostileLevel, uint8_t flags, float remaining,
                                         float visibility, float light, float time)
{
    AIStimulus* stimulus = Post(1, position, source, neutralLevel, hostileLevel, flags, remaining, time);
    if (stimulus != nullptr)
    {
        stimulus->mVelocity = velocity;
        // Strength is shared by the kinds: visibility for a sight, loudness for a sound.
        stimulus->mStrength = visibility;
        stimulus->mLight = light;
    }
    return stimulus;
}

AIStimulus* AIStimulusManager::PostSound(const Vector3& position, const AIObjectRef& source, int32_t neutralLevel,
                                         int32_t hostileLevel, uint8_t flags, float remaining, float loudness,
                                         float inner, float outer, float time)
{
    AIStimulus* stimulus = Post(2, position, source, neutralLevel, hostileLevel, flags, remaining, time);
    if (stimulus != nullptr)
    {
        stimulus->mStrength = loudness;
        stimulus->mInnerRadius = inner;
        stimulus->mOuterRadius = outer;
    }
    return stimulus;
}

AIStimulus* AIStimulusManager::PostHit(const Vector3& position, const AIObjectRef& source, const AIObjectRef& victim,
                                       int32_t neutralLevel, int32_t hostileLevel, uint8_t flags, float remaining,
                                       float time)
{
    // A hit alerts only those its source is hostile to.
    AIStimulus* stimulus = Post(3, position, source, neutralLevel, hostileLevel,
                                static_cast<uint8_t>(flags & ~AIStimulus::kFlagGunfire), remaining, time);
    if (stimulus != nullptr)
    {
        stimulus->mVictim = victim;
    }
    return stimulus;
}

void AIStimulusManager::Update(float elapsed, float minimumAge, float now)
{
    for (AIStimulus* stimulus = mLiveHead; stimulus != nullptr;)
    {
        // Read before Free, which relinks the record into the free list.
        AIStimulus* next = stimulus->mNext;
        if (!stimulus->mInUse)
        {
            Free(stimulus);
        }
        else if (!(stimulus->mLifetime < 0.0f))
        {
            const float left = stimulus->mLifetime - elapsed;
            // Held at zero because a negative lifetime marks a stimulus that does not expire;
            // letting it run below would keep the record for good.
            stimulus->mLifetime = left > 0.0f ? left : 0.0f;
            // A short stimulus outlives its time until it is old enough to have been noticed. With
            // lifetime 0.1, posted at 10.0 and a minimum age of 0.5, it reaches 0 at the first
            // update but stays until the time passes 10.5.
            if (stimulus->mLifetime <= 0.0f && now - stimulus->mPostTime > minimumAge)
            {
                Free(stimulus);
            }
        }
        stimulus = next;
    }
}

void AIStimulusManager::RemoveStimuliOf(const AIObjectRef& object)
{
    for (AIStimulus* stimulus = mLiveHead; stimulus != nullptr;)
    {
        AIStimulus* next = stimulus->mNext;
        // The victim is compared for hits alone, the kind for which PostHit fills it in.
        if (stimulus->mSource == object || (stimulus->mKind == 3 && stimulus->mVictim == object))
        {
            Free(stimulus);
        }
        stimulus = next;
    }
}

void AIStimulusManager::AddAtmosphereBox(AIAtmosphereBox* box)
{
    if (box != nullptr)
    {
        mAtmosphereBoxes.Add(Counted<AIAtmosphereBox>(box));
    }
}

float AIStimulusManager::GetAtmosphereVisibility(const Vector3& a, const Vector3& b) const
{
    float sum = 0.0f;
    for (const Counted<AIAtmosphereBox>& box : mAtmosphereBoxes)
    {
        // Attenuations add up, so 0.6 and 0.7 already hide everything and the remaining boxes need
        // not be asked.
        if (sum >= 1.0f)
        {
            break;
        }
        sum += box->GetAttenuation(a, b);
    }
    return 1.0f - (sum < 1.0f ? sum : 1.0f);
}

float AIStimulusManager::GetSoundTransmission(const Vector3&, const Vector3&) const
{
    return 1.0f;
}
