/*
 * Builds small track data and object files in memory and checks how skeletal animations read,
 * share, stream, move and drop their tracks. TwoAnimationFile writes one bone map and two
 * animations, which the fixture loads into mLoaded and the tests reach through Loaded. The
 * streamed case takes another path: StreamingSetup supplies the manager and the pool, and the
 * track records are used in place inside the pool's block. On either path track data begins with a
 * track count and a byte size, and the records after them have to fill that size exactly.
 */
#include "anim/skeletal/SkeletonAnimationResource.h"

#include "anim/AnimLibrary.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationManager.h"
#include "base/containers/PathString.h"
#include "core/streaming/BlockPool.h"
#include "core/streaming/StreamingManager.h"
#include "core/world/RendererFrameCounter.h"
#include "tests/anim/skeletal/SkeletalAnimationTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace CoreFileType;

// Keys in these tests mix this rotation with a default-built one, so neighbouring keys hold
// different values.
const keytrack::Quat kTurn = TurnAbout(0, 0, 1, 0.5f);

// A skeletal kind of no length of its own.
class LengthlessKind : public SkeletonBaseAnimationResource
{
public:
    AnimationInstance* CreateInstance(const AnimationStateContext*) override { return nullptr; }
};

// An object file with two animations over one bone map, with their track data as given.
void TwoAnimationFile(CoreFileWriter& writer, uint8_t flags, const std::string& firstTracks,
                      const std::string& secondTracks)
{
    writer.SetFlags(flags);
    CoreFileWriter::Record& maps = writer.AddRecord("SkeletonAnimationBoneMap");
    maps.AddEntry("General.Bone Map", Code("STR ") | kListBit, kText);
    // The list is stored as one text with a line break after each name, so this makes the two bone
    // names that the sharing test counts.
    maps.AddObject(1).Set("General.Bone Map", CoreFileValue::Text("Root\nSpine\n"));
    CoreFileWriter::Record& animations = writer.AddRecord("SkeletonAnimationResource");
    animations.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Duration", Code("FLOA"), SizeWord(4, 4))
        .AddEntry("General.Bone Map", kResourceReference, SizeWord(4, 4))
        .AddEntry("Animation.Loop Mode", Code("LPMD"), SizeWord(1, 4));
    // Object 1 is the bone map, so the animations are objects 2 and 3 and are named anim2 and
    // anim3. The corrupt-track test looks for anim3 in the report, so a change of numbering has to
    // be followed there.
    uint32_t index = 2;
    for (const std::string* tracks : {&firstTracks, &secondTracks})
    {
        CoreFileWriter::Object& object = animations.AddObject(index);
        object.Set("General.Name", CoreFileValue::Text("anim" + std::to_string(index)))
            .Set("General.Duration", CoreFileValue::Floats({2.0f}))
            .Set("General.Bone Map", CoreFileValue::References({CoreFileReference::Local(1)}))
            .Set("Animation.Loop Mode", CoreFileValue::Ints({kLoopModeOn}));
        // The tracks are no attribute: they follow as the object's own raw data, beginning with
        // the count and size words.
        object.OwnData().Align(4).Bytes(*tracks);
        ++index;
    }
}

class SkeletonAnimationResourceTest : public AnimObjectFileTest
{
protected:
    SkeletonAnimationResourceTest()
    {
        RegisterAnim();
        // SkeletonAnimationManager, through which tracks are shared, is not added here but in the
        // one test that needs it, so the other file tests load without it.
        mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    }

    bool LoadAnimations(uint8_t flags, const std::string& firstTracks, const std::string& secondTracks)
    {
        CoreFileWriter writer;
        TwoAnimationFile(writer, flags, firstTracks, secondTracks);
        return Load(writer);
    }

    // The index counts loaded objects from 0, one lower than the object numbers in the file: 0 is
    // the bone map, 1 is anim2 and 2 is anim3. The cast gives null for an object of another class,
    // as it would for the bone map.
    SkeletonAnimationResource* Loaded(int index) { return RttiCast<SkeletonAnimationResource>(mLoaded[index]); }
};

} // namespace

TEST_F(SkeletonAnimationResourceTest, LengthIsTheDurationOfTheKeyedKindAndZeroOfTheBase)
{
    Held<LengthlessKind> base(new LengthlessKind());
    EXPECT_EQ(base->GetLength(), 0.0f);
    Held<SkeletonAnimationResource> keyed(MakeAnimation(nullptr, {}, 2.5f));
    EXPECT_EQ(keyed->GetLength(), 2.5f);
    EXPECT_EQ(keyed->GetLengthFor(nullptr), 2.5f);
}

