#pragma once

#include "base/containers/Counted.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "sound/SoundResource.h"
#include "tests/support/RecordingActorStatistics.h"
#include "tests/support/RecordingServices.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/BulletTrails.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A holder of fire modes: a plain actor with a statistics receiver of its own.
class FireModeHolder : public Actor
{
    DROVMARK_DECLARE_CLASS(FireModeHolder)
};

// The world fire modes live in for a test: a registry with the weapons library, a current object database, the
// recording services, the level's bullet list, a seeded global generator, and helpers that make resources, holders and
// fire modes and step them. What it made goes with it, and the world before it comes back.
class FireModeEnvironment
{
public:
    static constexpr uint32_t kSeed = 0x2468ACE1u;

    FireModeEnvironment() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        ClassRegistry::RegisterClass(&FireModeHolder::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&RecordingActorStatistics::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mTime = 0.0f;
        mServices.mGameSystem.mSoundPlayer = &mServices.mSoundPlayer;
        BulletTrails::CreateForLevel();
        SetRandomSeed(kSeed);
    }
    ~FireModeEnvironment()
    {
        BulletTrails::Destroy();
        mModes.clear();
        mHolders.clear();
        mStatistics.clear();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // A fire mode resource with the defaults; sounds are named after their attribute.
    Counted<WeaponFunctionResource> MakeResource()
    {
        Counted<WeaponFunctionResource> resource(new WeaponFunctionResource());
        resource->SetName(String("TestFireMode"));
        return resource;
    }
    static Counted<SoundResource> MakeSound(const char* name)
    {
        Counted<SoundResource> sound(new SoundResource());
        sound->SetName(String(name));
        return sound;
    }

    FireModeHolder* MakeHolder(uint32_t flags, const char* name = "Holder")
    {
        AddToDatabaseInitCallback callback(mDatabase);
        Counted<FireModeHolder> holder(
            RttiCast<FireModeHolder>(ClassRegistry::CreateObject(&FireModeHolder::StaticClassDescriptor, callback)));
        holder->SetName(String(name));
        holder->SetFlags(flags | kEntityActor);
        Counted<RecordingActorStatistics> statistics(new RecordingActorStatistics());
        holder->SetStatistics(statistics.Get());
        mStatistics.push_back(statistics);
        mHolders.push_back(holder);
        return holder.Get();
    }

    WeaponFunctionInstance* MakeFireMode(WeaponFunctionResource* resource, Entity* holder, int32_t rounds)
    {
        Counted<WeaponFunctionInstance> mode(WeaponFunctionInstance::Create(resource, holder, rounds));
        mModes.push_back(mode);
        return mode.Get();
    }

    static void Step(WeaponFunctionInstance* mode, float dt)
    {
        MsgUpdate update;
        update.mDelta = dt;
        mode->SendMessage(update);
    }

    // The bullets handed to the level's trails so far.
    static int BulletCount()
    {
        BulletTrailList* list = BulletTrails::GetList();
        return list != nullptr ? list->mBullets.GetCount() : 0;
    }

    // The transcript's sound starts of the resource named.
    int CountSoundStarts(const char* sound) const
    {
        int count = 0;
        for (const std::string& line : mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance"))
        {
            count += line.find(std::string(" ") + sound + " ") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    FireModeEnvironment(const FireModeEnvironment&) = delete;
    FireModeEnvironment& operator=(const FireModeEnvironment&) = delete;

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    std::vector<Counted<FireModeHolder>> mHolders;
    std::vector<Counted<RecordingActorStatistics>> mStatistics;
    std::vector<Counted<WeaponFunctionInstance>> mModes;
};

class FireModeWorld : public testing::Test, public FireModeEnvironment
{
};

// The real fire mode for the fire-mode contract suite (tests/support/WeaponFunctionServiceContract.h).
struct FireModeMaker
{
    WeaponFunctionService* Make(int32_t clipSize, int32_t clips)
    {
        Counted<WeaponFunctionResource> resource = mEnvironment.MakeResource();
        resource->mClipSize = clipSize;
        resource->mMaxClips = clips;
        mResources.push_back(resource);
        if (mHolder == nullptr)
        {
            mHolder = mEnvironment.MakeHolder(kEntityAI | kEntityUCF);
        }
        return mEnvironment.MakeFireMode(resource.Get(), mHolder, 0);
    }

    FireModeEnvironment mEnvironment;
    std::vector<Counted<WeaponFunctionResource>> mResources;
    FireModeHolder* mHolder = nullptr;
};
