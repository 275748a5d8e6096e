/*
 * Chooses which sample of a set a start plays and which samples the streaming keeps resident.
 * ReadBinary builds a table of per-sample state that GetHwSound and SubmitStreamingRequest share.
 * GetHwSound draws from the resident, ready samples and counts its choices; the next
 * SubmitStreamingRequest uses those counts to bring one sample in and drop the most chosen.
 * Samples may be random sounds themselves, so walks such as RequestLoad open with a
 * RandomSoundVisit, which cuts a cycle.
 */
#include "sound/RandomSoundResource.h"

#include "base/math/Random.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"
#include "core/object/ReferenceAttributes.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "sound/HwSoundDevice.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* kCategory = "Sound";
} // namespace

// Marks a random sound as being walked for the visit's lifetime; Entered() is false (with a report) when it already
// was.
class RandomSoundVisit
{
public:
    // mEntered is read from the flag before the body sets it, so it records whether this visit
    // owns the flag.
    explicit RandomSoundVisit(RandomSoundResource& resource) : mResource(resource), mEntered(!resource.mVisiting)
    {
        if (!mEntered)
        {
            ReportUnder(kCategory, "Random sound %s leads back to itself through its samples",
                        resource.GetName().GetText());
            return;
        }
        mResource.mVisiting = true;
    }
    ~RandomSoundVisit()
    {
        // Only the visit that set the flag clears it. If a refused inner visit did so, the outer
        // walk would go on unmarked and could be entered again.
        if (mEntered)
        {
            mResource.mVisiting = false;
        }
    }
    RandomSoundVisit(const RandomSoundVisit&) = delete;
    RandomSoundVisit& operator=(const RandomSoundVisit&) = delete;

    bool Entered() const { return mEntered; }

private:
    RandomSoundResource& mResource;
    bool mEntered;
};

