/*
 * Mixes scripted layers and zone volumes into one level per channel of a shared stream.
 * PlayAmbientSound only sets fade targets and rates; Update moves the fades on, adds the zones
 * found at each listener, starts or stops the stream by the summed level and then writes the
 * channel volumes. The zone list is a sorted cache of plain pointers, rebuilt when the manager's
 * change count differs from the one last seen. Initialize has to supply a stream before anything
 * is mixed.
 */
#include "effects/game/AmbientSoundZone.h"

#include "base/system/Report.h"
#include "sound/HwSoundDevice.h"
#include "sound/InterleavedSoundStream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

constexpr const char* kReportCategory = "Ambient";

// A start that is requested but not yet under way counts as playing, which keeps Update from
// calling Play again each frame in between.
bool IsPlaying(const HwSoundInstance& voice)
{
    return voice.mState == HwSoundInstance::StartRequested || GetSoundDevice().IsPlaying(voice.mVoice);
}

} // namespace

DROVMARK_DEFINE_CLASS(AmbientSoundZone, Shape2DExtrusion)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Priority", mPriority, 0);
    DROVMARK_FLOAT_ATTRIBUTE("Fade distance", mFadeDistance, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Sound");
    DROVMARK_INT_ATTRIBUTE("Stream Index", mStreamIndex, 0);
    DROVMARK_FLOAT_ATTRIBUTE("Volume", mVolume, 1.0f);
}

AmbientSoundZone::AmbientSoundZone() = default;
AmbientSoundZone::~AmbientSoundZone() = default;

DROVMARK_DEFINE_CLASS(AmbientSoundZoneManager, ObjectManager) {}

// Storing the negated count makes any non-zero count look changed, so the first Update with a
// usable stream builds the zone list: a count of 5 is stored as -5.
AmbientSoundZoneManager::AmbientSoundZoneManager()
    : ObjectManager(&AmbientSoundZone::StaticClassDescriptor), mLastSeenChangeCount(-int32_t(GetChangeCount()))
{
}

AmbientSoundZoneManager::~AmbientSoundZoneManager() = default;

void AmbientSoundZoneManager::Initialize(InterleavedSoundStream* stream)
{
    // Layers hold channel indices of the stream they were made for, so they are dropped before
    // another stream takes over.
    mEntries.Clear(false);
    if (stream != mStream.Get())
    {
        mStream = Counted<InterleavedSoundStream>(stream);
        mReportedNames = false;
    }
    if (mStream != nullptr)
    {
        mStream->Preload();
    }
}

void AmbientSoundZoneManager::RemoveAllObjects()
{
    // The cached pointers go before the base class removes the objects, and the negated count
    // forces a rebuild once there are zones again.
    mLastSeenChangeCount = -int32_t(GetChangeCount());
    mZones.Clear(false);
    mEntries.Clear(false);
    ObjectManager::RemoveAllObjects();
}

// Needs a stream; both callers check for one first. The name list does not lower the result, so
// PlayAmbientSound applies that limit itself.
int AmbientSoundZoneManager::GetUsableChannelCount()
{
    const int channels = std::min<int>(mStream->GetChannelCount(), int(InterleavedSoundStream::kChannelLimit));
    if (mStream->mChannelNames.GetCount() > mStream->GetChannelCount() && !mReportedNames)
    {
        mReportedNames = true;
        ReportUnder(kReportCategory, "%s: %d channel names for %d channels; the names beyond are ignored",
                    mStream->GetName().GetText(), mStream->mChannelNames.GetCount(), mStream->GetChannelCount());
    }
    return channels;
}

bool AmbientSoundZoneManager::HasChannel(AmbientSoundZone* zone, int channels)
{
    if (zone->mStreamIndex >= 0 && zone->mStreamIndex < channels)
    {
        return true;
    }
    if (!zone->mReported)
    {
        zone->mReported = true;
        ReportUnder(kReportCategory,
                    "%s: stream index %d is not a channel of the %d the stream has; the zone is ignored",
                    zone->GetName().GetText(), int(zone->mStreamIndex), channels);
    }
    return false;
}

// The fade-out comes before the checks, so an unknown name still silences the scripted layers. A
// channel that is already playing gets a second layer starting at 0 while its old one fades: over
// 2 s the rates are 0.5 and -0.5, and a full layer and its successor keep summing to 1.
bool AmbientSoundZoneManager::PlayAmbientSound(const String& name, float time)
{
    for (ChannelEntry& entry : mEntries)
    {
        entry.mWanted = false;
        // A faster fade-out already running stays.
        entry.mRate = time > 0.0f ? std::min(entry.mRate, -1.0f / time) : -1.0f;
    }
    if (mStream == nullptr)
    {
        return false;
    }
    const int channels = std::min(GetUsableChannelCount(), mStream->mChannelNames.GetCount());
    for (int i = 0; i < channels; ++i)
    {
        if (mStream->mChannelNames[i] == name)
        {
            ChannelEntry entry;
            entry.mChannel = i;
            entry.mWanted = true;
            entry.mVolume = 0.0f;
            entry.mRate = time > 0.0f ? 1.0f / time : 1.0f;
            mEntries.Add(entry);
            return true;
        }
    }
    return false;
}

