/*
 * Plays a list of textures as one texture. The frames come from the loaded list or are parsed from
 * text by BuildFrameList, which also sums the durations. OnUpdate moves the clock, and
 * GetHwTexture turns the clock into a frame through SelectFrame, keeping the choice until the
 * clock changes. The total must be summed before frames are selected, which is why loading,
 * post-load and init each go through BuildFrameList.
 */
#include "render/texture/AnimatedTexture.h"

#include "base/containers/Counted.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cmath>

namespace
{
constexpr uint32_t kAnimatedTextureClassFlags = 0x1001;
constexpr uint32_t kWordAlignment = 4;
// The post-load mode in which the frames are built.
constexpr uint32_t kPostLoadBuildMode = 1;
const char kEntrySeparator = '?';
const char kDurationStart = '(';
// Brackets are among these because the duration part is cut from its '(' onwards: "(0.2)" trims to
// "0.2".
const char kTrimmed[] = " \t;()";
} // namespace

DROVMARK_DEFINE_TYPE_RECORD(AnimatedTexture::TextureInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

DROVMARK_DEFINE_CLASS(AnimatedTexture, Texture)
{
    DROVMARK_CLASS_FLAGS(kAnimatedTextureClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Speed", DROVMARK_MEMBER(mSpeed), 1.0f);
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Texture List", AnimatedTexture::TextureInfo,
                                    AnimatedTexture::TextureInfo::kFileWidth, DROVMARK_MEMBER(mFrames));
}

// AnimatedTexture::TextureInfo.

AnimatedTexture::TextureInfo::TextureInfo(const TextureInfo& other) : CoreStruct(other), mDuration(other.mDuration)
{
    // mTexture is already null here through its member initialiser, so there is no old reference
    // to give up.
    ResetCounted(mTexture, other.mTexture);
}

AnimatedTexture::TextureInfo& AnimatedTexture::TextureInfo::operator=(const TextureInfo& other)
{
    ResetCounted(mTexture, other.mTexture);
    mDuration = other.mDuration;
    return *this;
}

AnimatedTexture::TextureInfo::~TextureInfo()
{
    ResetCounted(mTexture, nullptr);
}

void AnimatedTexture::TextureInfo::ReadBinary(CoreStreamReader& reader)
{
    // The reader later writes over the pointer by address, so the old reference has to be given up
    // now or its count would be lost. The record must also stay where it is until that write.
    ResetCounted(mTexture, nullptr);
    // The reference is stored (and counted) once the whole file is read.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mTexture), &Texture::StaticClassDescriptor, nullptr, true);
    uint32_t bits = 0;
    reader.ReadAlignedWord(bits);
    mDuration = std::bit_cast<float>(bits);
    reader.AlignBlock(kWordAlignment);
}

void AnimatedTexture::TextureInfo::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    if (mTexture != nullptr && static_cast<CoreObject*>(mTexture) == oldObject)
    {
        // The cast below is unchecked, so the class is tested first. A replacement that is null or
        // not a texture leaves the frame empty but keeps its place and duration in the list.
        bool isTexture =
            newObject != nullptr && newObject->GetClassDescriptor()->IsKindOf(&Texture::StaticClassDescriptor);
        SetTexture(isTexture ? static_cast<Texture*>(newObject) : nullptr);
    }
}

void AnimatedTexture::TextureInfo::CollectReferences(Array<CoreObject*>& list)
{
    if (mTexture != nullptr)
    {
        list.Add(mTexture);
    }
}

bool AnimatedTexture::TextureInfo::operator==(const TextureInfo& other) const
{
    // Frames are equal when they name the same texture object; two objects with the same picture
    // differ.
    return mTexture == other.mTexture && mDuration == other.mDuration;
}

void AnimatedTexture::TextureInfo::SetTexture(Texture* texture)
{
    ResetCounted(mTexture, texture);
}

// AnimatedTexture.

AnimatedTexture::~AnimatedTexture() = default;

uint32_t AnimatedTexture::GetMemorySize()
{
    // Counts the room the array has reserved, not just the frames in use.
    return kBaseMemorySize + uint32_t(mFrames.GetCapacity()) * uint32_t(sizeof(TextureInfo));
}

