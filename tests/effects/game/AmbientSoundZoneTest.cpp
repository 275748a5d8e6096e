/*
 * Checks how the AmbientSoundZoneManager turns zones, a listener position and named cross-fades
 * into one level per channel of a sound stream. The fixture finds the manager through the database
 * and fills a stream with three names; each test hands that stream to Initialize before it adds
 * zones or plays names. UpdateAt then runs the manager, and Level reads the result. Zones act on
 * the levels at once, even with a time step of 0, while played names need time to fade.
 */
#include "effects/game/AmbientSoundZone.h"

#include "core/object/AttributeRecord.h"
#include "sound/InterleavedSoundStream.h"
#include "tests/effects/particles/ParticleTestWorld.h"
#include "tests/support/SystemReportCapture.h"

#include <initializer_list>

namespace
{

class AmbientSoundZoneTest : public ParticleTestWorld
{
protected:
    AmbientSoundZoneTest()
    {
        mManager =
            RttiCast<AmbientSoundZoneManager>(mDatabase->GetClassManager(&AmbientSoundZone::StaticClassDescriptor));
        mStream = Counted<InterleavedSoundStream>(new InterleavedSoundStream());
        // The order sets the channel indices used below: wind is 0, birds 1 and drips 2.
        for (const char* name : {"wind", "birds", "drips"})
        {
            mStream->mChannelNames.Add(String(name));
            mStream->mResourceNames.Add(String(name));
        }
    }

    // A 40 x 40 x 40 box from the origin.
    AmbientSoundZone* AddZone(int priority, float fadeDistance, int streamIndex, float volume = 1.0f)
    {
        AddToDatabaseCallback callback(mDatabase);
        auto* zone =
            RttiCast<AmbientSoundZone>(ClassRegistry::CreateObject(&AmbientSoundZone::StaticClassDescriptor, callback));
        Array<Vector2> points;
        points.Add(Vector2(0.0f, 0.0f));
        points.Add(Vector2(40.0f, 0.0f));
        points.Add(Vector2(40.0f, 40.0f));
        points.Add(Vector2(0.0f, 40.0f));
        // SetValue takes the address of the value, and the value of this attribute is itself a
        // pointer to the array, hence the pointer to a pointer.
        const Array<Vector2>* list = &points;
        const float height = 40.0f;
        zone->FindAttribute("General.Points")->SetValue(zone, &list, kAttributeReasonChange);
        zone->FindAttribute("General.Height")->SetValue(zone, &height, kAttributeReasonChange);
        zone->mPriority = priority;
        zone->mFadeDistance = fadeDistance;
        zone->mStreamIndex = streamIndex;
        zone->mVolume = volume;
        return zone;
    }

    // Places one listener in the middle of the box in y and z, 20 from those sides, so for x from
    // 0 to 20 the nearest border is x away.
    void UpdateAt(float x, float dt = 0.0f)
    {
        Array<Vector3> listeners;
        listeners.Add(Vector3(x, 20.0f, 20.0f));
        mManager->Update(listeners, dt);
    }

    float Level(int channel) const { return mManager->GetLevels()[channel]; }

    AmbientSoundZoneManager* mManager = nullptr;
    Counted<InterleavedSoundStream> mStream;
    SystemReportCapture mReports;
};

TEST_F(AmbientSoundZoneTest, TheChosenZoneFadesIntoTheNextLowerOneThatHoldsTheListener)
{
    struct Case
    {
        float mFadeDistance;
        float mX;
        float mLevels[3];
    };
    const Case cases[] = {
        {10.0f, 2.5f, {0.25f, 0.75f, 0.0f}}, // a quarter of the way in; only one lower zone is heard
        {10.0f, 0.0f, {0.0f, 1.0f, 0.0f}},   // on the border
        {10.0f, 20.0f, {1.0f, 0.0f, 0.0f}},  // deeper than the fade
        {0.0f, 2.5f, {1.0f, 0.0f, 0.0f}},    // a hard border
        {10.0f, 50.0f, {0.0f, 0.0f, 0.0f}},  // in no zone
    };
    mManager->Initialize(mStream.Get());
    // Priorities fall as the stream indices rise, so the columns of mLevels run from the highest
    // zone to the lowest. At x 2.5 the top zone gets 2.5 / 10 = 0.25 and the next one the
    // remaining 0.75.
    AmbientSoundZone* top = AddZone(2, 10.0f, 0);
    AddZone(1, 0.0f, 1);
    AddZone(0, 0.0f, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mFadeDistance << " at " << c.mX);
        top->mFadeDistance = c.mFadeDistance;
        UpdateAt(c.mX);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(Level(i), c.mLevels[i]) << i;
        }
    }
}

