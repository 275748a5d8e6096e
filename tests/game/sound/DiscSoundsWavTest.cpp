#include "game/sound/GameSoundPlayer.h"

#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/world/WorldNode.h"
#include "game/GameLibrary.h"
#include "sound/HwSoundResource.h"
#include "sound/SoundResource.h"
#include "tests/sound/SoundDeviceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The disc's object files as the data build staged them, their sound resources loading their samples onto the sound
// device against the real driver module, played through the game sound player and mixed in virtual time into a WAV.
class DiscSoundsWavTest : public SoundDeviceFixture
{
protected:
    DiscSoundsWavTest() : mSaved(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterGameClasses();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
    }
    ~DiscSoundsWavTest() override
    {
        gGlobalContext.mDatabase = nullptr;
        delete mDatabase;
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }

    // The object file under the staged disc, its names reached from the folder given; the sound resources it holds,
    // each with a reference for the caller.
    std::vector<Counted<SoundResource>> LoadSounds(const std::string& root, const std::string& file)
    {
        std::vector<Counted<SoundResource>> sounds;
        ResourceLocator::GetGlobal().SetCacheRoot(PathString(("stage:" + root).c_str()));
        Array<CoreObject*> loaded;
        EXPECT_TRUE(
            ReadBinaryFile(String(("stage:" + root + file).c_str()), mDatabase, nullptr, &loaded, nullptr, nullptr))
            << file;
        for (CoreObject* object : loaded)
        {
            if (SoundResource* sound = RttiCast<SoundResource>(object))
            {
                sounds.emplace_back(sound);
            }
        }
        ReleaseAll(loaded);
        return sounds;
    }

    GlobalContext mSaved;
    PathString mSavedRoot;
    ObjectDatabase* mDatabase = nullptr;
};

// Every sound resource of the disc's weapons, pickups and material infos (the shots, the footsteps, the impacts and
// the pickup) carries its generated sample, which loads onto the sound device and is heard when the game sound player
// plays it for an entity beside the listener: each in a window of its own, the windows between them silent.
TEST_F(DiscSoundsWavTest, EachSoundOfTheDiscsWeaponsPickupsAndMaterialsIsHeard)
{
    HostTemporaryFolder folder;
    const std::string wav = StartWithWav(folder);
    ASSERT_TRUE(FileSystem::Mount("stage:", new HostFolderDevice(DROVMARK_SAMPLE_CACHE "/..", "stage:"), true));
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    device.SetListener(Vector4(0, 0, 0, 1), Vector4(), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0));

    struct Case
    {
        const char* mRoot;
        const char* mFile;
        std::vector<std::string> mNames;
    };
    const Case cases[] = {
        {"", "weapons/weapons.Core", {"Gunshot", "Reload click"}},
        {"LocalCache.PS2/", "weapons/pickups.Core", {"Pickup"}},
        {"LocalCache.PS2/", "Lumps/Custom.MaterialEffects.core", {"Impact crack", "Impact blast", "Footstep"}},
    };
    std::vector<Counted<SoundResource>> sounds;
    std::vector<std::string> names;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFile);
        std::vector<Counted<SoundResource>> loaded = LoadSounds(c.mRoot, c.mFile);
        std::vector<std::string> found;
        for (Counted<SoundResource>& sound : loaded)
        {
            found.push_back(sound->GetName().GetText());
            EXPECT_TRUE(sound->HasSoundData()) << found.back();
            EXPECT_GT(sound->mHwSound.mLengthSamples, 0u) << found.back();
            names.push_back(found.back());
            sounds.push_back(sound);
        }
        EXPECT_EQ(found, c.mNames);
    }
    // The uploads the resources queued as they were read.
    for (int frame = 0; frame < 60; ++frame)
    {
        ProcessLoadQueue();
        Frames(1);
    }

    // Each sound starts at the beginning of a window of 30 frames (half a second) and is heard within it.
    constexpr int kWindowFrames = 30;
    Counted<WorldNode> entity(new WorldNode());
    entity->SetTranslation(0.0f, 2.0f, 0.0f);
    std::vector<int> starts;
    int frames = 60;
    {
        GameSoundPlayer player;
        player.SetEnabled(true);
        Array<Vector3> listeners;
        listeners.Add(Vector3());
        for (size_t i = 0; i < sounds.size(); ++i)
        {
            SCOPED_TRACE(names[i]);
            EXPECT_TRUE(sounds[i]->IsLoaded());
            // A silent window first, then the sound's.
            for (int frame = 0; frame < 2 * kWindowFrames; ++frame)
            {
                if (frame == kWindowFrames)
                {
                    starts.push_back(frames);
                    const int handle =
                        player.CreateInstance(entity.Get(), Matrix4x4::Identity, sounds[i].Get(), 4, true);
                    EXPECT_NE(handle, GameSoundPlayerService::kNoHandle);
                }
                player.Update(listeners, 1.0f / 60.0f, 1.0f);
                Frames(1);
                ++frames;
            }
        }
        player.Shutdown();
        Frames(2);
    }
    sounds.clear();
    Stop();

    SpuWavData data;
    AudioChannel left = ReadLeft(wav, data);
    constexpr double kFrameSamples = 48000.0 * double(kFrameMicroseconds) / 1e6;
    for (size_t i = 0; i < starts.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        const size_t start = size_t(double(starts[i]) * kFrameSamples);
        const size_t window = size_t(kWindowFrames * kFrameSamples);
        ASSERT_LE(start + window, left.GetFrames());
        EXPECT_LT(AudioRms(left, start - window + window / 4, window / 2), 1.0) << "silent before it";
        EXPECT_GT(AudioRms(left, start, window), 50.0) << "heard in its window";
    }
}

} // namespace
