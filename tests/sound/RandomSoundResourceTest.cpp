#include "sound/RandomSoundResource.h"

#include "base/containers/PathString.h"
#include "core/object/CountedLists.h"
#include "core/streaming/StreamingManager.h"
#include "tests/sound/SoundClassScope.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
enum class Sample
{
    None,       // an empty slot of the list
    NotLoaded,  // streamed from the level's file and not read yet
    KeptLoaded, // kept out of streaming: always resident
};

// The streaming's view of a random sound: an aggregate that is ready while any of its samples is resident.
TEST(RandomSoundResourceTest, IsReadyWhileAnySampleIsResident)
{
    SoundClassScope classes;
    struct Case
    {
        const char* mName;
        std::vector<Sample> mSamples;
        bool mReady;
    };
    const Case cases[] = {
        {"no samples", {}, false},
        {"only samples that are not loaded", {Sample::NotLoaded, Sample::NotLoaded}, false},
        {"an empty slot and a sample that is not loaded", {Sample::None, Sample::NotLoaded}, false},
        {"a resident sample after one that is not loaded", {Sample::NotLoaded, Sample::KeptLoaded}, true},
        {"a resident sample after an empty slot", {Sample::None, Sample::KeptLoaded}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        StreamingManager manager;
        manager.SetClassProvider(&Resource::StaticClassDescriptor, nullptr, 0);
        {
            Held<RandomSoundResource> random(SoundClassScope::Create<RandomSoundResource>());
            uint32_t offset = 0;
            for (Sample kind : c.mSamples)
            {
                SoundResource* sample = nullptr;
                if (kind != Sample::None)
                {
                    sample = SoundClassScope::Create<SoundResource>();
                    sample->SetReferenceFlags(ObjectFlagStreamed, true);
                    sample->SetNoStreaming(kind == Sample::KeptLoaded);
                    manager.RegisterLocation(sample, PathString("host:level.CoreStream"), offset, 100);
                    offset += 100;
                }
                AddCounted(random->mSoundResources, sample);
            }
            random->BuildSampleTable();
            EXPECT_TRUE(random->HasReadyCheck());
            EXPECT_EQ(random->IsReady(&manager), c.mReady);
            // The manager's nodes name the samples: it lets go of them while they still exist.
            manager.Reset();
        }
    }
}
} // namespace