TEST_F(AmbientSoundZoneTest, ACrossFadeKeepsAFasterFadeOutAndTurnsAFadeInAround)
{
    mManager->Initialize(mStream.Get());
    ASSERT_TRUE(mManager->PlayAmbientSound(String("wind"), 1.0f));
    // An unknown name returns false but still fades out what was playing.
    EXPECT_FALSE(mManager->PlayAmbientSound(String("nothing"), 1.0f)); // wind now falls at -1
    ASSERT_TRUE(mManager->PlayAmbientSound(String("birds"), 2.0f));    // birds rise at 0.5
    ASSERT_TRUE(mManager->PlayAmbientSound(String("drips"), 4.0f));
    const Array<AmbientSoundZoneManager::ChannelEntry>& entries = mManager->GetEntries();
    ASSERT_EQ(entries.GetCount(), 3);
    // Wind keeps falling at -1, because the later fades of 2 and 4 seconds would only slow it
    // down. Birds were rising, so they turn around at the new fade's rate, 1 / 4.
    EXPECT_EQ(entries[0].mRate, -1.0f);
    EXPECT_EQ(entries[1].mRate, -0.25f);
    EXPECT_EQ(entries[2].mRate, 0.25f);
    EXPECT_TRUE(entries[2].mWanted);

    // A time of 0 cross-fades over one second; faded-out layers leave.
    ASSERT_TRUE(mManager->PlayAmbientSound(String("wind"), 0.0f));
    UpdateAt(100.0f, 0.5f);
    // No update ran before this one, so wind starts from 0 and rises by 0.5 at a rate of 1 per
    // second.
    EXPECT_FLOAT_EQ(Level(0), 0.5f);
    UpdateAt(100.0f, 0.5f);
    EXPECT_FLOAT_EQ(Level(0), 1.0f);
    EXPECT_EQ(Level(1), 0.0f);
    EXPECT_EQ(mManager->GetEntries().GetCount(), 1);
}

// A zone naming a channel the stream lacks, and names beyond the stream's channels, once wrote past the levels.
TEST_F(AmbientSoundZoneTest, ZonesAndNamesOutsideTheChannelsAreIgnoredWithOneReport)
{
    // Only the channel names grow to four; the resource names stay at three, so "thunder" has
    // index 3, past the last channel.
    mStream->mChannelNames.Add(String("thunder"));
    mManager->Initialize(mStream.Get());
    // Stream indices 3 and -1 lie on either side of the valid range 0 to 2. Both zones outrank the
    // valid one and hold the listener, so they would win if they were not skipped.
    AddZone(5, 0.0f, 3);
    AddZone(4, 0.0f, -1);
    AddZone(0, 0.0f, 1, 0.5f);
    UpdateAt(20.0f);
    UpdateAt(20.0f);
    EXPECT_FLOAT_EQ(Level(1), 0.5f);
    EXPECT_FALSE(mManager->PlayAmbientSound(String("thunder"), 1.0f));
    int zoneReports = 0;
    int nameReports = 0;
    for (const std::string& report : SystemReportCapture::Reports())
    {
        zoneReports += report.find("stream index") != std::string::npos ? 1 : 0;
        nameReports += report.find("channel names") != std::string::npos ? 1 : 0;
    }
    // Two bad zones over two updates give two reports, so each zone is reported once and not on
    // every update.
    EXPECT_EQ(zoneReports, 2);
    EXPECT_EQ(nameReports, 1);
}

} // namespace
