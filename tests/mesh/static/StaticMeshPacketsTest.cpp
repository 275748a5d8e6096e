/*
 * Tests the display lists that draw static mesh packets on the console's vector unit, and the
 * culling that picks those packets. The append functions write DMA tags, VIF codes and inline data
 * into a builder; the tests either decode the tags directly or replay the list to see what each
 * program start finds in memory. Vector-unit memory is used as two halves that swap at every
 * start, so constants have to reach both halves, and a caller-held upload count carries that fact
 * from one batch to the next. Packet selection is tested separately with a scripted box test.
 */
#include "mesh/static/StaticMeshPackets.h"

#include "base/system/Heap.h"
#include "host/system/GuestMemory.h"
#include "render/core/DisplayListBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

constexpr uint32_t kListBytes = 4096;
constexpr uint32_t kParameterQwords = 3;
// Differs from the parameter count, so the two uploads can be told apart by size as well as by
// destination.
constexpr uint32_t kConstantQwords = 10;
constexpr uint32_t kProgramStart = 0x14000123;
// The start codes share the top byte that marks a program start; the lower digits only have to
// differ so that the tests can tell the entries apart.
constexpr uint32_t kRestartStart = 0x14000456;
// An unpack code has its command in the top byte, the quadword count from bit 16 and the
// destination in the low ten bits. Three quadwords give 0x6C03C1B8, which goes to 0x1B8.
constexpr uint32_t kUnpackParameters = 0x6C00C1B8 | kParameterQwords << 16;
constexpr uint32_t kUnpackConstants = 0x6C00C1E4 | kConstantQwords << 16;

// One 16-byte DMA tag: identifier and quadword count from the first word, then the address, then
// the two VIF codes that travel in the tag's upper half.
struct Tag
{
    uint32_t mId;
    uint32_t mQwc;
    uint32_t mAddress;
    uint32_t mCode0;
    uint32_t mCode1;
};

// The list's tags in order; a CNT's data is stepped over.
std::vector<Tag> DecodeTags(const DisplayListBuilder& builder)
{
    std::vector<Tag> tags;
    for (const uint8_t* at = builder.mStart; at < builder.mWrite;)
    {
        uint32_t words[4];
        std::memcpy(words, at, sizeof(words));
        Tag tag{(words[0] >> kListTagIdShift) & 7, words[0] & 0xFFFF, words[1], words[2], words[3]};
        tags.push_back(tag);
        // Only a CNT has its data in the list right after the tag. The count of a REF describes
        // data stored elsewhere, so stepping by it would land in the middle of other tags.
        at += 16 + (tag.mId == kListTagCnt ? tag.mQwc * 16 : 0);
    }
    return tags;
}

class StaticMeshPacketsTest : public ::testing::Test
{
protected:
    StaticMeshPacketsTest()
    {
        // DMA tags and their data are quadwords, so the list has to start on a 16-byte boundary.
        mList = static_cast<uint8_t*>(Heap::AllocateAligned(kListBytes, 16));
        mBuilder.Begin(mList, kListBytes);
        // Lists start in half 0, the same half the replay below begins with; the two must agree.
        mBuilder.mVu1Buffer = 0;
        mUploads.mParameters = mParameters;
        mUploads.mParameterQwords = kParameterQwords;
        mUploads.mConstants = mConstants;
        mUploads.mConstantQwords = kConstantQwords;
        mUploads.mQuantisation = mQuantisation;
        // The cube is the last six quadwords, 11 to 16, of the 17 in the constant array. The
        // uploads hold pointers into the fixture, so its arrays must live as long as the uploads
        // are used.
        mUploads.mAmbientCube = mConstants + 11 * 4;
        mUploads.mPacketAddresses = mAddresses;
        mUploads.mProgramStart = kProgramStart;
    }
    ~StaticMeshPacketsTest() override { Heap::Free(mList); }

    uint8_t* mList = nullptr;
    DisplayListBuilder mBuilder{};
    uint32_t mParameters[kParameterQwords * 4] = {};
    uint32_t mConstants[17 * 4] = {};
    uint32_t mQuantisation[8] = {};
    uint32_t mAddresses[4] = {0x200000, 0x200100, 0x200200, 0x200300};
    StaticMeshBatchUploads mUploads;
};

