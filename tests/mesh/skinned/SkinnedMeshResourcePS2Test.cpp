/*
 * Checks the console skinned mesh from creation and record loading to finished pictures. The first
 * tests make or load a mesh under guards that put changed globals back, then look at its class,
 * its memory size and whether its data counts as cached. One test feeds slot lists to the
 * projector scan alone. The two fixtures pack a small mesh, read it back from bytes, give its
 * first batch a material and the mesh a skeleton, and draw records with it: one measures display
 * list bytes and program keys, the other compares pictures. The create function guards must exist
 * before RegisterMeshSkinned runs, or they would save the replaced function.
 */
#include "mesh/skinned/SkinnedMeshResourcePS2.h"

#include "base/files/FileSystem.h"
#include "base/math/ConvexVolume.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/Vu1ClipModules.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "tests/mesh/ConsoleDrawTestSupport.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/Held.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/SkinnedMeshPacker.h"
#include "tools/meshpack/SkinnedMeshRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

TEST(SkinnedMeshResourcePS2Test, OnceInstalledTheRegularSkinnedClassMakesConsoleMeshes)
{
    // The guards come before the registration because they save the state it changes; as locals
    // they are destroyed in reverse order, after the mesh declared below them has gone.
    MeshWorldStateGuard world;
    SkinnedCreateFunctionGuard restore;
    RenderHooksGuard hooks;
    CreateFunctionGuard staticCreate;
    RegisterMeshSkinned();

    SendCreateCallback create(nullptr);
    // The object is asked for by the regular class's name, so getting the console type back shows
    // that the installed create function ran. The descriptor still has to be the regular one, as
    // the check below requires.
    Held<CoreObject> object(ClassRegistry::CreateObjectByName("RegularSkinnedMeshResource", create));
    auto* mesh = object.Get() != nullptr ? RttiCast<SkinnedMeshResourcePS2>(object.Get()) : nullptr;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetClassDescriptor(), &RegularSkinnedMeshResource::StaticClassDescriptor);
    EXPECT_TRUE(mesh->IsStreamable());
    // Nothing to load yet: a new mesh counts as cached.
    EXPECT_TRUE(mesh->IsDataLoaded());
    // With no blocks, the size is the fixed 96 bytes that the other size tests add their data to.
    EXPECT_EQ(mesh->GetMemorySize(), 96u);
    for (const char* name :
         {"SkinnedMeshResource", "LodSkinnedMeshResource", "MultiSkinnedMeshResource", "SkinnedMeshInstance"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(ClassRegistry::FindClass(String(name)), nullptr);
    }
    // A mesh with nothing cached draws nothing, whatever the record carries.
    DrawRecord record;
    RenderView view;
    mesh->DrawRecord(&view, record);
    Array<ReadChunk> chunks;
    // With nothing to load the step reports false even when it is told that a read completed.
    EXPECT_FALSE(mesh->StreamStep(StreamComplete, &chunks, 0));
}

TEST(SkinnedMeshResourcePS2Test, MemorySizeIsTheConsoleRecordPlusItsBlocks)
{
    MeshWorldStateGuard world;
    SkinnedCreateFunctionGuard restore;
    RenderHooksGuard hooks;
    CreateFunctionGuard staticCreate;
    RegisterMeshSkinned();

    // A streamed record: blocks of 4096 and 1024 bytes (their data left to the streaming manager), no batches and
    // the flags.
    std::vector<uint8_t> record(4 * 4 + 3 + 1, 0);
    // Two blocks, their two sizes, then zero batches. These words fill the first 16 of the 20
    // bytes and the remaining four stay zero.
    const uint32_t words[] = {2, 4096, 1024, 0};
    std::memcpy(record.data(), words, sizeof(words));
    // The source is marked as streamed, which is why the record can give block sizes with no block
    // bytes behind them.
    ConsoleStaticMeshByteSource source(record.data(), record.size(), true);
    Held<SkinnedMeshResourcePS2> mesh(new SkinnedMeshResourcePS2());
    ASSERT_TRUE(mesh->GetData().Read(source));
    // The block sizes count although none of their data is in memory: 96 + 4096 + 1024 = 5216.
    EXPECT_EQ(mesh->GetMemorySize(), 96u + 4096u + 1024u);
}