TEST_F(SkeletonAnimationResourceTest, InstancesTakeTheLoopModeAndStartUnheld)
{
    Held<SkeletonAnimationResource> animation(MakeAnimation(nullptr, {}, 2.0f));
    animation->SetLoopMode(kLoopModeOn);
    AnimationInstance* instance = animation->CreateInstance(nullptr);
    EXPECT_EQ(instance->GetReferenceCount(), 0);
    EXPECT_EQ(instance->GetLoopMode(), kLoopModeOn);
    EXPECT_EQ(instance->GetTime(), 0.0f);
    EXPECT_EQ(instance->GetResource(), animation.Get());
    // The new instance has a count of 0, so it takes this pair of calls to destroy it.
    instance->AddRef();
    instance->Release();
}

TEST_F(SkeletonAnimationResourceTest, TrackDataThatDoesNotAddUpIsRefused)
{
    std::string track = TransformTrack({{0.0f, 0.5f, 1.0f}, {kTurn, keytrack::Quat{}, kTurn}, {}, {}});
    std::string good = TrackData({track, track});
    // Makes a header on its own, so that a case can put a false count or size before records that
    // are sound in themselves.
    auto words = [](uint32_t count, uint32_t bytes)
    {
        uint32_t header[2] = {count, bytes};
        return std::string(reinterpret_cast<const char*>(header), sizeof(header));
    };
    struct Case
    {
        const char* mName;
        std::string mData;
    };
    // With T as the size of one record: the cut header has 6 of its 8 bytes, the third case claims
    // 100 tracks in 2T bytes, the fourth claims 2T - 1 bytes so that the second record ends one
    // byte too late, and the last claims one track in 2T bytes, which leaves T bytes over.
    std::vector<Case> cases = {
        {"header cut short", good.substr(0, 6)},
        {"byte size past the data", good.substr(0, good.size() - 1)},
        {"more tracks than bytes", words(100, 2 * track.size()) + track + track},
        {"a record past the byte size", words(2, 2 * track.size() - 1) + track + track},
        {"records short of the byte size", words(1, 2 * track.size()) + track + track},
    };
    // One animation goes through the cases in turn and then takes the good data, so a refused load
    // that left tracks or a loaded state behind would show.
    Held<SkeletonAnimationResource> animation(new SkeletonAnimationResource());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const char* reason = nullptr;
        EXPECT_FALSE(
            animation->LoadTracks(reinterpret_cast<const uint8_t*>(c.mData.data()), c.mData.size(), nullptr, &reason));
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(animation->GetTrackCount(), 0);
        EXPECT_FALSE(animation->IsDataLoaded());
    }
    const char* reason = nullptr;
    ASSERT_TRUE(animation->LoadTracks(reinterpret_cast<const uint8_t*>(good.data()), good.size(), nullptr, &reason));
    EXPECT_EQ(animation->GetTrackCount(), 2);
    EXPECT_TRUE(animation->IsDataLoaded());
}

TEST_F(SkeletonAnimationResourceTest, AFileAskingForSharingStoresAnIdenticalTrackOnce)
{
    // Sharing needs this manager as well as the flag in the file; the next test has the flag alone
    // and gets separate copies.
    mDatabase->AddManagerOfClass(&SkeletonAnimationManager::StaticClassDescriptor);
    std::string shared = TransformTrack({{0.0f, 0.5f}, {kTurn, keytrack::Quat{}}, {}, {}});
    std::string own = TransformTrack({{0.0f}, {kTurn}, {}, {}});
    // The second animation lists the same two tracks in reverse, so equal tracks have to be found
    // by content and not by position.
    ASSERT_TRUE(
        LoadAnimations(SkeletonAnimationResource::kStreamShare, TrackData({shared, own}), TrackData({own, shared})));
    ASSERT_EQ(mLoaded.GetCount(), 3);
    SkeletonAnimationResource* first = Loaded(1);
    SkeletonAnimationResource* second = Loaded(2);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Addresses are compared, not bytes: track 0 of one animation must be the very same storage as
    // track 1 of the other.
    EXPECT_EQ(first->GetTrack(0), second->GetTrack(1));
    EXPECT_EQ(first->GetTrack(1), second->GetTrack(0));
    EXPECT_EQ(first->GetBoneMap(), second->GetBoneMap());
    EXPECT_EQ(first->GetLoopMode(), kLoopModeOn);
    EXPECT_EQ(first->GetBoneMap()->GetNames().GetCount(), 2);
}

