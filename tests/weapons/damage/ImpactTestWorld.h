#pragma once

#include "base/containers/Counted.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSystemResource.h"
#include "mesh/decal/DecalResource.h"
#include "render/material/Material.h"
#include "sound/MuteGroup.h"
#include "sound/SoundResource.h"
#include "tests/support/RecordingGameSoundPlayer.h"
#include "tests/support/ServiceTranscript.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfo.h"

#include <gtest/gtest.h>

// A level of the test's own for the material infos and their impact effects: the weapons' classes, a database that
// is the current world, the recording sound player installed, and the impact effects reset on both sides.
class ImpactTestWorld : public testing::Test
{
protected:
    ImpactTestWorld() : mSaved(gGlobalContext), mSounds(mTranscript)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mSavedSounds = GameSoundPlayerService::Install(&mSounds);
        SetRandomSeed(1);
        ImpactEffects::Instance().Reset();
    }
    ~ImpactTestWorld() override
    {
        ImpactEffects::Instance().Reset();
        GameSoundPlayerService::Install(mSavedSounds);
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // An object of the class made as a loaded one is (MsgCreate gives it its attribute defaults), in the level.
    template <typename T>
    T* Create(const char* name = nullptr)
    {
        AddToDatabaseCallback callback(mDatabase);
        T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        if (object != nullptr && name != nullptr)
        {
            object->SetName(String(name));
        }
        return object;
    }

    ZorMaterialInfoResource* MakeInfo(uint16_t type, const char* name = nullptr)
    {
        ZorMaterialInfoResource* info = Create<ZorMaterialInfoResource>(name);
        info->mMaterialType = type;
        return info;
    }

    // A system that only bursts at queued points, or one that emits on its own.
    ParticleSystemResource* MakeParticles(bool singleShot, const char* name = nullptr)
    {
        ParticleSystemResource* resource = Create<ParticleSystemResource>(name);
        resource->mSingleShot = singleShot;
        Counted<ParticleEmitter> emitter(new ParticleEmitter());
        if (singleShot)
        {
            emitter->GetSettings().mFlags |= ParticleEmitterSettings::kSingleShot;
        }
        emitter->GetSettings().mNumberOfStartParticles = 1;
        resource->AddEmitter(emitter.Get());
        return resource;
    }

    // A sound in a mute group of the slots, or in none (slots < 0).
    SoundResource* MakeSound(const char* name, int slots = -1)
    {
        SoundResource* sound = Create<SoundResource>(name);
        if (slots >= 0)
        {
            MuteGroup* group = Create<MuteGroup>();
            group->mSlots = slots;
            sound->mMuteGroup = Counted<MuteGroup>(group);
        }
        return sound;
    }

    DecalResource* MakeDecal(const char* name = nullptr) { return Create<DecalResource>(name); }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    ServiceTranscript mTranscript;
    RecordingGameSoundPlayer mSounds;
    GameSoundPlayerService* mSavedSounds = nullptr;
};
