/*
 * Checks a sound resource without playing anything: its defaults, the attribute setters that bring
 * text into range, its range and debug answers, and loading from an object file built in memory.
 * The fixture gives each test a fresh class registry and device state and puts the global context
 * back afterwards. Mute group removal is covered as well, on a bare group. The loading test runs
 * the longest path, from a written file through a mounted memory device and a database to two
 * sounds, one of them malformed.
 */
#include "sound/SoundResource.h"

#include "base/containers/String.h"
#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "sound/HwSoundDevice.h"
#include "sound/MuteGroup.h"
#include "sound/SoundLibrary.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/Held.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class SoundResourceTest : public testing::Test
{
protected:
    // The global context is copied before the body changes anything. The registry is emptied
    // before the sound classes are registered, so nothing left by an earlier test takes part.
    SoundResourceTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterSound();
        HwSoundDevice::ResetState();
    }
    ~SoundResourceTest() override
    {
        HwSoundDevice::ResetState();
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        // Put back last, after the objects' registry and tracker are gone.
        gGlobalContext.Assign(mSaved);
    }

    // Goes through the registry by name, so it also needs the class to be registered under that
    // name. Callers check the result for null before using it.
    template <typename T>
    static T* Create(const char* name)
    {
        SendCreateCallback create(nullptr);
        return RttiCast<T>(ClassRegistry::CreateObjectByName(name, create));
    }

    static std::string Text(SoundResource& sound, const char* attribute)
    {
        String text;
        // A fatal assertion needs a function returning void, so a failure here is only recorded
        // and the text as it stands is returned.
        EXPECT_TRUE(sound.GetAttributeText(attribute, text));
        return text.GetText();
    }

    GlobalContext mSaved;
};

TEST_F(SoundResourceTest, ANewResourceHasTheDesignerDefaults)
{
    Held<SoundResource> sound(Create<SoundResource>("SoundResource"));
    ASSERT_NE(sound.Get(), nullptr);
    EXPECT_EQ(SoundResource::StaticClassDescriptor.GetClassFlags(), 0x1007u);
    EXPECT_EQ(sound->GetType(), HwSoundResource::kNormal);
    EXPECT_EQ(sound->GetMinDist(), 5.0f);
    EXPECT_EQ(sound->GetMaxDist(), 20.0f);
    EXPECT_EQ(sound->GetDefaultVolume(), 1.0f);
    EXPECT_EQ(sound->GetMaxDspDryWetRatio(), 0.8f);
    EXPECT_EQ(sound->mLfeMinDist, 1.0f);
    EXPECT_EQ(sound->mLfeMaxDist, 2.0f);
    EXPECT_TRUE(sound->IsStreamable());
}

TEST_F(SoundResourceTest, AttributeSettersKeepTheValuesInRange)
{
    struct Case
    {
        const char* mAttribute;
        const char* mText;
        // The value goes in as text and comes back through the typed getter, so parsing and
        // limiting are both covered.
        float (SoundResource::*mGet)() const;
        float mStored;
    };
    // Distances lose their sign, so -3 becomes 3. Volume is held to 0 to 1 and the frequency
    // factor to 0.01 to 10; the deviation stops at 0.5 and the dry/wet ratio at 1. An angle above
    // half a turn loses a whole one, 7.0 becoming about 0.717, while -1.0 stays as it is.
    const Case cases[] = {
        {"Sound.MinDist", "-3", &SoundResource::GetMinDist, 3.0f},
        {"Sound.MaxDist", "-30", &SoundResource::GetMaxDist, 30.0f},
        {"Sound.DefaultVolume", "1.5", &SoundResource::GetDefaultVolume, 1.0f},
        {"Sound.DefaultVolume", "-0.5", &SoundResource::GetDefaultVolume, 0.0f},
        {"Sound.DefaultFrequencyFactor", "0", &SoundResource::GetDefaultFrequencyFactor, 0.01f},
        {"Sound.DefaultFrequencyFactor", "50", &SoundResource::GetDefaultFrequencyFactor, 10.0f},
        {"Sound.RandomFrequencyDeviation", "0.7", &SoundResource::GetRandomFrequencyDeviation, 0.5f},
        {"Sound.MaxDSPDryWetRatio", "2", &SoundResource::GetMaxDspDryWetRatio, 1.0f},
        {"Sound.DefaultAngle", "7.0", &SoundResource::GetDefaultAngle, 7.0f - 2.0f * 3.14159265f},
        {"Sound.DefaultAngle", "-1.0", &SoundResource::GetDefaultAngle, -1.0f},
    };
    Held<SoundResource> sound(Create<SoundResource>("SoundResource"));
    ASSERT_NE(sound.Get(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mAttribute) + " " + c.mText);
        ASSERT_TRUE(sound->SetAttributeText(c.mAttribute, String(c.mText)));
        EXPECT_NEAR((sound.Get()->*c.mGet)(), c.mStored, 1e-5f);
    }
    // The setter answers true, yet the attribute still reads 0 on this sound: a true result does
    // not mean that the value was kept.
    ASSERT_TRUE(sound->SetAttributeText("Sound.PrebufferTime", String("5")));
    EXPECT_EQ(Text(*sound.Get(), "Sound.PrebufferTime"), "0");
}

