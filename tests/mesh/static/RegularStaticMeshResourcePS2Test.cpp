/*
 * Checks how the console's regular static mesh is created, measured and loaded. The tests climb
 * from an empty mesh made by the class registry, through a record read straight from bytes, to
 * whole object files built in memory and read back through a mounted device. Tests that load files
 * point the global context at a local database, and clear that pointer again once the database is
 * emptied and the loaded objects are released. The guards in each test stand ahead of
 * RegisterMesh, so they are in place before it changes global state.
 */
#include "mesh/static/RegularStaticMeshResourcePS2.h"

#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "host/system/GuestMemory.h"
#include "mesh/MeshLibrary.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "render/material/Material.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/Held.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/StaticMeshObjectFile.h"
#include "tools/meshpack/StaticMeshRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Creation goes by the base class's name yet must yield the console type. The object still reports
// the base's descriptor, which is why the lookup by name further down can search with
// RegularStaticMeshResource's descriptor and cast the result.
TEST(RegularStaticMeshResourcePS2Test, OnceInstalledTheRegularMeshClassMakesConsoleMeshes)
{
    MeshWorldStateGuard world;
    CreateFunctionGuard restore;
    RenderHooksGuard hooks;
    RegisterMesh();

    SendCreateCallback create(nullptr);
    Held<CoreObject> object(ClassRegistry::CreateObjectByName("RegularStaticMeshResource", create));
    ASSERT_NE(object.Get(), nullptr);
    auto* mesh = RttiCast<RegularStaticMeshResourcePS2>(object.Get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetClassDescriptor(), &RegularStaticMeshResource::StaticClassDescriptor);
    EXPECT_TRUE(mesh->IsStreamable());
    EXPECT_FALSE(mesh->IsDataLoaded());
    // This is the size with no blocks; the other size checks build on the same 208.
    EXPECT_EQ(mesh->GetMemorySize(), 208u);
    EXPECT_NE(ClassRegistry::FindClass(String("SkyBox")), nullptr);
    // Not cached: nothing to move, and an arrival without a started load is refused.
    EXPECT_EQ(mesh->Relocate(MemoryMove{mesh, nullptr, nullptr}), 0);
    Array<ReadChunk> chunks;
    EXPECT_FALSE(mesh->StreamStep(StreamComplete, &chunks, 0));
}

// The expected size is 208 for the mesh itself plus 4096 and 1024 for the blocks, which gives
// 5328. Block sizes count as soon as the record is read, even though the data is not loaded yet.
TEST(RegularStaticMeshResourcePS2Test, MemorySizeIsTheConsoleRecordPlusItsBlocks)
{
    MeshWorldStateGuard world;
    CreateFunctionGuard restore;
    RenderHooksGuard hooks;
    RegisterMesh();

    // A streamed record: blocks of 4096 and 1024 bytes (their data left to the streaming manager), no batches, the
    // flags and the quantisation.
    std::vector<uint8_t> record(4 * 4 + 3 + 1 + 64 + 16, 0);
    // In order: the block count, the two block sizes and the batch count. They fill the first 16
    // of the record's 100 bytes, and the rest stays zero.
    const uint32_t words[] = {2, 4096, 1024, 0};
    std::memcpy(record.data(), words, sizeof(words));
    ConsoleStaticMeshByteSource source(record.data(), record.size(), true);
    Held<RegularStaticMeshResourcePS2> mesh(new RegularStaticMeshResourcePS2());
    ASSERT_TRUE(mesh->GetData().Read(source));
    EXPECT_FALSE(mesh->IsDataLoaded());
    EXPECT_EQ(mesh->GetMemorySize(), 5328u);
}

// An object file holding one regular mesh whose own data is a record of six packets in one batch, its chains
// spread over three blocks.
std::string MeshFile(const StaticMeshRecordBytes& bytes)
{
    CoreFileWriter writer;
    CoreFileWriter::Object& mesh = writer.AddRecord("RegularStaticMeshResource").AddObject(1);
    mesh.OwnData().Bytes(std::string(bytes.mRecord.begin(), bytes.mRecord.end()));
    std::string file;
    std::string error;
    EXPECT_TRUE(writer.Build(file, error)) << error;
    return file;
}

