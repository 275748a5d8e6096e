#pragma once

#include "base/containers/Counted.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "effects/EffectsLibrary.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemResource.h"

#include <gtest/gtest.h>

// A level of the test's own: a database with the particle manager as the current world, put back afterwards, and
// the global generator seeded.
class ParticleTestWorld : public testing::Test
{
protected:
    ParticleTestWorld() : mSaved(gGlobalContext)
    {
        RegisterEffects();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        SetRandomSeed(1);
    }
    ~ParticleTestWorld() override
    {
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }

    ParticleSystemManager* GetManager()
    {
        return RttiCast<ParticleSystemManager>(
            mDatabase->GetClassManager(&ParticleSystemInstance::StaticClassDescriptor));
    }

    // A code-made system whose one emitter makes `rate` particles a second, each living `life` seconds.
    static Counted<ParticleSystemResource> MakeFountain(float rate, float life)
    {
        Counted<ParticleSystemResource> resource(new ParticleSystemResource());
        resource->mSingleShot = false;
        resource->GetSettings().mMaxParticles = 256;
        resource->GetSettings().mLife.mValue = life;
        resource->GetSettings().mSize.mValue = 1.0f;
        Counted<ParticleEmitter> emitter(new ParticleEmitter());
        emitter->GetSettings().mParticleRate.mValue = rate;
        emitter->GetSettings().mNumberOfStartParticles = 0;
        resource->AddEmitter(emitter.Get());
        return resource;
    }

    // A single-shot system: bursts only at queued points.
    static Counted<ParticleSystemResource> MakeBurst()
    {
        Counted<ParticleSystemResource> resource(new ParticleSystemResource());
        resource->mSingleShot = true;
        Counted<ParticleEmitter> emitter(new ParticleEmitter());
        emitter->GetSettings().mFlags |= ParticleEmitterSettings::kSingleShot;
        emitter->GetSettings().mNumberOfStartParticles = 3;
        resource->AddEmitter(emitter.Get());
        return resource;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
};
