#pragma once

#include "base/containers/Array.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class MsgPostLoad;

// Timed paths: a PathResource is a list of samples (a time with a position and an orientation) in ascending order
// of time, read from the level's object files, from which the position and orientation at any time are interpolated
// linearly (positions) and spherically (orientations). Path instances (PathInstance) place a resource in the level;
// spline movers follow those instances. Lookups scan the samples from the first on every call and keep no state, so
// one resource serves any number of instances. Main thread only.
//
// Nothing sorts the samples: the object file's order is the path. A list that is not in ascending order of time, or
// that holds a value that is not finite, is refused when it is loaded (or first used), with one report: the path then
// answers as an empty one (length 0, the origin and the identity).

// One sample of a path: 32 bytes in object files (time, position, rotation in the stored order x, y, z, w); no text
// form.
class PathElement : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(PathElement)

public:
    static constexpr uint32_t kFileWidth = 32;

    PathElement() = default;
    PathElement(float time, const Vector3& position, const Quaternion& rotation)
        : mTime(time), mPosition(position), mRotation(rotation)
    {
    }

    void ReadBinary(CoreStreamReader& reader) override;

    float mTime = 0.0f;
    Vector3 mPosition;
    Quaternion mRotation = Quaternion::Identity;
};

class PathResource : public Resource
{
    DROVMARK_DECLARE_CLASS(PathResource)

public:
    static constexpr uint32_t kClassFlags = 0x1002;

    PathResource() = default;
    ~PathResource() override;

    uint32_t GetMemorySize() override;

    // The samples around time t: previous and next (equal before the first sample and at or after the last one) and
    // the fraction between them; false without (usable) samples.
    bool FindSamples(float t, int& previous, int& next, float& fraction) const;
    // The position and orientation at time t: the origin and the identity without (usable) samples.
    void Sample(float t, Vector3& position, Quaternion& rotation) const;
    // The time of the last sample: the length of the path; 0 without (usable) samples.
    float GetLastTime() const;
    // The number of samples the path answers with: 0 for a refused list.
    int GetUsableCount() const;

    // Replaces the samples; they are checked again at the next use.
    void SetSamples(const Array<PathElement>& samples);
    const Array<PathElement>& GetSamples() const { return mSamples; }

    // Checks the samples read from the object file.
    void OnPostLoad(MsgPostLoad& message);

    Array<PathElement> mSamples;

private:
    // The samples are checked once for the count they have; a list of another count (the attribute written again) is
    // checked anew.
    bool IsUsable() const;

    mutable int32_t mCheckedCount = -1;
    mutable bool mUsable = false;
};

// Why the samples cannot be a path (a time out of order, a value that is not finite), or the empty text when they
// can.
String ValidatePathSamples(const Array<PathElement>& samples);