TEST(SkinnedMeshResourcePS2Test, AnObjectFileRecordLoadsCachedAndRelocated)
{
    MeshWorldStateGuard world;
    SkinnedCreateFunctionGuard restore;
    MountTableGuard mounts;
    RenderHooksGuard hooks;
    CreateFunctionGuard staticCreate;
    RegisterMeshSkinned();
    ObjectDatabase database;
    // The global points at a local, so it is set back to null at the end of the test, before the
    // database goes out of scope.
    gGlobalContext.mDatabase = &database;

    PackedSkinnedMesh source;
    source.mBatches.resize(1);
    PackedBone bone;
    bone.mExtent = {1.0f, 1.0f, 1.0f};
    // One element with a single bone and one with two, so that the count read back for element 1
    // differs from that of element 0.
    source.mBatches[0].mElements.push_back({MakeEmptyElementChain(), {bone}});
    source.mBatches[0].mElements.push_back({MakeEmptyElementChain(), {bone, bone}});
    // Written as not streamed, so the block data travels inside the record and the mesh is cached
    // as soon as the file is read.
    const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(source, false);
    CoreFileWriter writer;
    CoreFileWriter::Object& object = writer.AddRecord("RegularSkinnedMeshResource").AddObject(1);
    object.OwnData().Bytes(std::string(bytes.mRecord.begin(), bytes.mRecord.end()));
    std::string file;
    std::string error;
    ASSERT_TRUE(writer.Build(file, error)) << error;
    auto* device = new MemoryFileDevice("mem:");
    device->SetFile("figure.core", file);
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    Array<CoreObject*> loaded;
    ASSERT_TRUE(ReadBinaryFile("mem:figure.core", &database, nullptr, &loaded, nullptr, nullptr));
    ASSERT_EQ(loaded.GetCount(), 1);

    auto* mesh = RttiCast<SkinnedMeshResourcePS2>(loaded[0]);
    ASSERT_NE(mesh, nullptr);
    const ConsoleSkinnedMesh& data = mesh->GetData();
    EXPECT_TRUE(data.IsCached());
    ASSERT_EQ(data.GetBatches().GetCount(), 1);
    EXPECT_EQ(data.GetBatches()[0]->mBoneCounts[1], 2);
    // The expected size is built from the loaded data's own figure, so the test doesn't depend on
    // how large the packer makes the blocks.
    EXPECT_EQ(mesh->GetMemorySize(), 96u + data.GetMemorySize());
    // The database lets go of the objects first, then the references that came with the loaded
    // array are given up one by one. The mesh and data references above must not be used after
    // this.
    database.RemoveAllObjects();
    for (CoreObject* loadedObject : loaded)
    {
        loadedObject->Release();
    }
    gGlobalContext.mDatabase = nullptr;
}

