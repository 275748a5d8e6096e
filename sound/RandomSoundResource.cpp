#include "sound/RandomSoundResource.h"

#include "base/math/Random.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ListAttributes.h"
#include "core/object/ReferenceAttributes.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(RandomSoundResource, SoundResource)
{
    DROVMARK_CLASS_FLAGS(RandomSoundResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("RandomSound");
    DROVMARK_INT_ATTRIBUTE("AlternatingSamples", mAlternatingSamples, RandomSoundResource::kDefaultAlternatingSamples);
    DROVMARK_ATTRIBUTE(FloatAttribute, "DummyPercentage", DROVMARK_ACCESSORS(GetDummyPercentage, SetDummyPercentage),
                       0.0f);
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Resources", DROVMARK_MEMBER(mResourceNames));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("SoundResources", SoundResource, DROVMARK_MEMBER(mSoundResources));
    DROVMARK_BOOL_ATTRIBUTE("AvoidSampleRepeat", mAvoidSampleRepeat, true);
}

RandomSoundResource::~RandomSoundResource()
{
    for (SoundResource* sample : mSoundResources)
    {
        if (sample)
        {
            sample->Release();
        }
    }
}

void RandomSoundResource::SetDummyPercentage(const float& value)
{
    mDummyPercentage = std::clamp(value, 0.0f, 1.0f);
}

void RandomSoundResource::ReadBinary(CoreStreamReader& reader)
{
    Resource::ReadBinary(reader);
    BuildSampleTable();
}

void RandomSoundResource::BuildSampleTable()
{
    int old = mSamples.GetCount();
    mSamples.SetCount(mSoundResources.GetCount());
    for (int i = old; i < mSamples.GetCount(); ++i)
    {
        mSamples[i] = SampleState();
    }
    mTableReady = true;
}

void RandomSoundResource::RequestLoad()
{
    for (SoundResource* sample : mSoundResources)
    {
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

HwSoundResource* RandomSoundResource::GetHwSound()
{
    if (mDummyPercentage > 0.0f && RandomFloat() <= mDummyPercentage)
    {
        return &mHwSound;
    }
    Array<int32_t> candidates;
    int count = std::min(mSoundResources.GetCount(), mSamples.GetCount());
    for (int i = 0; i < count; ++i)
    {
        SoundResource* sample = mSoundResources[i];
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
    int32_t choice = candidates[int(Random() % uint32_t(candidates.GetCount()))];
    mLastPick = choice;
    ++mSamples[choice].mPickCount;
    ++mPicksSinceRotation;
    return mSoundResources[choice]->GetHwSound();
}