// Covers the path from file to memory: after loading, each packet address must point into the
// block that the batch names for that packet.
TEST(RegularStaticMeshResourcePS2Test, AnObjectFileRecordLoadsCachedWithItsTablesRelocated)
{
    MeshWorldStateGuard world;
    CreateFunctionGuard restore;
    MountTableGuard mounts;
    RenderHooksGuard hooks;
    RegisterMesh();
    ObjectDatabase database;
    gGlobalContext.mDatabase = &database;

    PackedStaticMesh source;
    source.mBatches.resize(1);
    for (int i = 0; i < 6; ++i)
    {
        PackedPacket packet;
        packet.mChain = MakeEmptyPacketChain();
        source.mBatches[0].mPackets.push_back(packet);
    }
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(source, 64, false);
    auto* device = new MemoryFileDevice("mem:");
    device->SetFile("cube.core", MeshFile(bytes));
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    Array<CoreObject*> loaded;
    // The path here is complete, with device and extension, so the cache root plays no part.
    ASSERT_TRUE(ReadBinaryFile("mem:cube.core", &database, nullptr, &loaded, nullptr, nullptr));
    ASSERT_EQ(loaded.GetCount(), 1);

    auto* mesh = RttiCast<RegularStaticMeshResourcePS2>(loaded[0]);
    ASSERT_NE(mesh, nullptr);
    const ConsoleStaticMesh& data = mesh->GetData();
    EXPECT_TRUE(data.IsCached());
    EXPECT_TRUE(mesh->IsDataLoaded());
    ASSERT_EQ(data.GetBlocks().GetCount(), static_cast<int>(bytes.mBlocks.size()));
    ASSERT_EQ(data.GetBatches().GetCount(), 1);
    const StaticMeshBatch& batch = *data.GetBatches()[0];
    for (uint32_t j = 0; j < batch.mPacketCount; ++j)
    {
        // mPacketBlocks gives an index into the mesh's block list, not an address. The range
        // checked is half open: a block of 64 bytes at 0x1000 accepts 0x1000 to 0x103F and refuses
        // 0x1040.
        const ResourceMemoryBlock& block = *data.GetBlocks()[batch.mPacketBlocks[j]];
        EXPECT_GE(batch.mPacketAddresses[j], GuestAddr(block.mAddress)) << j;
        EXPECT_LT(batch.mPacketAddresses[j], GuestAddr(block.mAddress) + block.mSize) << j;
    }
    EXPECT_EQ(mesh->GetMemorySize(), 208u + data.GetMemorySize());
    // The database is emptied while the loaded list still holds its objects; their references are
    // dropped after that.
    database.RemoveAllObjects();
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
    gGlobalContext.mDatabase = nullptr;
}

// The object file meshpack writes for a mesh: the mesh loads by name, cached, with its bounds, and each batch holds
// the material the file made for its index.
TEST(RegularStaticMeshResourcePS2Test, MeshpackObjectFileLoadsTheMeshByNameWithItsMaterials)
{
    MeshWorldStateGuard world;
    CreateFunctionGuard restore;
    MountTableGuard mounts;
    RenderHooksGuard hooks;
    RegisterMesh();
    ObjectDatabase database;
    gGlobalContext.mDatabase = &database;

    // Two triangles of material 0 and one of material 2.
    std::vector<PackTriangle> triangles(3);
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        // Triangle t spans x from t to t + 1, so the three together reach from 0 to 3, matching
        // the bounds given below.
        const float x = float(t);
        triangles[t].mCorners = {{{x, 0.0f, 0.0f}, {x + 1.0f, 0.0f, 0.0f}, {x, 0.0f, 1.0f}}};
        // The materials run 0, 2, 0. The two triangles of material 0 are not neighbours, so
        // getting two batches below shows that triangles are gathered by material and not by runs.
        triangles[t].mMaterial = uint16_t(t == 1 ? 2 : 0);
    }
    const PackedStaticMesh packed = PackStaticMesh(triangles);
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(packed, 0x8000, false);
    const float bounds[6] = {0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 1.0f};
    std::string file;
    std::string error;
    ASSERT_TRUE(BuildStaticMeshObjectFile("strip", packed, bytes, bounds, {}, file, error)) << error;
    auto* device = new MemoryFileDevice("mem:");
    device->SetFile("meshes/strip.Core", file);
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    ResourceLocator& locator = ResourceLocator::GetGlobal();
    const PathString savedRoot = locator.GetCacheRoot();
    locator.SetCacheRoot("mem:");
    Array<CoreObject*> loaded;
    // With "mem:" as the cache root, this short name finds the file stored as "meshes/strip.Core".
    const bool read = LoadBinaryFile(PathString("meshes/strip"), &database, nullptr, &loaded, nullptr, nullptr);
    // The root is put back before the result is asserted, because a failing ASSERT returns at once
    // and would leave the changed root behind.
    locator.SetCacheRoot(savedRoot);
    ASSERT_TRUE(read);

    auto* mesh = RttiCast<RegularStaticMeshResourcePS2>(
        database.FindObject(&RegularStaticMeshResource::StaticClassDescriptor, String("strip"), String(), true));
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->GetData().IsCached());
    EXPECT_EQ(mesh->mBounds.mMax.x, 3.0f);
    EXPECT_EQ(mesh->mBounds.mMax.z, 1.0f);
    // The suffix is the material's index and not the batch's position: the second batch has
    // "strip.2", as no triangle uses material 1.
    const char* const names[] = {"strip.0", "strip.2"};
    ASSERT_EQ(mesh->GetData().GetBatches().GetCount(), 2);
    for (int b = 0; b < 2; ++b)
    {
        SCOPED_TRACE(b);
        const Material* material = mesh->GetData().GetBatches()[b]->mMaterial;
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(const_cast<Material*>(material)->GetName().GetText(), names[b]);
    }
    database.RemoveAllObjects();
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
    // The database is a local variable, so the global pointer must not outlive this scope.
    gGlobalContext.mDatabase = nullptr;
}

} // namespace
