#pragma once

#include "base/containers/Counted.h"
#include "core/object/GlobalContext.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "render/material/Material.h"

#include <gtest/gtest.h>

#include <memory>

class ObjectDatabase;

// A level of its own for each test: the effects library registered afresh, one object database that is the current
// world, and the global generator seeded. Everything is put back when the test ends.
class ParticleTest : public testing::Test
{
protected:
    static constexpr uint32_t kSeed = 0x5EED1234u;

    ParticleTest();
    ~ParticleTest() override;

    // Made by code: the construction values.
    static Counted<ParticleSystemResource> MakeResource();
    static Counted<ParticleEmitter> MakeEmitter();
    // A material of one textured layer whose texture is width x height texels.
    static Counted<Material> MakeMaterial(int width, int height);
    // Made through the class registry: the declared defaults of the class's attributes.
    template <typename T>
    Counted<T> Create()
    {
        return Counted<T>(static_cast<T*>(CreateByClass(&T::StaticClassDescriptor)));
    }
    // MsgInit with the test's database.
    void Init(CoreObject* object);

    ObjectDatabase* mDatabase = nullptr;

private:
    CoreObject* CreateByClass(ClassDescriptor* descriptor);

    GlobalContext mSaved;
};

// A state chain of a resource for tests that run the passes by hand.
struct StateChain
{
    explicit StateChain(ParticleSystemResource* resource) : mResource(resource)
    {
        ParticleSystemResource::CreateStates(resource, mHead);
    }
    ParticleSystemState* Get() const { return mHead.get(); }
    int Length() const;
    // One frame as the manager runs it: emission, the three particle passes, bounds. Answers the alive flag.
    bool Step(float dt, const Matrix4x4& transform = Matrix4x4::Identity, ParticleBurstQueue* queue = nullptr);

    ParticleSystemResource* mResource;
    std::unique_ptr<ParticleSystemState> mHead;
};