TEST(SkinnedMeshResourcePS2Test, TheProjectorScanCountsSlotsUpToTheFirstEmptyAndMarksBackTestingAndClippingProjectors)
{
    // The plain projector clips to its frustum: its slot asks the program to clip against its planes.
    HwLayer plain;
    plain.ShareClipVolume(ConvexVolume::CreateShared(ConvexVolume()));
    HwLayer backTest;
    backTest.mTexCoordSource = kProjectionBackTestSource;
    // Index 0 is the back-testing projector and index 1 the clipping one; the slot values below
    // are indices into this array.
    const HwLayer* layers[] = {&backTest, &plain};
    const ProjectorTable table{2, layers};
    // The low four bits of the key byte hold the count of used slots and the high four mark the
    // slots with a back-testing projector. For {1, 0, empty, 0} two slots are used and slot 1
    // names projector 0, so the byte is 0x20 | 2 = 0x22. For {1, 7, 0, empty} slot 2 is marked:
    // 0x40 | 3 = 0x43.
    struct Case
    {
        uint8_t mSlots[LightingRecord::kSlotCount];
        uint32_t mKeyByte;
        int mCount;
    } cases[] = {
        {{0, LightingRecord::kEmptySlot, 1, 1}, 0x11, 1},
        {{1, 0, LightingRecord::kEmptySlot, 0}, 0x22, 2},
        // A slot naming no projector of the frame is still a used slot, with no layer.
        {{1, 7, 0, LightingRecord::kEmptySlot}, 0x43, 3},
        {{LightingRecord::kEmptySlot, 0, 0, 0}, 0x00, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mKeyByte);
        LightingRecord lights;
        std::memcpy(lights.mProjectorSlots, c.mSlots, sizeof(c.mSlots));
        const ConsoleProjectors scan = ScanConsoleProjectors(lights, &table);
        EXPECT_EQ(scan.mKeyByte, c.mKeyByte);
        EXPECT_EQ(scan.mCount, c.mCount);
        // Gathers the expected requests of the used slots, to compare with the scan's combined
        // word after the loop.
        uint32_t requests = 0;
        for (int slot = 0; slot < scan.mCount; ++slot)
        {
            const uint8_t index = c.mSlots[slot];
            EXPECT_EQ(scan.mLayers[slot], index < 2 ? layers[index] : nullptr);
            // The qword mixes types: its first and third words are read as floats through a copy,
            // while the fourth is compared as an integer.
            float qword[4];
            std::memcpy(qword, &scan.mQwords[slot], sizeof(qword));
            EXPECT_EQ(qword[0], -1.0f);
            EXPECT_EQ(qword[2], 2.0f);
            // Clipping shows up here and not in the key byte. In the second case slot 0 carries
            // the request and slot 1 carries zero, so the combined word is the request.
            const uint32_t request = index == 1 ? kVuClipWordRequest : 0;
            EXPECT_EQ(scan.mQwords[slot].mWords[3], request);
            requests |= request;
        }
        EXPECT_EQ(scan.mClipRequests, requests);
    }
    // Without the frame's projectors no slot is used.
    LightingRecord lights;
    // Slot 0 names a projector that would count if a table were given, so the zero key comes from
    // the null table alone.
    lights.mProjectorSlots[0] = 0;
    EXPECT_EQ(ScanConsoleProjectors(lights, nullptr).mKeyByte, 0u);
}

// A started frame and a cached two-element skinned mesh whose
// batch draws with its own one-layer material, posed by a two-bone skeleton at rest; everything put back afterwards.
class SkinnedDrawTest : public ConsoleDrawTest
{
protected:
    SkinnedDrawTest()
    {
        // The scene is begun in the constructor, so each test starts with the frame builder ready
        // to take draws.
        BeginScene();
        for (Material* material : {&mBatchMaterial, &mOverride})
        {
            // The materials are members and not heap objects. This reference belongs to the
            // fixture, so that a release by the mesh can't be the last one.
            material->AddRef();
            Material::Layer layer;
            layer.mState.mBlendMode = kBlendWrite;
            layer.mState.mAlphaValue = 255;
            EXPECT_TRUE(material->InsertLayer(0, layer));
            // The summary is brought up to date after the layer is inserted, since it describes
            // the layers present at the time of the call.
            material->UpdateLayerSummary();
        }
        PackedSkinnedMesh source;
        source.mBatches.resize(1);
        PackedBone bone;
        bone.mExtent = {1.0f, 1.0f, 1.0f};
        PackedBone second = bone;
        // The second element needs both bones of the skeleton, so drawing it takes a matrix other
        // than that of the first bone.
        second.mBone = 1;
        source.mBatches[0].mElements.push_back({MakeEmptyElementChain(), {bone}});
        source.mBatches[0].mElements.push_back({MakeEmptyElementChain(), {bone, second}});
        // Kept in a member and not a local, so that the bytes outlast the constructor.
        mRecordBytes = WriteSkinnedMeshRecord(source, false).mRecord;
        ConsoleStaticMeshByteSource bytes(mRecordBytes.data(), mRecordBytes.size(), false);
        EXPECT_TRUE(mMesh->GetData().Read(bytes));
        // One more reference, for the batch's use of the material, on top of the fixture's own.
        mBatchMaterial.AddRef();
        mMesh->GetData().GetBatches()[0]->mMaterial = &mBatchMaterial;
        mMesh->SetSkeleton(mSkeleton.Get());
        mRecord.mWorldMatrix = Matrix4x4::Identity;
        mRecord.mBounds = Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
        // The record keeps the address of the matrices and not a copy, so the pose has to be a
        // member that lives through the test's draws.
        SkinnedMeshResource::SetBoneMatrices(mRecord, mPose);
    }
    // The keys of the material's cached programs.
    static std::vector<uint64_t> Keys(Material& material)
    {
        std::vector<uint64_t> keys;
        const ProgramReferenceList& cache = material.GetProgramCache();
        for (int i = 0; i < cache.GetCount(); ++i)
        {
            keys.push_back(cache[i].mKey);
        }
        return keys;
    }

