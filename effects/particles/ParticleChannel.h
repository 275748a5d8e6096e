#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "base/math/Vector.h"

#include <cstdint>

// One property of every particle of a particle system state, as a growable array: particle i is element i of every
// channel of the state (ParticleSystemState). A channel's index is its slot in the state and its bit in the state's
// channel mask; only the indices below have an element kind, and a request for any other index makes no channel.
// Appends grow the buffer to n + n/8 + 2 elements when it is full; the buffer is freed when the count drops to zero.
// Main thread only.
class ParticleChannel
{
public:
    static constexpr int kSlots = 15;
    static constexpr int kLife = 0;
    static constexpr int kPosition = 2;
    static constexpr int kVelocity = 3;
    static constexpr int kAngle = 4;
    static constexpr int kSize = 6;
    static constexpr int kColor = 7;

    // The channel of that index (null for an index without an element kind).
    static ParticleChannel* Create(int index);
    static bool HasElementKind(int index);
    static constexpr uint32_t Bit(int index) { return 1u << index; }

    virtual ~ParticleChannel() = default;
    // Grows the capacity to exactly n elements when it is below n.
    virtual void Reserve(int n) = 0;
    // Appends one element (its value unset) and answers its index.
    virtual int Add() = 0;
    virtual void Copy(int source, int target) = 0;
    // Moves the elements behind [first, first + n) down over the run; an emptied channel frees its buffer.
    virtual void Remove(int first, int n) = 0;
    virtual int Count() const = 0;
    // Capacity x element size + 12.
    virtual int MemoryUsage() const = 0;
    // The buffer and the element size in bytes; null and -1 while the channel is empty.
    virtual void GetData(void*& data, int& stride) = 0;
};

// A particle's life: its lifespan in seconds, its normalised age (0 at birth, 1 at the end of its life) and the
// random value drawn at its birth (a magnitude from 0.1 to 1, either sign), which modifiers use to vary per particle.
struct ParticleLife
{
    float mLifespan;
    float mAge;
    float mRandom;
};

static_assert(sizeof(ParticleLife) == 12 && sizeof(Vector3) == 12 && sizeof(Colour) == 4,
              "channel elements are whole 32-bit words");

template <typename T>
class ParticleChannelOf final : public ParticleChannel
{
public:
    void Reserve(int n) override { mElements.Reserve(n); }
    int Add() override
    {
        const int index = mElements.GetCount();
        mElements.SetCount(index + 1);
        return index;
    }
    void Copy(int source, int target) override { mElements[target] = mElements[source]; }
    void Remove(int first, int n) override
    {
        mElements.RemoveRange(first, n);
        if (mElements.GetCount() == 0)
        {
            mElements.Clear(false);
        }
    }
    int Count() const override { return mElements.GetCount(); }
    int MemoryUsage() const override { return mElements.GetCapacity() * int(sizeof(T)) + 12; }
    void GetData(void*& data, int& stride) override
    {
        if (mElements.GetCount() == 0)
        {
            data = nullptr;
            stride = -1;
            return;
        }
        data = mElements.GetData();
        stride = int(sizeof(T));
    }

    T* GetElements() { return mElements.GetData(); }
    const Array<T>& GetArray() const { return mElements; }

private:
    Array<T> mElements;
};

using LifeChannel = ParticleChannelOf<ParticleLife>;
using PositionChannel = ParticleChannelOf<Vector3>;
using VelocityChannel = ParticleChannelOf<Vector3>;
using AngleChannel = ParticleChannelOf<float>;
using SizeChannel = ParticleChannelOf<float>;
using ColorChannel = ParticleChannelOf<Colour>;
