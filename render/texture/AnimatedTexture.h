#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "render/texture/Texture.h"

#include <cstdint>

class MsgInit;
class MsgPostLoad;
class MsgUpdate;
class ObjectDatabase;

// A texture whose picture changes with time: a list of frames, each another texture resource held by counted
// reference and a duration, and a clock that only the update message advances (time step x "Speed"). Asked for its
// hardware texture it answers that of the frame current at its clock; it has no pixels of its own and never streams.
//
// The frames come from "Texture List" or, when that is empty, from the "TextureFile" text: entries split at '?',
// each "name" or "file/name" with an optional "(duration)"; a name without a file is looked for in the folder of the
// entry before it, and a missing duration repeats the one before it (0.1 for the first). A frame whose texture cannot
// be found keeps no texture; while it is current, no hardware texture is answered. The clock loops by the remainder of
// the total duration; a total of 0 (or one that is not a number) selects the first frame. Main thread only.
class AnimatedTexture : public Texture
{
    DROVMARK_DECLARE_CLASS(AnimatedTexture)

public:
    class TextureInfo : public CoreStruct
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(TextureInfo)

    public:
        // An object reference, then the duration.
        static constexpr uint32_t kFileWidth = 8;

        TextureInfo() = default;
        TextureInfo(const TextureInfo& other);
        TextureInfo& operator=(const TextureInfo& other);
        ~TextureInfo() override;

        void ReadBinary(CoreStreamReader& reader) override;
        void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
        void CollectReferences(Array<CoreObject*>& list) override;
        bool operator==(const TextureInfo& other) const;

        Texture* GetTexture() const { return mTexture; }
        void SetTexture(Texture* texture);

        float mDuration = 0.0f;

    private:
        // A bare pointer that holds a counted reference: the object reader stores it by address, so it is pointed
        // elsewhere through ResetCounted.
        Texture* mTexture = nullptr;
    };

    static constexpr float kDefaultFrameDuration = 0.1f;
    static constexpr uint32_t kBaseMemorySize = 128;

    AnimatedTexture() = default;
    ~AnimatedTexture() override;

    uint32_t GetMemorySize() override;
    bool IsStreamable() override { return false; }
    // Builds the frames (in the current database).
    bool Load() override;
    // The hardware texture of the frame current at the clock; null without one.
    HwTexture* GetHwTexture() override;

    // Builds the frames from the text when there are none, then sums the durations; false at the first frame without
    // a texture (the total keeps the sum before it).
    bool BuildFrameList(ObjectDatabase* database);

    void OnPostLoad(MsgPostLoad& message);
    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);

    const Array<TextureInfo>& GetFrames() const { return mFrames; }
    int32_t GetCurrentFrame() const { return mCurrentFrame; }
    float GetTotalDuration() const { return mTotalDuration; }
    float GetClock() const { return mClock; }
    void SetClock(float clock) { mClock = clock; }
    // Back to the start of the animation: clock 0 and no frame chosen yet.
    void Restart()
    {
        mCurrentFrame = -1;
        mChosenAt = -1.0f;
        mClock = 0.0f;
    }
    float mSpeed = 1.0f;

private:
    // The frame the clock selects.
    int32_t SelectFrame() const;

    Array<TextureInfo> mFrames;
    float mTotalDuration = 0.0f;
    int32_t mCurrentFrame = -1;
    float mChosenAt = -1.0f;
    float mClock = 0.0f;
};
