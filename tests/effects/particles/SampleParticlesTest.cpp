#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "tests/effects/particles/ParticleTestWorld.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The sample disc's particle systems, from their text source.
std::string SampleParticles()
{
    std::ifstream file(std::string(DROVMARK_TEST_DATA) + "/../../data/effects/particles.txt");
    std::stringstream text;
    text << file.rdbuf();
    CoreFileWriter writer;
    std::string error;
    EXPECT_TRUE(ParseCoreFileText(text.str(), writer, error)) << error;
    std::string bytes;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return bytes;
}

class SampleParticlesTest : public ParticleTestWorld
{
protected:
    void SetUp() override
    {
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("fxtest:");
        ASSERT_TRUE(FileSystem::Mount("fxtest:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("fxtest:");
    }
    void TearDown() override
    {
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        mLoaded.Clear(false);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    MountTableGuard mMounts;
    MemoryFileDevice* mDevice = nullptr;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

} // namespace

// Each of the six systems loads, runs and makes particles within its capacity: the continuous ones from their start,
// the single-shot ones from a burst queued at a point; the sparks stay above the floor they bounce off.
TEST_F(SampleParticlesTest, EverySampleSystemLoadsAndMakesParticles)
{
    mDevice->SetFile("particles.core", SampleParticles());
    ASSERT_TRUE(LoadBinaryFile("particles", mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    const char* const names[] = {"fire", "smoke_column", "sparks", "muzzle_smoke", "footstep_dust", "burst"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        auto* resource = RttiCast<ParticleSystemResource>(
            mDatabase->FindObject(&ParticleSystemResource::StaticClassDescriptor, String(name), String(), true));
        ASSERT_NE(resource, nullptr);
        Counted<ParticleSystemInstance> instance(
            ParticleSystemInstance::Spawn(resource, Matrix4x4::Identity, true, true, true, false));
        ASSERT_TRUE(instance);
        // A finite system bursts once at its origin along z (StartEmitting queued it).
        EXPECT_EQ(instance->IsFinite(), resource->IsSingleShot());
        int most = 0;
        for (int frame = 0; frame < 30 && instance->IsActive(); ++frame)
        {
            instance->mUpdateNow = true;
            GetManager()->Update(1.0f / 30.0f);
            if (const ParticleSystemState* state = instance->GetState())
            {
                most = std::max(most, state->mCount);
                EXPECT_LE(state->mCount, resource->GetMaxParticles());
                // The sparks bounce off the floor's plane instead of falling through it.
                for (int i = 0; std::string(name) == "sparks" && i < state->mCount; ++i)
                {
                    EXPECT_GE(state->GetPositions()[i].z, -0.1f) << "frame " << frame;
                }
            }
        }
        EXPECT_GT(most, 2);
    }
}