    Material mBatchMaterial;
    Material mOverride;
    Held<Skeleton> mSkeleton{MakeChainSkeleton({Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)})};
    Held<SkinnedMeshResourcePS2> mMesh{new SkinnedMeshResourcePS2()};
    std::vector<uint8_t> mRecordBytes;
    // One matrix for each bone of the two-bone skeleton.
    Matrix4x4 mPose[2] = {Matrix4x4::Identity, Matrix4x4::Identity};
    ::DrawRecord mRecord;
};

TEST_F(SkinnedDrawTest, EveryBatchDrawsWithTheRecordsOverrideUnderASkinnedProgramKey)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    // One layer, the skinned bit, nothing else: the object is wholly in view, unlit and unfogged.
    const uint64_t key = ConsoleProgramKey::Make(1, ConsoleProgramKey::kSkinned, 0);

    uint32_t before = builder.GetBytesWritten();
    mMesh->DrawRecord(nullptr, mRecord);
    // The cache is filled by drawing, so the one key found shows both that the batch's material
    // was used and which program it asked for.
    EXPECT_EQ(Keys(mBatchMaterial), std::vector<uint64_t>{key});
    EXPECT_GT(builder.GetBytesWritten(), before);

    SkinnedMeshResource::SetMaterialOverride(mRecord, &mOverride);
    before = builder.GetBytesWritten();
    mMesh->DrawRecord(nullptr, mRecord);
    EXPECT_EQ(Keys(mOverride), std::vector<uint64_t>{key});
    // The batch's material gained no key from the second draw; the override's own cache above is
    // what shows which material drew.
    EXPECT_EQ(Keys(mBatchMaterial).size(), 1u);
    EXPECT_GT(builder.GetBytesWritten(), before);
    // Any report captured during the draws fails the test with its own text.
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}

TEST_F(SkinnedDrawTest, AnOutsideRecordOrAMaterialWithoutLayersSendsNoElements)
{
    // The transform and scissor go out before the box test; an element would add its call and bone matrices.
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    // Measures one draw as the growth of the frame builder, so that draws can be compared whatever
    // was written earlier.
    auto bytesOfDraw = [&](::DrawRecord& record)
    {
        const uint32_t before = builder.GetBytesWritten();
        mMesh->DrawRecord(nullptr, record);
        return builder.GetBytesWritten() - before;
    };
    ::DrawRecord outside = mRecord;
    // Matrix and bounds are moved together: a centre at y -40 with a half size of 1 gives -41 to
    // -39.
    outside.mWorldMatrix.SetRow3(3, Vector3(0.0f, -40.0f, 0.0f));
    outside.mBounds = Box(Vector3(-1.0f, -41.0f, -1.0f), Vector3(1.0f, -39.0f, 1.0f));
    // The baseline for the comparisons below: what a draw costs when no element follows. The empty
    // program cache shows that the record was dropped before a program was looked up.
    const uint32_t stateOnly = bytesOfDraw(outside);
    EXPECT_EQ(mBatchMaterial.GetProgramCache().GetCount(), 0);

    Material empty;
    empty.AddRef();
    ::DrawRecord emptyOverride = mRecord;
    SkinnedMeshResource::SetMaterialOverride(emptyOverride, &empty);
    // The record is in view here, so equal byte counts mean that a material without layers sends
    // nothing beyond that baseline.
    EXPECT_EQ(bytesOfDraw(emptyOverride), stateOnly);
    EXPECT_EQ(empty.GetProgramCache().GetCount(), 0);

    // Qwords turned into bytes: two elements, each counted as two qwords plus the matrices of two
    // bones, at 16 bytes a qword. It serves as a lower bound and not as the exact size of the
    // draw.
    const uint32_t twoElements = 2 * (2 + 2 * kSkinnedBoneQwords) * 16;
    EXPECT_GT(bytesOfDraw(mRecord), stateOnly + twoElements);
}

