// The impact effects of one frame: bullets, heavy bullets and grenades hitting the five materials of a level (each
// with particles, a sound in a mute group of four slots and a decal per ammunition type) on 20 objects, then the
// frame's update that spawns the queued particles and drops the finished sounds. Timed on one thread: 200 impacts in
// one frame, and one impact with its update for the ratio beside it (both in the same run). The particle systems are
// single-shot, as impact bursts are, so each frame re-fires their shared instances; the sound player is a stand-in
// whose instances finish at once; the decals each frame places are cleared outside the timing.

#include "base/containers/Counted.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "core/world/WorldNode.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSystemResource.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/decal/DecalResource.h"
#include "render/material/Material.h"
#include "sound/MuteGroup.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfo.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kImpactsPerFrame = 200;
constexpr int kMaterials = 5;
constexpr int kObjects = 20;
constexpr int32_t kAmmoTypes[] = {1, 2, 3};

// Handles count up; every instance has finished by the next frame's update.
class FinishingSoundPlayer : public GameSoundPlayerService
{
public:
    int CreateInstance(WorldNode*, const Matrix4x4&, SoundResource* resource, int, bool) override
    {
        return resource != nullptr ? mNext++ : kNoHandle;
    }
    void DestroyInstance(int) override {}
    int GetInstanceGroup(int) override { return -1; }
    SoundResource* GetInstanceResource(int) override { return nullptr; }
    bool IsInstanceActive(int) override { return false; }
    void ReleaseInstance(int* handle) override { *handle = kNoHandle; }
    void RemoveOwner(CoreObject*) override {}
    void ReplaceOwner(CoreObject*, CoreObject*) override {}

private:
    int mNext = 0;
};

class Level
{
public:
    Level() : mSaved(gGlobalContext), mRandom(2026)
    {
        RegisterWeapons();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mPreviousSounds = GameSoundPlayerService::Install(&mSounds);
        ImpactEffects::Instance().Reset();
        for (int m = 0; m < kMaterials; ++m)
        {
            ZorMaterialInfoResource* info = Create<ZorMaterialInfoResource>();
            info->mMaterialType = uint16_t(m + 1);
            for (int32_t ammo : kAmmoTypes)
            {
                info->GetAmmo().AddEntry(ammo, MakeBurst(), MakeSound(), Create<DecalResource>());
            }
            // The level's collision uses the material.
            Create<CollisionResourceBox>()->SetMaterialType(uint16_t(m + 1));
        }
        ImpactEffects::Instance().PrepareLevel(mDatabase);
        for (int i = 0; i < kObjects; ++i)
        {
            mObjects.push_back(Create<WorldNode>());
        }
        std::uniform_int_distribution<int> material(1, kMaterials);
        std::uniform_int_distribution<int> ammo(0, 2);
        std::uniform_int_distribution<int> object(0, kObjects - 1);
        std::uniform_real_distribution<float> across(-10.0f, 10.0f);
        for (int i = 0; i < kImpactsPerFrame; ++i)
        {
            Shot shot;
            shot.mMaterial = uint16_t(material(mRandom));
            const Vector3 point(across(mRandom), across(mRandom), across(mRandom));
            shot.mImpact = ImpactInfo(kAmmoTypes[ammo(mRandom)], mObjects[size_t(object(mRandom))], point,
                                      Vector3(0.0f, 0.6f, 0.8f), point, Vector3(0.0f, 0.6f, 0.8f), true, true);
            mShots.push_back(shot);
        }
    }
    ~Level()
    {
        ImpactEffects::Instance().Reset();
        GameSoundPlayerService::Install(mPreviousSounds);
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }

    void Frame(int impacts)
    {
        ImpactEffects& effects = ImpactEffects::Instance();
        bool passes = false;
        float deviation = 0.0f;
        for (int i = 0; i < impacts; ++i)
        {
            const Shot& shot = mShots[size_t(i)];
            effects.ApplyBulletImpact(shot.mImpact, shot.mMaterial, passes, deviation);
        }
        effects.Update();
        benchmark::DoNotOptimize(passes);
    }

    void ClearDecals()
    {
        for (const Counted<ZorMaterialInfoResource>& info : ImpactEffects::Instance().GetUsedMaterials())
        {
            for (int32_t ammo : kAmmoTypes)
            {
                if (DecalInstance* decals = ImpactEffects::Instance().GetDecalInstance(info.Get(), ammo))
                {
                    decals->Clear();
                }
            }
        }
    }

private:
    struct Shot
    {
        uint16_t mMaterial = 0;
        ImpactInfo mImpact;
    };

    template <typename T>
    T* Create()
    {
        AddToDatabaseCallback callback(mDatabase);
        return RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
    }

    ParticleSystemResource* MakeBurst()
    {
        ParticleSystemResource* resource = Create<ParticleSystemResource>();
        resource->mSingleShot = true;
        Counted<ParticleEmitter> emitter(new ParticleEmitter());
        emitter->GetSettings().mFlags |= ParticleEmitterSettings::kSingleShot;
        emitter->GetSettings().mNumberOfStartParticles = 4;
        resource->AddEmitter(emitter.Get());
        return resource;
    }

    SoundResource* MakeSound()
    {
        SoundResource* sound = Create<SoundResource>();
        if (mMuteGroup == nullptr)
        {
            mMuteGroup = Create<MuteGroup>();
            mMuteGroup->mSlots = 4;
        }
        sound->mMuteGroup = Counted<MuteGroup>(mMuteGroup);
        return sound;
    }

    GlobalContext mSaved;
    std::mt19937 mRandom;
    FinishingSoundPlayer mSounds;
    GameSoundPlayerService* mPreviousSounds = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    MuteGroup* mMuteGroup = nullptr;
    std::vector<WorldNode*> mObjects;
    std::vector<Shot> mShots;
};

void RunFrames(benchmark::State& state, int impacts)
{
    Level level;
    for (auto _ : state)
    {
        level.Frame(impacts);
        state.PauseTiming();
        level.ClearDecals();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * impacts);
}

void ImpactFrame200(benchmark::State& state)
{
    RunFrames(state, kImpactsPerFrame);
}
BENCHMARK(ImpactFrame200)->Unit(benchmark::kMicrosecond);

void ImpactFrame1(benchmark::State& state)
{
    RunFrames(state, 1);
}
BENCHMARK(ImpactFrame1)->Unit(benchmark::kMicrosecond);

} // namespace