TEST_F(SkeletonAnimationResourceTest, WithoutSharingEachAnimationKeepsItsOwnCopy)
{
    std::string track = TransformTrack({{0.0f}, {kTurn}, {}, {}});
    // Sharing asked for without a manager to share through: read without it.
    for (uint8_t flags : {uint8_t(0), SkeletonAnimationResource::kStreamShare})
    {
        SCOPED_TRACE(flags);
        ASSERT_TRUE(LoadAnimations(flags, TrackData({track}), TrackData({track})));
        ASSERT_EQ(mLoaded.GetCount(), 3);
        // Equal addresses would mean one stored copy, so the addresses must differ while the bytes
        // still match what was written.
        EXPECT_NE(Loaded(1)->GetTrack(0), Loaded(2)->GetTrack(0));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Loaded(1)->GetTrack(0)), track.size()), track);
        // mLoaded holds a reference on each object. These references and the database's objects
        // have to go before the second round, or the count of 3 and the indices used by Loaded
        // would mix two loads.
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        mLoaded.Clear(true);
        mDatabase->RemoveAllObjects();
    }
}

TEST_F(SkeletonAnimationResourceTest, ACorruptTrackBlockFailsTheLoadWithAReport)
{
    SystemReportCapture reports;
    std::string track = TransformTrack({{0.0f, 0.5f}, {kTurn, keytrack::Quat{}}, {}, {}});
    std::string cut = TrackData({track});
    // The record claims more keys than its bytes hold.
    cut[8 + 2] = 100;
    // The first animation is sound, so one bad block is enough to fail the whole load.
    EXPECT_FALSE(LoadAnimations(0, TrackData({track}), cut));
    EXPECT_TRUE(SystemReportCapture::Contains("anim3")) << testing::PrintToString(SystemReportCapture::Reports());
}

