/*
 * Turns a sound's stored attributes into the settings of its hardware sound, brings in its sample
 * data and creates the instances that play it. Data arrives by one of two paths: ReadBinary reads
 * it from the object file's block and queues the upload at once, or skips it and leaves the work
 * to StreamStep, which allocates a block, hands it over once filled and then queues the upload.
 * Both paths queue the same member, which the destructor takes out again. The play calls meet in
 * StartFireAndForget, which needs a sound manager to hold the voice.
 */
#include "sound/SoundResource.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/CoreStreamReader.h"
#include "sound/HwSoundDevice.h"
#include "sound/MuteGroup.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <strings.h>

namespace
{
// The position of a name is the type's stored value, so the order must match the values of
// HwSoundResource's types.
const char* const kTypeNames[] = {"Normal", "Prebuffer", "Interleaved"};

// Case is ignored, and an unknown text counts as Normal and still succeeds: "interleaved" gives 2,
// "abc" gives kNormal.
bool TypeFromText(const String& text, int32_t& value)
{
    value = HwSoundResource::kNormal;
    for (int32_t i = 0; i < 3; ++i)
    {
        if (strcasecmp(text.GetText(), kTypeNames[i]) == 0)
        {
            value = i;
        }
    }
    return true;
}

bool TypeToText(int32_t value, String& text)
{
    // Keeps an out-of-range value from indexing past the name table.
    if (value < 0 || value > int32_t(HwSoundResource::kInterleaved))
    {
        return false;
    }
    text = kTypeNames[value];
    return true;
}
} // namespace