// A bent quad: two unit squares side by side in the x-z plane facing -y, the first on bone 0 and the second on bone 1
// (one unit along x, so both squares span x 0 to 1 in their bones' bind space), two triangles each.
std::vector<SkinnedPackTriangle> BentQuad()
{
    std::vector<SkinnedPackTriangle> triangles;
    for (uint32_t bone = 0; bone < 2; ++bone)
    {
        // Corners in order round the square. For a, b, c the cross product of b - a = (1, 0, 0)
        // and c - a = (1, 0, 1) is (0, -1, 0), which gives the facing towards -y.
        const std::array<float, 3> a = {0.0f, 0.0f, -0.5f};
        const std::array<float, 3> b = {1.0f, 0.0f, -0.5f};
        const std::array<float, 3> c = {1.0f, 0.0f, 0.5f};
        const std::array<float, 3> d = {0.0f, 0.0f, 0.5f};
        // All three corners follow the same bone, so each square moves rigidly and the bend falls
        // on the line between them. The two triangles share the diagonal from a to c.
        triangles.push_back({{a, b, c}, {bone, bone, bone}, 0});
        triangles.push_back({{a, c, d}, {bone, bone, bone}, 0});
    }
    return triangles;
}

// Draws the bent quad through the whole path from packer to picture. The mesh and skeleton stay
// the same between poses, and only the matrices handed to DrawAt's record differ.
class SkinnedGoldenTest : public ConsoleDrawTest
{
protected:
    SkinnedGoldenTest()
    {
        mMaterial.AddRef();
        Material::Layer layer;
        layer.mState.mBlendMode = kBlendWrite;
        layer.mState.mCullMode = 0;
        layer.mState.mAlphaValue = 255;
        EXPECT_TRUE(mMaterial.InsertLayer(0, layer));
        mMaterial.UpdateLayerSummary();
        const PackedSkinnedMesh source = PackSkinnedMesh(BentQuad());
        mRecordBytes = WriteSkinnedMeshRecord(source, false).mRecord;
        ConsoleStaticMeshByteSource bytes(mRecordBytes.data(), mRecordBytes.size(), false);
        EXPECT_TRUE(mMesh->GetData().Read(bytes));
        mMaterial.AddRef();
        mMesh->GetData().GetBatches()[0]->mMaterial = &mMaterial;
        mMesh->SetSkeleton(mSkeleton.Get());
    }

    // Draws one complete scene with the second bone turned by the given angle and returns its
    // picture. Each call begins and ends its own scene, so a test can take several pictures.
    GsPicture DrawAt(float bend)
    {
        RenderTarget* target = BeginScene();
        Matrix4x4 pose[2] = {Matrix4x4::Identity, Matrix4x4::Identity};
        pose[1].SetRotationY(bend);
        // The translation is written after the rotation, so the bone's origin is at x = 1 whatever
        // the angle. At angle 0 the second square then covers x 1 to 2 and continues the first; a
        // turn about y swings it round that origin within the x-z plane.
        pose[1].SetRow3(3, Vector3(1.0f, 0.0f, 0.0f));
        ::DrawRecord record;
        record.mWorldMatrix = Matrix4x4::Identity;
        // Moves the strip, which spans x 0 to 2 at rest, to -1 to 1, so that the hinge lies at the
        // world origin.
        record.mWorldMatrix.SetRow3(3, Vector3(-1.0f, 0.0f, 0.0f));
        // Wide enough for any bend: the far corners of the second square are about 1.12 from the
        // hinge, so the box test can't reject a pose.
        record.mBounds = Box(Vector3(-3.0f, -2.0f, -2.0f), Vector3(3.0f, 2.0f, 2.0f));
        // The matrices are a local array that the record only points to, so the draw has to happen
        // before this function returns.
        SkinnedMeshResource::SetBoneMatrices(record, pose);
        mMesh->DrawRecord(nullptr, record);
        return EndScene(*target);
    }

    Material mMaterial;
    Held<Skeleton> mSkeleton{MakeChainSkeleton({Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)})};
    Held<SkinnedMeshResourcePS2> mMesh{new SkinnedMeshResourcePS2()};
    std::vector<uint8_t> mRecordBytes;
};

TEST_F(SkinnedGoldenTest, TheTwoBoneBentQuadMatchesItsGoldensAtTwoPoses)
{
    ExpectGolden("mesh/skinned_bent_quad_rest", DrawAt(0.0f));
    ExpectGolden("mesh/skinned_bent_quad_bent", DrawAt(0.8f));
    // Comes last so that it covers both scenes.
    ExpectCleanRun();
}

} // namespace