TEST_F(SoundResourceTest, TheTypeReadsWithoutRegardToCaseAndWritesBackItsName)
{
    struct Case
    {
        const char* mText;
        uint32_t mType;
        const char* mWritten;
    };
    // The name is matched in any case but written back in one fixed spelling. An unknown name such
    // as "hall" is not refused: the setter answers true and the type is Normal.
    const Case cases[] = {
        {"prebuffer", HwSoundResource::kPrebuffer, "Prebuffer"},
        {"INTERLEAVED", HwSoundResource::kInterleaved, "Interleaved"},
        {"Normal", HwSoundResource::kNormal, "Normal"},
        {"hall", HwSoundResource::kNormal, "Normal"},
    };
    Held<SoundResource> sound(Create<SoundResource>("SoundResource"));
    ASSERT_NE(sound.Get(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        ASSERT_TRUE(sound->SetAttributeText("Sound.Type", String(c.mText)));
        EXPECT_EQ(sound->GetType(), c.mType);
        EXPECT_EQ(Text(*sound.Get(), "Sound.Type"), c.mWritten);
        // Only the Normal type can be streamed, so setting the type also changes this answer.
        EXPECT_EQ(sound->IsStreamable(), c.mType == HwSoundResource::kNormal);
    }
}

TEST_F(SoundResourceTest, RangeDebugTextAndStreamingAnswers)
{
    Held<SoundResource> sound(Create<SoundResource>("SoundResource"));
    ASSERT_NE(sound.Get(), nullptr);
    ASSERT_TRUE(sound->SetAttributeText("Sound.MaxDist", String("10")));
    // The limit itself is outside: with a maximum of 10, a distance of 10 is out of range and 9.9
    // is in.
    EXPECT_FALSE(sound->IsInRange(Vector4(0, 0, 0, 1), Vector4(10, 0, 0, 1))) << "exactly at MaxDist";
    EXPECT_TRUE(sound->IsInRange(Vector4(0, 0, 0, 1), Vector4(0, 9.9f, 0, 1)));
    sound->mFilename = "sounds/Weapons/shot";
    sound->mHwSound.mLengthSamples = 22050;
    sound->mHwSound.mSampleRate = 22050;
    // 22050 samples at 22050 per second give 1.0 s, and the name in brackets is the folder that
    // holds the file.
    EXPECT_STREQ(sound->GetDebugText(1).GetText(), "1.0s(Weapons)");
    EXPECT_STREQ(sound->GetDebugText(2).GetText(), "(0)");
    sound->mFilename = "";
    EXPECT_STREQ(sound->GetDebugText(0).GetText(), "[Empty].0");
    // Only length and rate were filled in, with no data behind them. The fill level answers -1,
    // which keeps "no stream" apart from an empty one at 0.
    EXPECT_EQ(sound->GetStreamFillLevel(), -1.0f);
    EXPECT_EQ(sound->GetSoundMemorySize(), 0u);
    // Evicting data the device never had answers true; an unknown phase false.
    EXPECT_TRUE(sound->StreamStep(StreamUnload, nullptr, 0));
    EXPECT_FALSE(sound->StreamStep(7, nullptr, 0));
}

TEST_F(SoundResourceTest, MuteGroupRemovalTakesEveryEntryOfTheInstanceAndMovesTheLastIntoItsPlace)
{
    Held<MuteGroup> group(Create<MuteGroup>("MuteGroup"));
    ASSERT_NE(group.Get(), nullptr);
    EXPECT_EQ(group->mSlots, 4);
    // Made-up addresses that are only compared. Removal must not follow the pointer, or this test
    // would read invalid memory.
    auto* a = reinterpret_cast<SoundInstance*>(0x10);
    auto* b = reinterpret_cast<SoundInstance*>(0x20);
    auto* c = reinterpret_cast<SoundInstance*>(0x30);
    group->mMembers.Add(a);
    group->mMembers.Add(b);
    group->mMembers.Add(c);
    // An instance that is not a member leaves the list as it was.
    group->RemoveInstance(reinterpret_cast<SoundInstance*>(0x40));
    EXPECT_EQ(group->mMembers.GetCount(), 3);
    group->RemoveInstance(a);
    ASSERT_EQ(group->mMembers.GetCount(), 2);
    // From a, b, c the first goes and the last takes its index, leaving c, b. Order is not kept,
    // so no caller may rely on it.
    EXPECT_EQ(group->mMembers[0], c);
    EXPECT_EQ(group->mMembers[1], b);
    // The list is now c, b, b. When the first b goes, the other b moves into its index, so the
    // removal has to look at that index again to catch it.
    group->mMembers.Add(b);
    group->RemoveInstance(b);
    ASSERT_EQ(group->mMembers.GetCount(), 1);
    EXPECT_EQ(group->mMembers[0], c);
    // Also leaves no made-up pointer in the group when it is destroyed.
    group->RemoveInstance(c);
    EXPECT_EQ(group->mMembers.GetCount(), 0);
}
} // namespace