TEST_F(StaticMeshPacketsTest, OnePacketIsCntWithUploadsThenCallThenEmptyCntWithClipFlagsAndStart)
{
    // The entry reads as clip flags 0x21 for packet index 2, so the call below must use the third
    // address.
    const VisiblePacket visible[] = {{0x21, 2}};
    int uploads = 0;
    AppendStaticMeshBatch(mBuilder, mUploads, visible, 1, uploads);

    const std::vector<Tag> tags = DecodeTags(mBuilder);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].mId, kListTagCnt);
    // Parameters, the constants' code quadword and block, the quantisation's code quadword and its two quadwords.
    EXPECT_EQ(tags[0].mQwc, kParameterQwords + 4 + kConstantQwords);
    EXPECT_EQ(tags[0].mCode0, kVifStcycl44);
    EXPECT_EQ(tags[0].mCode1, kUnpackParameters);
    uint32_t constantsCode = 0;
    // Skips the 16-byte tag and 48 bytes of parameters, then takes the last word of the code
    // quadword, at byte 76. A code placed there has its data start on the next quadword.
    std::memcpy(&constantsCode, mList + 16 + kParameterQwords * 16 + 12, 4);
    EXPECT_EQ(constantsCode, kUnpackConstants);
    EXPECT_EQ(tags[1].mId, kListTagCall);
    EXPECT_EQ(tags[1].mQwc, 0u);
    EXPECT_EQ(tags[1].mAddress, mAddresses[2]);
    EXPECT_EQ(tags[1].mCode0, kVifNop);
    EXPECT_EQ(tags[2].mId, kListTagCnt);
    EXPECT_EQ(tags[2].mQwc, 0u);
    // The called chain ends with an unpack that still waits for one word. The first code slot of
    // this empty CNT supplies it, so 0x21 is read as data and not run as a code, and the start
    // follows directly.
    EXPECT_EQ(tags[2].mCode0, 0x21u);
    EXPECT_EQ(tags[2].mCode1, kProgramStart);
    // One start has swapped the halves once, so the next batch must write to the other one.
    EXPECT_EQ(mBuilder.mVu1Buffer, kVu1BufferFlip);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(mBuilder.mOpenTag, nullptr);
}

TEST_F(StaticMeshPacketsTest, TwoBatchesOfTwoPacketsUploadTheConstantsTwiceAndParametersTwicePerBatch)
{
    const VisiblePacket visible[] = {{1, 0}, {2, 1}};
    int uploads = 0;
    AppendStaticMeshBatch(mBuilder, mUploads, visible, 2, uploads);
    AppendStaticMeshBatch(mBuilder, mUploads, visible, 2, uploads);
    // The first batch raises the count from 0 to 2, one upload for each half. The second finds
    // both halves filled and leaves the count alone.
    EXPECT_EQ(uploads, 2);

    int constantUploads = 0;
    int parameterUploads = 0;
    std::vector<uint32_t> calls;
    std::vector<std::pair<uint32_t, uint32_t>> starts;
    for (const Tag& tag : DecodeTags(mBuilder))
    {
        // Counts the copies sent by REF. The first copy is inline in a CNT's data, where the tag
        // decoder does not look.
        constantUploads += tag.mId == kListTagRef && tag.mCode1 == kUnpackConstants;
        parameterUploads += tag.mCode1 == kUnpackParameters;
        if (tag.mId == kListTagCall)
        {
            calls.push_back(tag.mAddress);
        }
        if (tag.mCode1 == kProgramStart)
        {
            starts.push_back({tag.mId, tag.mCode0});
        }
    }
    // Inline in the first batch's CNT, plus its REF; the second batch sends none.
    EXPECT_EQ(constantUploads, 1);
    // Parameters are sent again for every packet, 2 batches of 2, unlike the constants that stay
    // in place.
    EXPECT_EQ(parameterUploads, 4);
    EXPECT_EQ(calls, (std::vector<uint32_t>{mAddresses[0], mAddresses[1], mAddresses[0], mAddresses[1]}));
    // Each packet's start carries its own clip flags, after its call.
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0].second, 1u);
    EXPECT_EQ(starts[1].second, 2u);
    EXPECT_EQ(mBuilder.mVu1Buffer, 0u) << "an even number of starts per batch";
}