bool AnimatedTexture::BuildFrameList(ObjectDatabase* database)
{
    // Parses only when the list is empty, so calling this again just sums the durations. A frame
    // whose texture was not found is not looked for again.
    if (mFrames.GetCount() == 0)
    {
        Array<String> entries;
        String text = GetTextureFile();
        int start = 0;
        while (start <= text.GetLength())
        {
            int end = text.Find(kEntrySeparator, start);
            if (end < 0)
            {
                end = text.GetLength();
            }
            if (end > start)
            {
                entries.Add(text.Mid(start, end - start));
            }
            start = end + 1;
        }
        String directory;
        // Declared outside the loop, as is the directory, so that an entry can inherit from the
        // one before it: "a(0.2)?b" gives both frames 0.2.
        float duration = kDefaultFrameDuration;
        mFrames.Resize(entries.GetCount());
        for (int i = 0; i < entries.GetCount(); ++i)
        {
            String namePart = entries[i];
            String durationPart;
            int open = entries[i].Find(kDurationStart);
            if (open >= 0)
            {
                namePart = entries[i].Left(open);
                durationPart = entries[i].Mid(open);
            }
            namePart.Trim(kTrimmed);
            durationPart.Trim(kTrimmed);
            String file;
            String name;
            SplitObjectPath(namePart, file, name);
            if (file.GetLength() > 0)
            {
                int slash = file.ReverseFind('/');
                // Keeps the slash, since a later bare name is appended directly: after the file
                // "maps/fx", the name "b" is looked for in "maps/b".
                directory = slash >= 0 ? file.Left(slash + 1) : file;
            }
            else
            {
                file = directory + name;
            }
            if (durationPart.GetLength() > 0)
            {
                duration = durationPart.ToFloat();
            }
            mFrames[i].mDuration = duration;
            // Without a database the frames still get their durations but no textures, so the sum
            // below answers false.
            CoreObject* found = database != nullptr ? database->FindOrLoadObject(&Texture::StaticClassDescriptor, name,
                                                                                 file, true, true)
                                                    : nullptr;
            mFrames[i].SetTexture(static_cast<Texture*>(found));
        }
    }
    // Summed afresh on each call, since durations may have been loaded rather than parsed. An
    // empty list answers true with a total of 0.
    mTotalDuration = 0.0f;
    for (const TextureInfo& frame : mFrames)
    {
        if (frame.GetTexture() == nullptr)
        {
            return false;
        }
        mTotalDuration += frame.mDuration;
    }
    return true;
}

// Walks the durations until the looped clock is used up. Speed scales both sides, so a positive
// speed does not alter the choice. With durations 1 and 3 and speed 1, clock 6 loops to 2; taking
// off 1 leaves 1, taking off 3 goes below 0, so frame 1 is chosen. The list must not be empty,
// because the result is a remainder by its count; GetHwTexture checks this first.
int32_t AnimatedTexture::SelectFrame() const
{
    int32_t count = mFrames.GetCount();
    float t = std::fmod(mClock, mTotalDuration) * mSpeed;
    // A total of 0 gives no number; the walk then starts, and stops, at the first frame.
    if (!(t > 0.0f))
    {
        t = 0.0f;
    }
    int32_t index = 0;
    while (index < count)
    {
        t -= mFrames[index].mDuration * mSpeed;
        // A frame still holds at the exact end of its duration; the next starts just after it.
        if (!(t > 0.0f))
        {
            break;
        }
        ++index;
    }
    // If rounding lets the walk run past the last frame, this wraps it to the first.
    return index % count;
}

HwTexture* AnimatedTexture::GetHwTexture()
{
    if (mFrames.GetCount() == 0)
    {
        return nullptr;
    }
    // Written as a negated equality so that a clock that is not a number chooses again each time.
    // A negative frame forces a choice even when the clock equals mChosenAt.
    if (!(mClock == mChosenAt && mCurrentFrame >= 0))
    {
        mCurrentFrame = SelectFrame();
        mChosenAt = mClock;
    }
    Texture* texture = mFrames[mCurrentFrame].GetTexture();
    return texture != nullptr ? texture->GetHwTexture() : nullptr;
}

bool AnimatedTexture::Load()
{
    return BuildFrameList(gGlobalContext.mDatabase);
}

void AnimatedTexture::OnPostLoad(MsgPostLoad& message)
{
    Texture::OnPostLoad(message);
    // The frames are built in this one mode; in other modes just the base class's work is done.
    if (message.mWord == kPostLoadBuildMode)
    {
        BuildFrameList(message.mTargetDatabase);
    }
}

void AnimatedTexture::OnInit(MsgInit& message)
{
    // Having no hardware texture of its own, the texture part loads: the frames are built there first.
    Texture::OnInit(message);
    BuildFrameList(message.mTargetDatabase);
    // The animation answers for its frames' size and format, which they are made to share, through the first one.
    if (mFrames.GetCount() != 0)
    {
        if (const Texture* first = mFrames[0].GetTexture())
        {
            // Starts from the current description so that the fields not copied from the first
            // frame keep their values.
            SurfaceInfo info = GetSurfaceInfo();
            info.mWidth = first->GetSurfaceInfo().mWidth;
            info.mHeight = first->GetSurfaceInfo().mHeight;
            info.mFormat = first->GetSurfaceInfo().mFormat;
            SetSurfaceDescription(info, GetLevelCount());
        }
    }
    // The frame choice is forgotten together with the clock, so the animation starts over at each
    // init message.
    mCurrentFrame = -1;
    mChosenAt = -1.0f;
    mClock = 0.0f;
}

void AnimatedTexture::OnUpdate(MsgUpdate& message)
{
    // Speed is applied as the time passes, so changing it later does not rescale the time already
    // counted. A speed of 0 holds the clock still.
    mClock += message.mDelta * mSpeed;
}