DROVMARK_DEFINE_CLASS(RandomSoundResource, SoundResource)
{
    DROVMARK_CLASS_FLAGS(RandomSoundResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("RandomSound");
    DROVMARK_INT_ATTRIBUTE("AlternatingSamples", mAlternatingSamples, RandomSoundResource::kDefaultAlternatingSamples);
    // Set through the accessor, so a value from data is clamped too: 1.5 is stored as 1.0.
    DROVMARK_ATTRIBUTE(FloatAttribute, "DummyPercentage", DROVMARK_ACCESSORS(GetDummyPercentage, SetDummyPercentage),
                       0.0f);
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Resources", DROVMARK_MEMBER(mResourceNames));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("SoundResources", SoundResource, DROVMARK_MEMBER(mSoundResources));
    DROVMARK_BOOL_ATTRIBUTE("AvoidSampleRepeat", mAvoidSampleRepeat, true);
}

RandomSoundResource::~RandomSoundResource()
{
    ReleaseCounted(mSoundResources);
}

void RandomSoundResource::SetDummyPercentage(const float& value)
{
    mDummyPercentage = std::clamp(value, 0.0f, 1.0f);
}

void RandomSoundResource::ReadBinary(CoreStreamReader& reader)
{
    // Calls Resource's reader and passes over SoundResource's, as there is no sound data of its
    // own to read. The table comes second because its size is taken from mSoundResources.
    Resource::ReadBinary(reader);
    BuildSampleTable();
}

void RandomSoundResource::BuildSampleTable()
{
    int old = mSamples.GetCount();
    mSamples.SetCount(mSoundResources.GetCount());
    // Entries already there keep their state; growing from 3 to 5 samples resets just entries 3
    // and 4.
    for (int i = old; i < mSamples.GetCount(); ++i)
    {
        mSamples[i] = SampleState();
    }
    mTableReady = true;
}

void RandomSoundResource::RequestLoad()
{
    RandomSoundVisit visit(*this);
    if (!visit.Entered())
    {
        return;
    }
    for (SoundResource* sample : mSoundResources)
    {
        // A nested random sound has sound data once its own table is built; before that it is not
        // asked.
        if (sample && sample->HasSoundData())
        {
            sample->RequestLoad();
        }
    }
}

uint32_t RandomSoundResource::GetSoundMemorySize() const
{
    uint32_t total = 0;
    for (SoundResource* sample : mSoundResources)
    {
        if (sample)
        {
            total += sample->GetSoundMemorySize();
        }
    }
    return total;
}

bool RandomSoundResource::IsReady(StreamingManager* manager)
{
    RandomSoundVisit visit(*this);
    if (!manager || !visit.Entered())
    {
        return false;
    }
    // One resident sample is enough, since a start plays just one. An empty list answers false.
    for (SoundResource* sample : mSoundResources)
    {
        if (sample && manager->IsResident(sample))
        {
            return true;
        }
    }
    return false;
}

// Not a plain getter: a choice moves mLastPick and the counters that drive the rotation. The
// silent cases return the address of its own empty sound rather than null.
HwSoundResource* RandomSoundResource::GetHwSound()
{
    RandomSoundVisit visit(*this);
    if (!visit.Entered())
    {
        return &mHwSound;
    }
    // Tested before any sample is looked at, so a silent start leaves mLastPick and the counters
    // as they were. At 0 no number is drawn for it.
    if (mDummyPercentage > 0.0f && SoundRandomFloat() <= mDummyPercentage)
    {
        return &mHwSound;
    }
    Array<int32_t> candidates;
    int count = std::min(mSoundResources.GetCount(), mSamples.GetCount());
    for (int i = 0; i < count; ++i)
    {
        SoundResource* sample = mSoundResources[i];
        // mResident is what the policy wants, IsReady what the device has. An evicted sample may
        // still be ready and a resident one may still be loading, so both are tested.
        if (sample && mSamples[i].mResident && sample->GetHwSound()->IsReady())
        {
            candidates.Add(i);
        }
    }
    if (candidates.GetCount() == 0)
    {
        mLastPick = -1;
        return &mHwSound;
    }
    // The previous choice is dropped just when another remains, so the modulo below never divides
    // by zero. With candidates 0, 2 and 3 and mLastPick 2, the draw is between 0 and 3.
    if (mAvoidSampleRepeat && candidates.GetCount() >= 2)
    {
        for (int i = 0; i < candidates.GetCount(); ++i)
        {
            if (candidates[i] == mLastPick)
            {
                candidates.RemoveAt(i);
                break;
            }
        }
    }
    int32_t choice = candidates[int(SoundRandom() % uint32_t(candidates.GetCount()))];
    mLastPick = choice;
    // Both counters feed SubmitStreamingRequest: this one names the sample to evict, the total
    // tells when a rotation is due.
    ++mSamples[choice].mPickCount;
    ++mPicksSinceRotation;
    return mSoundResources[choice]->GetHwSound();
}

namespace
{
// The index of the k-th sample (in order) that is non-null and not resident.
int FindNonResident(const Array<SoundResource*>& samples, const Array<RandomSoundResource::SampleState>& states,
                    uint32_t k)
{
    // k counts the matches still to skip: with samples 1, 3 and 4 not resident, k = 2 passes 1 and
    // 3 and returns 4. The answer is -1 when k is not below the number of matches.
    for (int i = 0; i < states.GetCount(); ++i)
    {
        if (samples[i] && !states[i].mResident)
        {
            if (k == 0)
            {
                return i;
            }
            --k;
        }
    }
    return -1;
}

void SubmitSample(SoundResource* sample, StreamingRequest& request)
{
    // A nested random sound is not submitted itself. It applies its own policy to its samples,
    // starting from the priority and importance the request holds now.
    if (RandomSoundResource* nested = RttiCast<RandomSoundResource>(sample))
    {
        nested->SubmitStreamingRequest(request);
        return;
    }
    request.Submit(sample);
}
} // namespace

void RandomSoundResource::SubmitStreamingRequest(StreamingRequest& request)
{
    RandomSoundVisit visit(*this);
    if (!visit.Entered())
    {
        return;
    }
    int count = std::min(mSoundResources.GetCount(), mSamples.GetCount());
    uint32_t resident = 0;
    uint32_t other = 0;
    for (int i = 0; i < count; ++i)
    {
        if (mSoundResources[i])
        {
            ++(mSamples[i].mResident ? resident : other);
        }
    }
    uint32_t all = resident + other;
    uint32_t target = mAlternatingSamples <= 0 ? all : std::min(all, uint32_t(mAlternatingSamples));
    // With no limit, or one that covers all the samples, there is nothing to rotate, and they go
    // out with the caller's request as it is.
    if (target == all)
    {
        for (int i = 0; i < count; ++i)
        {
            if (mSoundResources[i])
            {
                SubmitSample(mSoundResources[i], request);
            }
        }
        return;
    }
    // Tops the set up, for instance after the limit was raised. The target is below the total
    // here, so other stays above zero while the loop runs.
    while (resident < target)
    {
        int index = FindNonResident(mSoundResources, mSamples, SoundRandom() % other);
        mSamples[index].mResident = true;
        ++resident;
        --other;
    }
    float now = mManager ? mManager->mTime : 0.0f;
    // The chosen sample is not marked resident yet: the present set goes on playing until the new
    // sound is ready. A set mNextSample keeps a second one from being chosen meanwhile.
    if (mNextSample < 0 && mPicksSinceRotation >= uint32_t(mAlternatingSamples) &&
        now - mLastRotationTime > kRotationInterval && other > 0)
    {
        mNextSample = FindNonResident(mSoundResources, mSamples, SoundRandom() % other);
    }
    // The sample joins once ready, which puts resident one above the target and makes the loop
    // below drop one. Its count restarts at 0, so choices from an earlier stay do not count
    // against it.
    if (mNextSample >= 0 && mNextSample < count && mSoundResources[mNextSample] &&
        mSoundResources[mNextSample]->GetHwSound()->IsReady())
    {
        mSamples[mNextSample].mResident = true;
        mSamples[mNextSample].mPickCount = 0;
        ++resident;
        mLastRotationTime = now;
        mNextSample = -1;
        mPicksSinceRotation = 0;
    }
    // Drops the most chosen first, and the lowest index on a tie. A new table has all samples
    // resident: with 5 samples, a limit of 2 and no choices yet, 0, 1 and 2 go while 3 and 4 stay.
    while (resident > target)
    {
        int most = -1;
        for (int i = 0; i < count; ++i)
        {
            if (mSoundResources[i] && mSamples[i].mResident &&
                (most < 0 || mSamples[i].mPickCount > mSamples[most].mPickCount))
            {
                most = i;
            }
        }
        mSamples[most].mResident = false;
        --resident;
    }
    uint16_t priority = request.mPriority;
    uint32_t importance = request.mImportance;
    for (int i = 0; i < count; ++i)
    {
        if (!mSoundResources[i])
        {
            continue;
        }
        if (mSamples[i].mResident)
        {
            // Written again for each sample, since the one before may have left other values in
            // the request.
            request.mPriority = priority;
            request.mImportance = importance;
        }
        else if (i == mNextSample)
        {
            // Rises from the base importance towards the caller's as choices accumulate since the last rotation.
            uint32_t raised = (importance - kBaseImportance) * (mPicksSinceRotation - 1) / 5 + kBaseImportance;
            // For an importance of 21384, 5000 above the base, 2 choices give 5000 * 1 / 5 + 16384
            // = 17384. At 6 choices the value reaches 21384, and later ones are held there.
            int32_t signedRaised = int32_t(raised);
            if (signedRaised < int32_t(kBaseImportance))
            {
                signedRaised = int32_t(kBaseImportance);
            }
            else if (signedRaised > int32_t(importance))
            {
                signedRaised = int32_t(importance);
            }
            request.mPriority = priority;
            request.mImportance = uint32_t(signedRaised);
        }
        else
        {
            request.mPriority = kUnneededPriority;
            request.mImportance = kBaseImportance;
        }
        SubmitSample(mSoundResources[i], request);
    }
    // The caller, which may be an enclosing random sound, goes on using the same request.
    request.mPriority = priority;
    request.mImportance = importance;
}

uint32_t RandomSoundResource::GetMemorySize()
{
    // A resource met again through a cycle adds 0, which ends the sum; a sample listed twice is
    // counted twice.
    RandomSoundVisit visit(*this);
    if (!visit.Entered())
    {
        return 0;
    }
    uint32_t total = uint32_t(sizeof(*this)) + uint32_t(mHwSound.mPath.GetLength()) + mHwSound.mDataSize +
                     uint32_t(mFilename.GetLength());
    for (const String& name : mResourceNames)
    {
        total += uint32_t(name.GetLength());
    }
    for (SoundResource* sample : mSoundResources)
    {
        if (sample)
        {
            total += sample->GetMemorySize();
        }
    }
    return total;
}

String RandomSoundResource::GetDebugText(int mode)
{
    constexpr float kKilobyte = 1024.0f;
    char text[128];
    if (mode == 1)
    {
        if (mResourceNames.GetCount() == 0)
        {
            return String("(n/a)");
        }
        // The folder: the text between the last two '/' of the first name.
        const char* path = mResourceNames[0].GetText();
        const char* last = std::strrchr(path, '/');
        const char* before = last;
        // Stops after the previous '/' or at the start of the text: "sounds/steps/a.wav" and
        // "steps/a.wav" both give "(steps)", and a name without '/' gives "()".
        while (before && before > path && before[-1] != '/')
        {
            --before;
        }
        String folder = last ? String(before).Left(int(last - before)) : String();
        return String("(") + folder + String(")");
    }
    int count = std::min(mSoundResources.GetCount(), mSamples.GetCount());
    if (mode == 2)
    {
        String result("|");
        for (int i = 0; i < count; ++i)
        {
            SoundResource* sample = mSoundResources[i];
            if (!sample)
            {
                result += "NULL|";
                continue;
            }
            HwSoundResource* sound = sample->GetHwSound();
            std::snprintf(text, sizeof(text), "%d", int32_t(sound->mHandle));
            result += text;
            // Ready samples show A when resident and a when not. Others show r when next to come
            // in and b otherwise, so two samples may read "|12AP|7b|", where P marks a play count
            // above zero.
            if (sound->IsReady())
            {
                result += mSamples[i].mResident ? "A" : "a";
            }
            else
            {
                result += i == mNextSample ? "r" : "b";
            }
            if (sound->GetPlayCount() != 0)
            {
                result += "P";
            }
            result += "|";
        }
        return result;
    }
    if (mResourceNames.GetCount() == 0)
    {
        std::snprintf(text, sizeof(text), "[Empty].%d", int32_t(mPlayCount));
        return String(text);
    }
    uint32_t soundMemory = GetSoundMemorySize();
    // The first figure leaves the sound memory out: 3072 bytes in all with 2048 of sound print as
    // "[1.0|2.0Kb]".
    std::snprintf(text, sizeof(text), "[%.1f|%.1fKb].%d.", double(float(GetMemorySize() - soundMemory) / kKilobyte),
                  double(float(soundMemory) / kKilobyte), int32_t(mPlayCount));
    String result(text);
    if (HasSoundData())
    {
        result += "L";
    }
    bool anyLoaded = false;
    bool anyReady = false;
    for (int i = 0; i < count; ++i)
    {
        if (mSoundResources[i])
        {
            anyLoaded = anyLoaded || mSoundResources[i]->IsLoaded();
            anyReady = anyReady || mSoundResources[i]->GetHwSound()->IsReady();
        }
    }
    result += anyLoaded ? "S" : "s";
    if (anyReady)
    {
        result += "U";
    }
    for (int i = 0; i < count; ++i)
    {
        if (mSoundResources[i] && mSoundResources[i]->GetHwSound()->GetPlayCount() != 0)
        {
            std::snprintf(text, sizeof(text), "(%d)", int32_t(mSoundResources[i]->GetHwSound()->mHandle));
            result += text;
        }
    }
    return result;
}