TEST_F(StaticMeshPacketsTest, FiveInstancesCallThePacketTwiceAndStartTheProgramFiveTimes)
{
    struct Context
    {
        uint32_t mConstants[12 * 4];
    } context{};
    // The callback captures nothing and gets its state through the data pointer. The index goes
    // into the clip word so that every instance has its own value.
    auto instanceAt = [](int index, StaticMeshInstanceUploads& out, void* data)
    {
        auto* c = static_cast<Context*>(data);
        out.mConstants = c->mConstants;
        out.mClipWord = 0x100u + uint32_t(index);
    };
    int uploads = 0;
    AppendStaticMeshInstances(mBuilder, mUploads, kRestartStart, 5, instanceAt, &context, uploads);

    int calls = 0;
    int firstEntryStarts = 0;
    int restarts = 0;
    for (const Tag& tag : DecodeTags(mBuilder))
    {
        calls += tag.mId == kListTagCall;
        firstEntryStarts += tag.mCode1 == kProgramStart;
        restarts += tag.mCode1 == kRestartStart;
    }
    // The packet is needed once in each half. After that the geometry is still there, so instances
    // three to five start at the restart entry without a call: 2 + 3 = 5 starts.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(firstEntryStarts, 2);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(uploads, 2);
    // Five swaps from half 0 end in the other half.
    EXPECT_EQ(mBuilder.mVu1Buffer, kVu1BufferFlip);
}

// What VIF1 does with a list of static mesh packets, far enough to tell what each program start finds in its half of
// vector-unit memory: the uploads the list sends there, the packet a called chain unpacked there and the clip flags
// the chain's last code (or the list's own copy of it) unpacked. A called chain is not read: it stands for its
// geometry and its closing clip-flags unpack.
class VifReplay
{
public:
    // What one half holds at the moment. It is never cleared between starts, so uploads stay
    // visible to later starts in the same half; flags of 0xFFFF mean that none have been unpacked
    // yet.
    struct Half
    {
        uint32_t mParameterQwords = 0;
        uint32_t mConstantQwords = 0;
        bool mQuantisation = false;
        bool mAmbientCube = false;
        uint32_t mClipFlags = 0xFFFF;
        uint32_t mPacket = 0;
    };
    // Keeps a copy of the half as it was at the start, since later uploads go on changing the half
    // itself.
    struct Start
    {
        uint32_t mStart;
        int mHalf;
        Half mState;
    };

    explicit VifReplay(const DisplayListBuilder& builder)
    {
        for (const uint8_t* at = builder.mStart; at < builder.mWrite;)
        {
            uint32_t words[4];
            std::memcpy(words, at, sizeof(words));
            const uint32_t id = (words[0] >> kListTagIdShift) & 7;
            const uint32_t qwc = words[0] & 0xFFFF;
            // The tag's own two codes come before anything it transfers, so they enter the stream
            // first, followed by the called chain or the data.
            mStream.push_back({false, words[2]});
            mStream.push_back({false, words[3]});
            if (id == kListTagCall)
            {
                mStream.push_back({true, words[1]});
            }
            const uint32_t dataQwords = id == kListTagCnt || id == kListTagRef ? qwc : 0;
            for (uint32_t w = 0; w < dataQwords * 4; ++w)
            {
                // Data behind a REF is not fetched. Zeros take its place, because the replay needs
                // the right number of words to step over, not their contents.
                uint32_t word = 0;
                if (id == kListTagCnt)
                {
                    std::memcpy(&word, at + 16 + 4 * w, 4);
                }
                mStream.push_back({false, word});
            }
            at += 16 + (id == kListTagCnt ? qwc * 16 : 0);
        }
        Run();
    }