namespace
{
// Two sounds in one object file: the first with a sample and a marker, the second with a marker table that claims
// more than its block holds.
std::string TwoSoundsFile(const std::vector<uint8_t>& sample)
{
    CoreFileWriter writer;
    writer.SetFlags(SoundResource::kReaderHasBlock);
    CoreFileWriter::Record& record = writer.AddRecord("SoundResource");
    CoreFileData& good = record.AddObject(1).OwnData();
    good.U32(uint32_t(sample.size())).Bytes(std::string(sample.begin(), sample.end()));
    // Behind the sized sample comes the marker count, here 1, then the marker with its name stored
    // as a length of 4 and the letters. The 280 is the length in samples expected back after
    // loading.
    good.U32(1).U32(3).U32(4).Bytes("step").U32(50).U32(280).U32(48000);
    CoreFileData& bad = record.AddObject(2).OwnData();
    // The four sample bytes are complete, but the marker count claims 0x7fffffff entries while
    // only four more bytes follow.
    bad.U32(4).Bytes("abcd").U32(0x7fffffff).U32(0);
    std::string bytes;
    std::string error;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return bytes;
}

TEST_F(SoundResourceTest, ASoundWhoseBlockIsMalformedIsReportedAndTheOtherSoundsOfTheFileLoad)
{
    // Declared first and so destroyed last: the mount made below is undone after the other locals
    // have gone.
    MountTableGuard mounts;
    SystemReportCapture reports;
    ObjectDatabase* database = new ObjectDatabase();
    gGlobalContext.mDatabase = database;
    database->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    // 224 bytes, all zero but for the four-letter tag at the start; the same size is expected back
    // as the data size.
    std::vector<uint8_t> sample(64 + 160, 0);
    std::memcpy(sample.data(), "VAGp", 4);
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    device->SetFile("sounds.core", TwoSoundsFile(sample));
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    Array<CoreObject*> loaded;
    // A malformed sound does not fail the read: it returns true and lists both objects, so a
    // caller has to ask each sound whether it has data.
    ASSERT_TRUE(ReadBinaryFile("mem:sounds.core", database, nullptr, &loaded, nullptr, nullptr));
    ASSERT_EQ(loaded.GetCount(), 2);
    auto* good = RttiCast<SoundResource>(loaded[0]);
    auto* bad = RttiCast<SoundResource>(loaded[1]);
    ASSERT_TRUE(good != nullptr && bad != nullptr);
    EXPECT_TRUE(good->HasSoundData());
    EXPECT_FALSE(good->mHwSound.mNoData);
    EXPECT_EQ(good->mHwSound.mDataSize, sample.size());
    ASSERT_EQ(good->mHwSound.mMarkers.GetCount(), 1);
    EXPECT_STREQ(good->mHwSound.mMarkers[0].mName.GetText(), "step");
    EXPECT_EQ(good->mHwSound.mLengthSamples, 280u);
    EXPECT_TRUE(bad->mHwSound.mNoData);
    // Nothing is kept of the bad sound, not even the sample bytes that were read before its marker
    // table.
    EXPECT_EQ(bad->mHwSound.mData, nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("marker table"));
    // The database drops its objects first, then the references that came with the loaded list are
    // released, and the database itself goes last.
    database->RemoveAllObjects();
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
    delete database;
}
} // namespace
