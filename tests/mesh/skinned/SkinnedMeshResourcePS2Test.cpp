#include "mesh/skinned/SkinnedMeshResourcePS2.h"

#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "mesh/drawable/MeshRegistration.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/MaterialPasses.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/Held.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/SkinnedMeshRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Puts the regular skinned mesh's own create function back, so that other tests make the plain class again.
class CreateFunctionGuard
{
public:
    CreateFunctionGuard()
    {
        RegularSkinnedMeshResource::StaticClassDescriptor.EnsureRegistered();
        mSaved = RegularSkinnedMeshResource::StaticClassDescriptor.GetCreateFunction();
    }
    ~CreateFunctionGuard()
    {
        ClassDescriptor& regular = RegularSkinnedMeshResource::StaticClassDescriptor;
        regular.SetCreateFunction(mSaved, regular.GetRttiNode());
    }

private:
    ClassDescriptor::CreateFunction mSaved;
};

TEST(SkinnedMeshResourcePS2Test, OnceInstalledTheRegularSkinnedClassMakesConsoleMeshes)
{
    MeshWorldStateGuard world;
    CreateFunctionGuard restore;
    ClassRegistry::RegisterClasses(kMeshClasses);
    InstallSkinnedMeshResourcePS2();

    SendCreateCallback create(nullptr);
    Held<CoreObject> object(ClassRegistry::CreateObjectByName("RegularSkinnedMeshResource", create));
    auto* mesh = object.Get() != nullptr ? RttiCast<SkinnedMeshResourcePS2>(object.Get()) : nullptr;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetClassDescriptor(), &RegularSkinnedMeshResource::StaticClassDescriptor);
    EXPECT_TRUE(mesh->IsStreamable());
    EXPECT_EQ(mesh->GetMemorySize(), uint32_t(sizeof(SkinnedMeshResourcePS2)));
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
    EXPECT_FALSE(mesh->StreamStep(StreamComplete, &chunks, 0));
}

TEST(SkinnedMeshResourcePS2Test, AnObjectFileRecordLoadsCachedAndRelocated)
{
    MeshWorldStateGuard world;
    CreateFunctionGuard restore;
    MountTableGuard mounts;
    ClassRegistry::RegisterClasses(kMeshClasses);
    InstallSkinnedMeshResourcePS2();
    ObjectDatabase database;
    gGlobalContext.mDatabase = &database;

    PackedSkinnedMesh source;
    source.mBatches.resize(1);
    PackedBone bone;
    bone.mExtent = {1.0f, 1.0f, 1.0f};
    source.mBatches[0].mElements.push_back({MakeEmptyElementChain(), {bone}});
    source.mBatches[0].mElements.push_back({MakeEmptyElementChain(), {bone, bone}});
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
    EXPECT_EQ(mesh->GetMemorySize(), sizeof(SkinnedMeshResourcePS2) + data.GetMemorySize());
    database.RemoveAllObjects();
    for (CoreObject* loadedObject : loaded)
    {
        loadedObject->Release();
    }
    gGlobalContext.mDatabase = nullptr;
}

TEST(SkinnedMeshResourcePS2Test, TheProjectorScanCountsSlotsUpToTheFirstEmptyAndMarksBackTestingProjectors)
{
    HwLayer plain;
    HwLayer backTest;
    backTest.mTexCoordSource = kProjectionBackTestSource;
    const HwLayer* layers[] = {&backTest, &plain};
    const ProjectorTable table{2, layers};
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
        const SkinnedProjectors scan = ScanSkinnedProjectors(lights, &table);
        EXPECT_EQ(scan.mKeyByte, c.mKeyByte);
        EXPECT_EQ(scan.mCount, c.mCount);
        for (int slot = 0; slot < scan.mCount; ++slot)
        {
            const uint8_t index = c.mSlots[slot];
            EXPECT_EQ(scan.mLayers[slot], index < 2 ? layers[index] : nullptr);
            float qword[4];
            std::memcpy(qword, &scan.mQwords[slot], sizeof(qword));
            EXPECT_EQ(qword[0], -1.0f);
            EXPECT_EQ(qword[2], 2.0f);
        }
    }
    // Without the frame's projectors no slot is used.
    LightingRecord lights;
    lights.mProjectorSlots[0] = 0;
    EXPECT_EQ(ScanSkinnedProjectors(lights, nullptr).mKeyByte, 0u);
}

} // namespace