// Attributes bound to accessors go through the setters below, so loaded values are limited like
// those set in code. The two LFE distances are bound to their members directly and are taken as
// they come.
DROVMARK_DEFINE_CLASS(SoundResource, Resource)
{
    DROVMARK_CLASS_FLAGS(SoundResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Sound");
    DROVMARK_ATTRIBUTE(PathAttribute, "Filename", DROVMARK_MEMBER(mFilename), PathString());
    DROVMARK_ENUM_ATTRIBUTE("Type", DROVMARK_ACCESSORS(GetTypeAttribute, SetTypeAttribute), "SNDT",
                            HwSoundResource::kNormal, TypeFromText, TypeToText);
    DROVMARK_ATTRIBUTE(IntAttribute, "PrebufferTime", DROVMARK_ACCESSORS(GetPrebufferTime, SetPrebufferTime), 0);
    DROVMARK_ATTRIBUTE(FloatAttribute, "MinDist", DROVMARK_ACCESSORS(GetMinDist, SetMinDist), 5.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "MaxDist", DROVMARK_ACCESSORS(GetMaxDist, SetMaxDist), 20.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "DefaultVolume", DROVMARK_ACCESSORS(GetDefaultVolume, SetDefaultVolume), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "DefaultAngle", DROVMARK_ACCESSORS(GetDefaultAngle, SetDefaultAngle), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "DefaultFrequencyFactor",
                       DROVMARK_ACCESSORS(GetDefaultFrequencyFactor, SetDefaultFrequencyFactor), 1.0f);
    DROVMARK_ATTRIBUTE(BoolAttribute, "DefaultLooping", DROVMARK_ACCESSORS(GetDefaultLooping, SetDefaultLooping),
                       false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "MaxDSPDryWetRatio",
                       DROVMARK_ACCESSORS(GetMaxDspDryWetRatio, SetMaxDspDryWetRatio), 0.8f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "RandomFrequencyDeviation",
                       DROVMARK_ACCESSORS(GetRandomFrequencyDeviation, SetRandomFrequencyDeviation), 0.0f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("MuteGroup", MuteGroup, DROVMARK_MEMBER(mMuteGroup));
    DROVMARK_ATTRIBUTE_CATEGORY("LFE");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", SoundResource, DROVMARK_MEMBER(mLfeResource));
    DROVMARK_FLOAT_ATTRIBUTE("MinDist", mLfeMinDist, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxDist", mLfeMaxDist, 2.0f);
}

// Out of line, where the mute group's class is complete.
SoundResource::SoundResource() = default;

SoundResource::~SoundResource()
{
    // The load queue is given the address of this member, so the entry has to go before the member
    // is destroyed.
    RemoveFromQueue(&mHwSound);
    mLfeResource = nullptr;
    mMuteGroup = nullptr;
}

int32_t SoundResource::GetTypeAttribute() const
{
    return int32_t(GetType());
}

void SoundResource::SetTypeAttribute(const int32_t& type)
{
    SetType(uint32_t(type));
}

void SoundResource::SetMinDist(const float& value)
{
    // Only the sign is dropped, so -5 becomes 5; nothing here orders the minimum against the
    // maximum distance.
    mHwSound.mMinDist = std::fabs(value);
}

void SoundResource::SetMaxDist(const float& value)
{
    mHwSound.mMaxDist = std::fabs(value);
}

void SoundResource::SetDefaultVolume(const float& value)
{
    mHwSound.mDefaultVolume = std::clamp(value, 0.0f, 1.0f);
}

void SoundResource::SetDefaultAngle(const float& value)
{
    // The remainder keeps the sign of the input, so the result lies between minus and plus one
    // full turn: -7 becomes about -0.72, not 5.57.
    mHwSound.mDefaultAngle = std::fmod(value, 2.0f * std::numbers::pi_v<float>);
}

void SoundResource::SetDefaultFrequencyFactor(const float& value)
{
    // The lower limit keeps the factor above zero: 0 is stored as 0.01.
    constexpr float kLowest = 0.01f;
    constexpr float kHighest = 10.0f;
    mHwSound.mDefaultFrequencyFactor = std::clamp(value, kLowest, kHighest);
}

void SoundResource::SetMaxDspDryWetRatio(const float& value)
{
    mHwSound.mMaxDspDryWetRatio = std::clamp(value, 0.0f, 1.0f);
}

void SoundResource::SetRandomFrequencyDeviation(const float& value)
{
    constexpr float kHighest = 0.5f;
    mHwSound.mRandomFrequencyDeviation = std::clamp(value, 0.0f, kHighest);
}

void SoundResource::ReadBinary(CoreStreamReader& reader)
{
    Resource::ReadBinary(reader);
    if ((reader.GetFlags() & kReaderHasBlock) == 0)
    {
        return;
    }
    // The path is built from mFilename, so this has to follow the base class's read. An object
    // without a block returns above and leaves the path as it was.
    mHwSound.mPath = ResourceLocator::GetGlobal().MakeFullPath(mFilename);
    if (IsStreamable() && (reader.GetFlags() & kReaderStreamData) != 0)
    {
        // A refused block is reported by SkipData and leaves the sound without data: it plays nothing.
        (void)mHwSound.SkipData(reader.GetBlockStream());
        mStreamed = true;
        return;
    }
    // As above, for the data held in the block. Nothing streams such a sound in, so its upload is queued here: without
    // it the sample would stay in main memory and every start of the sound would play nothing.
    if (mHwSound.ReadData(reader.GetBlockStream()))
    {
        RequestLoad();
    }
}

CoreObject* SoundResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    // The base class is told not to add the object, whatever the caller asked: the instance enters
    // the database only at the end, after it has had its init message and its resource.
    CoreObject* object = Resource::CreateInstance(database, false);
    SoundInstance* instance = object ? RttiCast<SoundInstance>(object) : nullptr;
    if (instance == nullptr)
    {
        if (object != nullptr)
        {
            // Objects come out of construction unowned: the handle's one reference destroys this one.
            Counted<CoreObject> unowned(object);
        }
        return nullptr;
    }
    MsgInit init(this, database);
    instance->SendMessage(init);
    instance->SetResource(this);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

SoundInstance* SoundResource::StartFireAndForget(int32_t mode, const Vector3* position, WorldNode* parent)
{
    // Checked before anything is created, because the manager's voice list is what will own the
    // new instance.
    if (mManager == nullptr)
    {
        ReportUnder("Sound", "Sound '%s' belongs to no sound manager: it cannot be played and forgotten",
                    GetName().GetText());
        return nullptr;
    }
    SoundInstance* instance = RttiCast<SoundInstance>(CreateInstance(nullptr, false));
    if (instance == nullptr)
    {
        return nullptr;
    }
    instance->SetMode(mode);
    // A position wins over a parent when both are given; with neither, the instance keeps the
    // transform it was created with.
    if (position != nullptr)
    {
        instance->SetTranslation(position->x, position->y, position->z);
        instance->SetChanged();
    }
    else if (parent != nullptr)
    {
        // With an identity local transform the voice sits at the parent's origin and follows it.
        instance->SetLocalTransform(Matrix4x4::Identity);
        instance->SetChanged();
        instance->SetHierarchyParent(parent);
    }
    // Play takes the voice's position from the node at once.
    instance->Play(0);
    mManager->AddVoice(instance);
    // The pointer is borrowed. The manager drops its reference once the sound has ended, so a
    // caller that keeps the instance longer needs a counted reference of its own.
    return instance;
}

SoundInstance* SoundResource::PlayNonPositional()
{
    return StartFireAndForget(SoundInstance::kNonPositional, nullptr, nullptr);
}

SoundInstance* SoundResource::PlayAt(const Vector3& position)
{
    return StartFireAndForget(SoundInstance::k3DPositional, &position, nullptr);
}

SoundInstance* SoundResource::PlayAttached(WorldNode* node)
{
    return StartFireAndForget(SoundInstance::k3DPositional, nullptr, node);
}

uint32_t SoundResource::GetMemorySize()
{
    // Counts main memory and sound memory together; GetDebugText subtracts the sound memory again
    // to show the two apart.
    return uint32_t(sizeof(*this)) + uint32_t(mHwSound.mPath.GetLength()) + uint32_t(mFilename.GetLength()) +
           mHwSound.mDataSize + GetSoundMemorySize();
}

bool SoundResource::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size)
{
    constexpr uint32_t kAlignment = 64;
    switch (phase)
    {
        case StreamBegin:
        {
            // Rounds up to a multiple of 64: a size of 100 gives 128, while 128 stays 128. The
            // chunk carries the rounded size, and that is also what SetData later receives.
            uint32_t rounded = (size + kAlignment - 1) & ~(kAlignment - 1);
            void* block = mHwSound.AllocData(rounded);
            if (!block || !chunks)
            {
                return false;
            }
            chunks->Add(ReadChunk{block, rounded});
            return true;
        }
        case StreamAbort:
            if (chunks)
            {
                for (int i = 0; i < chunks->GetCount(); ++i)
                {
                    Heap::Free((*chunks)[i].mDestination);
                }
                // The list is emptied after the blocks are freed, so a second abort finds nothing
                // to free twice.
                chunks->Clear(false);
            }
            return true;
        case StreamComplete:
        {
            mStreamedIn = true;
            if (chunks && chunks->GetCount() > 0 && mHwSound.SetData((*chunks)[0].mDestination, (*chunks)[0].mSize))
            {
                // The hardware sound now holds the block, so the chunk is dropped from the list
                // without being freed; a later abort would otherwise free data still in use.
                QueueLoad(&mHwSound);
                chunks->Clear(false);
                return true;
            }
            // Without a usable block, the abort phase frees whatever the list still holds.
            StreamStep(StreamAbort, chunks, 0);
            return false;
        }
        case StreamUnload:
            mStreamedIn = false;
            return mHwSound.Unload();
        default:
            return false;
    }
}

void SoundResource::RequestLoad()
{
    QueueLoad(&mHwSound);
}

bool SoundResource::IsInRange(const Vector4& listenerPosition, const Vector4& position) const
{
    float dx = position.x - listenerPosition.x;
    float dy = position.y - listenerPosition.y;
    float dz = position.z - listenerPosition.z;
    // Comparing squares avoids a square root. The limit itself is out of range: with a maximum of
    // 20, an offset of (12, 16, 0) gives 400 < 400, which is false.
    return dx * dx + dy * dy + dz * dz < mHwSound.mMaxDist * mHwSound.mMaxDist;
}

bool SoundResource::IsAudibleFrom(const Vector4& position) const
{
    return IsInRange(GetSoundDevice().GetListener().mPosition, position);
}

float SoundResource::GetStreamFillLevel() const
{
    return mHwSound.GetStreamFillLevel();
}

uint32_t SoundResource::GetSoundMemorySize() const
{
    return mHwSound.GetMemorySize();
}

String SoundResource::GetDebugText(int mode)
{
    constexpr float kKilobyte = 1024.0f;
    char text[256];
    if (mode == 1)
    {
        // A rate of 0, as before any data is known, shows 0.0 instead of dividing by zero; 33075
        // samples at 22050 show 1.5.
        float seconds = mHwSound.mSampleRate ? float(mHwSound.mLengthSamples) / float(mHwSound.mSampleRate) : 0.0f;
        String folder;
        const char* path = mFilename.GetText();
        const char* last = std::strrchr(path, '/');
        if (last)
        {
            const char* before = last;
            // Walks back to the slash before the last one to find the innermost folder:
            // "sfx/doors/open" gives "doors". A path with a single slash, such as "doors/open",
            // reaches its start and shows no folder.
            while (before > path && before[-1] != '/')
            {
                --before;
            }
            if (before > path)
            {
                folder = String(before).Left(int(last - before));
            }
        }
        // The size limit cuts a long folder name short instead of overrunning the buffer.
        std::snprintf(text, sizeof(text), "%.1fs(%s)", double(seconds), folder.GetText());
        return String(text);
    }
    uint32_t playCount = mHwSound.GetPlayCount();
    if (mode == 2)
    {
        std::snprintf(text, sizeof(text), "(%u)%s", mHwSound.mHandle, playCount ? "P" : "");
        return String(text);
    }
    if (mFilename.GetLength() == 0)
    {
        std::snprintf(text, sizeof(text), "[Empty].%u", mPlayCount);
        return String(text);
    }
    uint32_t soundMemory = GetSoundMemorySize();
    std::snprintf(text, sizeof(text), "[%.1f|%.1fKb].%u.", double(float(GetMemorySize() - soundMemory) / kKilobyte),
                  double(float(soundMemory) / kKilobyte), mPlayCount);
    String result(text);
    if (HasSoundData())
    {
        result += "L";
    }
    // For streamed sounds only: "S" once loaded, "s" while the data is not in, "sr" when it is in
    // and still queued, "sf" when it is in but neither queued nor loaded.
    if (mStreamed)
    {
        if (IsLoaded())
        {
            result += "S";
        }
        else if (mStreamedIn)
        {
            result += IsNotQueued(&mHwSound) ? "sf" : "sr";
        }
        else
        {
            result += "s";
        }
    }
    if (mHwSound.IsReady())
    {
        result += "U";
    }
    if (playCount)
    {
        std::snprintf(text, sizeof(text), "(%u)", mHwSound.mHandle);
        result += text;
    }
    return result;
}