TEST(SkeletonAnimationRegistration, TheKeyedKindAndTheBoneMapAreMadeByName)
{
    AnimObjectStateGuard guard;
    RegisterAnim();
    SendCreateCallback create(nullptr);
    // Asked for by name, the base kind gives no object, unlike the two classes in the table below.
    EXPECT_EQ(ClassRegistry::CreateObjectByName("SkeletonBaseAnimationResource", create), nullptr);
    struct Case
    {
        const char* mName;
        uint32_t mFlags;
        std::vector<const char*> mAttributes;
    };
    const Case cases[] = {
        {"SkeletonAnimationResource",
         SkeletonAnimationResource::kClassFlags,
         {"General.Duration", "General.Bone Map", "Alignment.Compensate Root", "Alignment.Total Distance",
          "Animation.Loop Mode"}},
        {"SkeletonAnimationBoneMap", SkeletonAnimationBoneMap::kClassFlags, {"General.Bone Map"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        CoreObject* made = ClassRegistry::CreateObjectByName(c.mName, create);
        ASSERT_NE(made, nullptr);
        // Paired with the Release at the end of the round. The descriptor is reached through the
        // object, so it is checked in between.
        made->AddRef();
        auto* descriptor = static_cast<SerializableClassDescriptor*>(made->GetClassDescriptor());
        EXPECT_EQ(descriptor->GetClassFlags(), c.mFlags);
        for (const char* attribute : c.mAttributes)
        {
            EXPECT_NE(descriptor->FindAttribute(attribute), nullptr) << attribute;
        }
        made->Release();
    }
}

namespace
{
// A streaming manager with a block pool for every resource class, current for the test.
class StreamingSetup
{
public:
    StreamingSetup()
    {
        mPool.Initialize(kPoolSize);
        mManager.SetClassProvider(&Resource::StaticClassDescriptor, &mPool, 0);
        gGlobalContext.mStreamingManager = &mManager;
    }
    ~StreamingSetup()
    {
        // The order matters: the reset gives the blocks back, the update with a frame number far
        // ahead lets the pool free them, and only then can the count be 0 and the pool shut down.
        mManager.Reset();
        // Blocks given back are freed some frames later.
        mPool.Update(static_cast<int>(gRendererFrameCounter + kLateFrames));
        EXPECT_EQ(mPool.GetAllocationCount(), 0);
        mPool.Shutdown();
        gGlobalContext.mStreamingManager = nullptr;
    }
    // The manager is given the pool's address and the global holds the manager's, so a copy would
    // leave both pointing into the first setup.
    StreamingSetup(const StreamingSetup&) = delete;
    StreamingSetup& operator=(const StreamingSetup&) = delete;

    StreamingManager mManager;
    // Members are destroyed in reverse order, so the pool goes before mManager, which therefore
    // has to have been reset by then.
    BlockPool mPool;

private:
    static constexpr uint32_t kPoolSize = 4 * BlockPool::kBlockSize;
    static constexpr uint32_t kLateFrames = 1000;
};
} // namespace

TEST_F(SkeletonAnimationResourceTest, StreamedTracksArriveInTheirBlockAndLeaveWithIt)
{
    SystemReportCapture reports;
    // The resources outlive the manager's reset, as a level's do.
    Held<SkeletonAnimationResource> animation(new SkeletonAnimationResource());
    Held<SkeletonAnimationResource> spoilt(new SkeletonAnimationResource());
    StreamingSetup streaming;
    std::string first = TransformTrack({{0.0f, 0.5f}, {kTurn, keytrack::Quat{}}, {}, {}});
    std::string second = TransformTrack({{0.0f}, {kTurn}, {}, {}});
    std::string good = TrackData({first, second});
    std::string bad = TrackData({first, second});
    // The same bad key count as in the corrupt file, again under a header that is right.
    bad[8 + 2] = 100;
    // Stream files keep each resource's data on the streaming granule, as the manager reads it.
    auto padded = [](std::string data) { return data.append((64 - data.size() % 64) % 64, '\0'); };
    // The second resource is registered at offset 64, which is right only while the first one fits
    // into a single granule.
    ASSERT_LE(good.size(), 64u);
    mDevice->SetFile("anims.CoreStream", padded(good) + padded(bad));
    // As the object-file reader leaves resources whose data lies in a stream file.
    animation->SetReferenceFlags(ObjectFlagStreamed, true);
    spoilt->SetReferenceFlags(ObjectFlagStreamed, true);
    streaming.mManager.RegisterLocation(animation.Get(), PathString("mem:anims.CoreStream"), 0,
                                        static_cast<uint32_t>(good.size()));
    streaming.mManager.RegisterLocation(spoilt.Get(), PathString("mem:anims.CoreStream"), 64,
                                        static_cast<uint32_t>(bad.size()));
    EXPECT_FALSE(animation->IsDataLoaded());

    ASSERT_EQ(streaming.mManager.LoadBlocking(animation.Get()), StreamingManager::LoadDone);
    ASSERT_EQ(animation->GetTrackCount(), 2);
    // The records stay inside the streamed block, one after the other.
    const uint8_t* block = static_cast<const uint8_t*>(animation->GetTrackBlock());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(animation->GetTrack(0), block + SkeletonAnimationResource::kTrackDataHeader);
    EXPECT_EQ(animation->GetTrack(1), animation->GetTrack(0) + first.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(animation->GetTrack(1)), second.size()), second);
    EXPECT_EQ(streaming.mPool.GetAllocationCount(), 1);

    // The pool's question before a move, then the move itself.
    uint8_t* moved = const_cast<uint8_t*>(block) + 0x100;
    // A null destination only asks, and 1 says that the block may be moved. With a destination the
    // call returns 0 and the track pointers shift by moved - block = 0x100.
    EXPECT_EQ(animation->Relocate(MemoryMove{const_cast<uint8_t*>(block), const_cast<uint8_t*>(block) + 64, nullptr}),
              1);
    const uint8_t* track = animation->GetTrack(1);
    EXPECT_EQ(animation->Relocate(MemoryMove{const_cast<uint8_t*>(block), const_cast<uint8_t*>(block) + 64, moved}), 0);
    EXPECT_EQ(animation->GetTrack(1), track + 0x100);
    EXPECT_EQ(animation->GetTrackBlock(), moved);
    // Moved back before the unload, because the pool handed out the original address and has to
    // get that one back.
    EXPECT_EQ(animation->Relocate(MemoryMove{moved, moved + 64, const_cast<uint8_t*>(block)}), 0);

    streaming.mManager.UnloadResource(animation.Get());
    EXPECT_EQ(animation->GetTrackCount(), 0);
    EXPECT_EQ(animation->GetTrackBlock(), nullptr);

    // A spoilt block is refused and given back (the manager's load ends either way).
    EXPECT_EQ(streaming.mManager.LoadBlocking(spoilt.Get()), StreamingManager::LoadDone);
    EXPECT_FALSE(spoilt->IsDataLoaded());
    // That the block really went back to the pool is checked by the allocation count in the
    // setup's destructor.
    EXPECT_EQ(spoilt->GetTrackBlock(), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("streamed tracks are refused"))
        << testing::PrintToString(SystemReportCapture::Reports());
}
