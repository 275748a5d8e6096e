#pragma once

#include "anim/statemachine/AnimationInstance.h"
#include "anim/statemachine/AnimationResource.h"
#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"

#include <bit>
#include <cstdint>

class CoreObject;

// Animations of plain objects: a float attribute of any object, several such animations at once, or a world node's
// placement along a path of keyed transforms. Each holds timed keys; an ObjectAnimationInstance plays one and, when
// its owner asks, applies the value at its current time to a target. Keys are kept in the order the file gives them
// and searched as if sorted by time; a table that is not sorted gives odd values but never reads outside the keys.
// Main thread only.

class ObjectAnimationResource : public AnimationResource
{
    DROVMARK_DECLARE_CLASS(ObjectAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1000;

    // A key's time. Bit 0 of the time's bit pattern is the step flag: the key's value holds from the previous key's
    // time on, without interpolation.
    class TimedKey : public CoreStruct
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(TimedKey)

    public:
        static constexpr uint32_t kFileWidth = 4;
        static constexpr uint32_t kStepFlag = 0x1;

        void ReadBinary(CoreStreamReader& reader) override;
        bool IsStep() const { return (std::bit_cast<uint32_t>(mTime) & kStepFlag) != 0; }

        float mTime = 0.0f;
    };

    ObjectAnimationResource() = default;
    ~ObjectAnimationResource() override;

    uint32_t GetMemorySize() override;
    float GetLength() const override { return mDuration; }
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;
    // Puts the value at the time into the target.
    virtual void Apply(CoreObject* target, float time) = 0;

    float GetDuration() const { return mDuration; }
    void SetDuration(float duration) { mDuration = duration; }

protected:
    float mDuration = 1.0f;
};

// The keys that hold at time t: lower = upper for a single key's value (before the first key, at or after the last,
// or a step key), else the two keys around t and the fraction of the way from the lower to the upper. False, writing
// nothing, for no keys.
template <typename Key>
bool FindTimedKeys(const Array<Key>& keys, int& lower, int& upper, float& fraction, float t)
{
    const int count = keys.GetCount();
    if (count == 0)
    {
        return false;
    }
    fraction = 0.0f;
    int i = 0;
    if (!(t < keys[0].mTime))
    {
        i = 1;
        while (i < count && !(keys[i].mTime > t))
        {
            ++i;
        }
    }
    if (i == 0)
    {
        lower = upper = 0;
    }
    else if (i == count)
    {
        lower = upper = count - 1;
    }
    else if (keys[i].IsStep())
    {
        lower = upper = i;
    }
    else
    {
        // Every key before i is at or before t and key i is after it, so the span is never empty.
        lower = i - 1;
        upper = i;
        fraction = (t - keys[lower].mTime) / (keys[upper].mTime - keys[lower].mTime);
    }
    return true;
}

// A keyed float that is applied to nothing itself; the attribute kind below writes it into an object.
class FloatAnimationResource : public ObjectAnimationResource
{
    DROVMARK_DECLARE_CLASS(FloatAnimationResource)

public:
    class TimedFloatKey : public TimedKey
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(TimedFloatKey)

    public:
        static constexpr uint32_t kFileWidth = 8;

        void ReadBinary(CoreStreamReader& reader) override;

        float mValue = 0.0f;
    };

    uint32_t GetMemorySize() override;
    void Apply(CoreObject* target, float time) override;
    // The keyed value at the time; 0 without keys.
    float Evaluate(float time) const;

    Array<TimedFloatKey>& GetKeys() { return mKeys; }

protected:
    Array<TimedFloatKey> mKeys;
};

// Writes the keyed float into the target's float attribute of that name; a target without one is left alone.
class FloatAttributeAnimationResource : public FloatAnimationResource
{
    DROVMARK_DECLARE_CLASS(FloatAttributeAnimationResource)

public:
    uint32_t GetMemorySize() override;
    void Apply(CoreObject* target, float time) override;

    const String& GetAttributeName() const { return mAttributeName; }
    void SetAttributeName(const String& name) { mAttributeName = name; }

private:
    String mAttributeName;
};

// Applies each of its animations in list order with the same time. Null entries are skipped; lists that contain
// themselves, directly or through others, are applied once (a list met again inside its own application is skipped),
// lists nested deeper than kMaxNesting are cut, and either is reported once per outermost Apply.
class MultiAnimationResource : public ObjectAnimationResource
{
    DROVMARK_DECLARE_CLASS(MultiAnimationResource)

public:
    static constexpr int kMaxNesting = 16;

    // Releases each animation.
    ~MultiAnimationResource() override;
    uint32_t GetMemorySize() override;
    void Apply(CoreObject* target, float time) override;

    Array<ObjectAnimationResource*>& GetAnimations() { return mAnimations; }

private:
    Array<ObjectAnimationResource*> mAnimations;
    // Set while this list applies its entries.
    bool mApplying = false;
};

// Places a world node along keyed transforms. Its length is the last key's time: nothing else sets it.
class PathAnimationResource : public ObjectAnimationResource
{
    DROVMARK_DECLARE_CLASS(PathAnimationResource)

public:
    class TimedPathKey : public TimedKey
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(TimedPathKey)

    public:
        static constexpr uint32_t kFileWidth = 44;

        void ReadBinary(CoreStreamReader& reader) override;
        // The rotation's matrix with its rows scaled by the scale's components, and the position as translation.
        void ToMatrix(Matrix4x4& matrix) const;

        Quaternion mRotation = Quaternion::Identity;
        Vector3 mPosition;
        Vector3 mScale = Vector3::One;
    };

    uint32_t GetMemorySize() override;
    float GetLength() const override;
    // Nothing without keys or for a target that is not a world node.
    void Apply(CoreObject* target, float time) override;

    Array<TimedPathKey>& GetKeys() { return mKeys; }

private:
    Array<TimedPathKey> mKeys;
};

// Plays a keyed object animation; its owner advances it, then applies it to the target.
class ObjectAnimationInstance : public AnimationInstance
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(ObjectAnimationInstance)

public:
    explicit ObjectAnimationInstance(ObjectAnimationResource* resource);

    // The resource's value at the current time into the target; nothing for a null target.
    void Apply(CoreObject* target) const;
};