// Sorts by ascending priority, and the search runs from the back. The stable sort keeps the
// iteration order among equals, so the later of two zones with the same priority wins.
void AmbientSoundZoneManager::RebuildZoneList()
{
    mLastSeenChangeCount = int32_t(GetChangeCount());
    mZones.Clear(false);
    for (ObjectManagerIterator it = Begin(&AmbientSoundZone::StaticClassDescriptor); it.IsValid(); it.Next())
    {
        if (auto* zone = RttiCast<AmbientSoundZone>(it.GetObject()))
        {
            mZones.Add(zone);
        }
    }
    std::stable_sort(mZones.begin(), mZones.end(),
                     [](const AmbientSoundZone* a, const AmbientSoundZone* b) { return a->mPriority < b->mPriority; });
}

// Picks the topmost zone holding the position and lets one lower zone fill what its border leaves
// over. With a fade distance of 4 and a depth of 1 the weight is 0.25: a volume of 0.8 adds 0.2,
// and a zone below with volume 1 adds 0.75.
void AmbientSoundZoneManager::AddZoneContribution(const Vector3& position, Array<float>& levels)
{
    const int channels = levels.GetCount();
    int chosen = -1;
    float weight = 0.0f;
    for (int i = mZones.GetCount() - 1; i >= 0 && chosen < 0; --i)
    {
        AmbientSoundZone* zone = mZones[i];
        if (!HasChannel(zone, channels))
        {
            continue;
        }
        if (zone->mFadeDistance > 0.0f)
        {
            const float depth = zone->GetInsideDistance(position);
            // A depth of exactly 0 still selects the zone, with weight 0, which hands the whole
            // share to the zone below.
            if (depth >= 0.0f)
            {
                chosen = i;
                weight = depth >= zone->mFadeDistance ? 1.0f : depth / zone->mFadeDistance;
            }
        }
        else if (zone->Contains(position))
        {
            chosen = i;
            weight = 1.0f;
        }
    }
    if (chosen < 0)
    {
        return;
    }
    levels[mZones[chosen]->mStreamIndex] += weight * mZones[chosen]->mVolume;
    if (weight >= 1.0f)
    {
        return;
    }
    // The lower zone counts in full wherever it contains the position, its own fade distance being
    // ignored here. If there is none, the remainder stays silent.
    for (int i = chosen - 1; i >= 0; --i)
    {
        AmbientSoundZone* zone = mZones[i];
        if (HasChannel(zone, channels) && zone->Contains(position))
        {
            levels[zone->mStreamIndex] += (1.0f - weight) * zone->mVolume;
            return;
        }
    }
}

void AmbientSoundZoneManager::Update(const Array<Vector3>& listeners, float dt)
{
    if (mStream == nullptr)
    {
        return;
    }
    const int channels = GetUsableChannelCount();
    if (channels == 0)
    {
        return;
    }
    if (int32_t(GetChangeCount()) != mLastSeenChangeCount)
    {
        RebuildZoneList();
    }
    Array<float> levels;
    levels.Resize(channels);
    std::fill(levels.begin(), levels.end(), 0.0f);
    // Runs backwards so that RemoveAt does not make the loop skip an entry.
    for (int i = mEntries.GetCount() - 1; i >= 0; --i)
    {
        ChannelEntry& entry = mEntries[i];
        // The clamp lands a finished fade on exactly 0, which the equality test below relies on. A
        // new layer also starts at 0, but mWanted keeps it from being removed.
        entry.mVolume = std::clamp(entry.mVolume + dt * entry.mRate, 0.0f, 1.0f);
        if (!entry.mWanted && entry.mVolume == 0.0f)
        {
            mEntries.RemoveAt(i);
            continue;
        }
        levels[entry.mChannel] += entry.mVolume;
    }
    if (mEntries.IsEmpty())
    {
        mEntries.Clear(false);
    }
    // Listeners add up: two in the same zone of volume 0.6 give 1.2, which the clamp at the end
    // cuts to 1.
    for (const Vector3& position : listeners)
    {
        AddZoneContribution(position, levels);
    }
    float total = 0.0f;
    for (float level : levels)
    {
        total += level;
    }
    // The decision uses the sum before clamping. Stopping below a tiny threshold instead of at
    // exact 0 lets a minute rounding remainder count as silence.
    const bool playing = IsPlaying(mStream->mVoice);
    if (!playing && total > 0.0f)
    {
        (void)mStream->Play(0);
    }
    else if (playing && std::fabs(total) < std::ldexp(1.0f, -79))
    {
        (void)mStream->mVoice.Stop();
    }
    // Every usable channel is written each time, zeros included, so a channel that no layer or
    // zone feeds any more goes quiet.
    for (int i = 0; i < channels; ++i)
    {
        levels[i] = std::clamp(levels[i], 0.0f, 1.0f);
        (void)mStream->SetChannelVolume(uint32_t(i), levels[i]);
    }
    mLevels = std::move(levels);
}