    std::vector<Start> mStarts;
    Half mHalves[2];

private:
    // Either a word for the VIF or, with mChain set, the address of a called chain.
    struct Item
    {
        bool mChain;
        uint32_t mValue;
    };

    void Run()
    {
        int current = 0;
        for (size_t i = 0; i < mStream.size(); ++i)
        {
            const Item item = mStream[i];
            Half& half = mHalves[current];
            if (item.mChain)
            {
                half.mPacket = item.mValue;
                // Moves the index past the flags word as well; otherwise the loop would go on to
                // treat the flags as a code.
                half.mClipFlags = TakeClipFlags(i);
                continue;
            }
            const uint32_t code = item.mValue;
            if (code == kVifNop || code == kVifStcycl44)
            {
                continue;
            }
            if (code == ConsoleStaticMesh::kClipFlagsUnpack)
            {
                half.mClipFlags = TakeClipFlags(i);
            }
            else if (code >> 24 == kVifUnpackV4_32Command)
            {
                const uint32_t qwords = code >> 16 & 0xFF;
                // The destination alone tells the uploads apart, and an unknown one fails the test
                // rather than being passed over.
                switch (code & 0x3FF)
                {
                    case 0x1B8:
                        half.mParameterQwords = qwords;
                        break;
                    case 0x1E4:
                        half.mConstantQwords = qwords;
                        break;
                    case 0x0B5:
                        half.mQuantisation = true;
                        break;
                    case 0x1EF:
                        half.mAmbientCube = true;
                        break;
                    default:
                        ADD_FAILURE() << "an upload to " << (code & 0x3FF);
                }
                // Each vector is four 32-bit words. The loop's own increment then steps past the
                // code itself, so 3 quadwords move the index by 13 in all.
                i += qwords * 4;
            }
            else if ((code & 0xFF000000) == kVifMscal)
            {
                mStarts.push_back({code, current, half});
                // Starting a program hands its half over and directs the following uploads to the
                // other one, so the starts run in halves 0, 1, 0, 1.
                current ^= 1;
            }
            else
            {
                ADD_FAILURE() << "an unexpected code " << std::hex << code;
            }
        }
    }

    uint32_t TakeClipFlags(size_t& i)
    {
        // The flags must be a plain word in the list. The end of the stream or another chain here
        // means the unpack was left without its data.
        if (i + 1 >= mStream.size() || mStream[i + 1].mChain)
        {
            ADD_FAILURE() << "no clip flags after their unpack";
            return 0;
        }
        return mStream[++i].mValue;
    }

    static constexpr uint32_t kVifUnpackV4_32Command = 0x6C;
    std::vector<Item> mStream;
};

// A batch with a projector pass starts every packet twice: the layer passes in one half of vector-unit memory on the
// packet just called, then the projector pass in the other half, with its own parameters and the same clip flags.
// Each half holds the constants and the quantisation after the first packet; once the draw has sent them, a mesh
// with per-material light colours sends the ambient cube to each half instead.
TEST_F(StaticMeshPacketsTest, AProjectorBatchStartsEachPacketTwiceWithEachHalfHoldingItsPassUploads)
{
    constexpr uint32_t kSecondQwords = 2;
    // A start code and a parameter count of its own let the checks tell the projector pass from
    // the layer passes.
    constexpr uint32_t kSecondStart = 0x14000789;
    uint32_t secondParameters[kSecondQwords * 4] = {};
    StaticMeshProjectorPass pass;
    pass.mParameters = secondParameters;
    pass.mParameterQwords = kSecondQwords;
    pass.mProgramStart = kSecondStart;
    struct Case
    {
        const char* mName;
        std::vector<VisiblePacket> mVisible;
        int mUploadsBefore;
        bool mMaterialLightColors;
    };
    const Case cases[] = {
        {"one packet", {{0x21, 2}}, 0, false},
        {"three packets", {{0x21, 2}, {0x02, 0}, {0x04, 3}}, 0, false},
        {"two packets after the constants went", {{0x05, 1}, {0x06, 3}}, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Starts the list again in the same memory for every case, and the half goes back to 0 to
        // match a fresh replay.
        mBuilder.Begin(mList, kListBytes);
        mBuilder.mVu1Buffer = 0;
        mUploads.mMaterialLightColors = c.mMaterialLightColors;
        int uploads = c.mUploadsBefore;
        AppendStaticMeshProjectorBatch(mBuilder, mUploads, pass, c.mVisible.data(), int(c.mVisible.size()), uploads);
        // Holds for all cases: from 0 each half gets one upload, and from 2 nothing more is sent.
        EXPECT_EQ(uploads, 2);
        EXPECT_EQ(mBuilder.mVu1Buffer, 0u) << "two starts per packet";
        EXPECT_EQ(mBuilder.mOpenTag, nullptr);

        const VifReplay replay(mBuilder);
        ASSERT_EQ(replay.mStarts.size(), 2 * c.mVisible.size());
        for (size_t k = 0; k < c.mVisible.size(); ++k)
        {
            SCOPED_TRACE(k);
            // Packet k owns starts 2k and 2k + 1, so packet 1 has starts 2 and 3, again in halves
            // 0 and 1.
            const VifReplay::Start& layers = replay.mStarts[2 * k];
            const VifReplay::Start& projectors = replay.mStarts[2 * k + 1];
            EXPECT_EQ(layers.mStart, kProgramStart);
            EXPECT_EQ(projectors.mStart, kSecondStart);
            EXPECT_EQ(layers.mHalf, 0);
            EXPECT_EQ(projectors.mHalf, 1);
            EXPECT_EQ(layers.mState.mPacket, mAddresses[c.mVisible[k].mPacketIndex]);
            EXPECT_EQ(layers.mState.mClipFlags, c.mVisible[k].mClipFlags);
            EXPECT_EQ(projectors.mState.mClipFlags, c.mVisible[k].mClipFlags);
            EXPECT_EQ(layers.mState.mParameterQwords, kParameterQwords);
            EXPECT_EQ(projectors.mState.mParameterQwords, kSecondQwords);
            for (const VifReplay::Start* start : {&layers, &projectors})
            {
                // A replay begins with empty halves. When the constants went out before this list,
                // it must therefore find none of them, and the ambient cube is the sole sign of
                // the shorter upload.
                const bool sentHere = c.mUploadsBefore == 0;
                EXPECT_EQ(start->mState.mConstantQwords, sentHere ? kConstantQwords : 0u);
                EXPECT_EQ(start->mState.mQuantisation, sentHere);
                EXPECT_EQ(start->mState.mAmbientCube, c.mMaterialLightColors);
            }
        }
    }
}

// The one-packet projector batch in list tags: the layer passes' CNT, CALL and start; the projector pass's CNT, its
// REF to the constants the first CNT carries, the CNT with the clip-flags unpack, and its start.
TEST_F(StaticMeshPacketsTest, AOnePacketProjectorBatchIsLayerPassesThenParametersConstantsReferenceAndSecondStart)
{
    constexpr uint32_t kSecondQwords = 2;
    uint32_t secondParameters[kSecondQwords * 4] = {};
    const StaticMeshProjectorPass pass{secondParameters, kSecondQwords, 0x14000789};
    const VisiblePacket visible[] = {{0x21, 2}};
    int uploads = 0;
    AppendStaticMeshProjectorBatch(mBuilder, mUploads, pass, visible, 1, uploads);

    const std::vector<Tag> tags = DecodeTags(mBuilder);
    std::vector<uint32_t> ids;
    for (const Tag& tag : tags)
    {
        ids.push_back(tag.mId);
    }
    // The first three tags are the layer passes and the other four the projector pass. Comparing
    // all identifiers at once shows the whole sequence if the order ever changes.
    EXPECT_EQ(ids, (std::vector<uint32_t>{kListTagCnt, kListTagCall, kListTagCnt, kListTagCnt, kListTagRef, kListTagCnt,
                                          kListTagCnt}));
    ASSERT_EQ(tags.size(), 7u);
    EXPECT_EQ(tags[1].mAddress, mAddresses[2]);
    EXPECT_EQ(tags[2].mQwc, 0u);
    EXPECT_EQ(tags[3].mCode1, 0x6C00C1B8 | kSecondQwords << 16);
    EXPECT_EQ(tags[3].mQwc, kSecondQwords);
    // The REF reads the constant block where the first CNT carries it.
    EXPECT_EQ(tags[4].mCode1, kUnpackConstants);
    // The constants follow the 16-byte tag, 48 bytes of parameters and the 16-byte code quadword,
    // so the block starts at byte 80. Pointing at it avoids a second copy in the list.
    EXPECT_EQ(tags[4].mAddress, DmaAddr(mList + 16 + kParameterQwords * 16 + 16));
    EXPECT_EQ(tags[6].mQwc, 0u);
    // The clip-flags unpack at the end of the previous CNT takes this word as its data, as after a
    // called chain.
    EXPECT_EQ(tags[6].mCode0, 0x21u);
    EXPECT_EQ(tags[6].mCode1, pass.mProgramStart);
}

// Script and counters for the test function below: mWhole is the answer for the batch's box,
// mPacket the answer for a packet that is not outside.
struct BoxTests
{
    int mCalls = 0;
    int mWholeCalls = 0;
    int32_t mWhole = 0;
    int32_t mPacket = 0x3;
};

// A negative result means outside, zero wholly inside, and a positive one gives the clip flags of
// a crossing box. The batch's box is recognised by its marker of -1000, which no packet uses.
int32_t CountingTest(const QuantisedBox& box, void* context)
{
    auto* tests = static_cast<BoxTests*>(context);
    ++tests->mCalls;
    if (box.mMin[0] == -1000)
    {
        ++tests->mWholeCalls;
        return tests->mWhole;
    }
    // Packet 1 is outside.
    return box.mMin[0] == 1 ? -1 : tests->mPacket;
}

TEST(StaticMeshVisiblePacketsTest, BatchesOfFourOrMorePacketsAreCulledWholeFirst)
{
    struct Case
    {
        const char* mName;
        uint16_t mPackets;
        bool mClipping;
        int32_t mWhole;
        int mExpectedCount;
        int mExpectedWholeCalls;
        uint32_t mExpectedUnion;
    };
    // Packet 1 always tests as outside, so the counts show which path ran. Three packets leave 2
    // and four crossing ones leave 3, while a batch wholly inside keeps all 4 because its packets
    // are not tested. The crossing batch's own 0x40 must not enter the union, which gathers the
    // packets' flags alone.
    const Case cases[] = {
        {"three packets are tested one by one", 3, true, -1, 2, 0, 0x3},
        {"four packets outside", 4, true, -1, 0, 1, 0},
        {"four packets wholly inside", 4, true, 0, 4, 1, 0},
        {"four packets crossing", 4, true, 0x40, 3, 1, 0x3},
        {"no clipping", 4, false, -1, 4, 0, 0},
    };
    QuantisedBox bounds[4];
    for (int j = 0; j < 4; ++j)
    {
        // The box's first minimum doubles as the packet's number, which is how the test function
        // knows packet 1.
        bounds[j].mMin[0] = static_cast<int16_t>(j);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        StaticMeshBatch batch;
        batch.mPacketCount = c.mPackets;
        batch.mBox.mMin[0] = -1000;
        batch.mPacketBounds = bounds;
        BoxTests tests;
        tests.mWhole = c.mWhole;
        VisiblePacket visible[4];
        uint32_t clipUnion = 0;
        const int count = SelectVisiblePackets(batch, c.mClipping, CountingTest, &tests, visible, clipUnion);
        EXPECT_EQ(count, c.mExpectedCount);
        EXPECT_EQ(tests.mWholeCalls, c.mExpectedWholeCalls);
        EXPECT_EQ(clipUnion, c.mExpectedUnion);
        // Indices must rise strictly, so packets keep their order in the batch and none is listed
        // twice.
        for (int i = 1; i < count; ++i)
        {
            EXPECT_LT(visible[i - 1].mPacketIndex, visible[i].mPacketIndex);
        }
    }
}

} // namespace
