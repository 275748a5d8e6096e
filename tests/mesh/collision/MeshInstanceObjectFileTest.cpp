/*
 * Builds a small level file in memory, reads it back through the file system and checks that a
 * collision and a physics mesh instance come out bound to the same mesh and placed where the file
 * says. The writer gives each object a number, references use those numbers, and the test relies
 * on the loaded list keeping the same order. The boxes are read only after the database has
 * broadcast the init message.
 */
#include "base/files/FileSystem.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "mesh/collision/CollisionMeshInstance.h"
#include "mesh/collision/PhysicsMeshInstance.h"
#include "tests/mesh/collision/MeshInstanceTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace CoreFileType;

constexpr float kIdentityAt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Element 12 is the x of row 3, the translation row, so PlacedAt(10) is the identity moved 10
// along x.
std::vector<float> PlacedAt(float x)
{
    std::vector<float> m(kIdentityAt, kIdentityAt + 16);
    m[12] = x;
    return m;
}

// A level file with one mesh and one drawn instance of each kind placing it; the physics one turns the mesh a quarter
// turn.
std::string MeshInstanceLevelFile()
{
    CoreFileWriter writer;
    writer.AddRecord("RecordingMesh").AddObject(1);
    CoreFileWriter::Record& still = writer.AddRecord("CollisionMeshInstance");
    // The entries name the attributes that objects of this record carry; each Set below uses one
    // of these names.
    still.AddEntry("General.Orientation", Code("MPRJ"), SizeWord(4, 64))
        .AddEntry("General.MeshResource", kResourceReference, SizeWord(4, 4));
    CoreFileWriter::Object& wall = still.AddObject(2);
    // Local(1) names the object added as number 1 above, the mesh, which both instances share.
    wall.Set("General.Orientation", CoreFileValue::Floats(PlacedAt(10.0f)))
        .Set("General.MeshResource", CoreFileValue::References({CoreFileReference::Local(1)}));
    wall.OwnData().U32(WorldNode::kFlagVisible);
    CoreFileWriter::Record& bodies = writer.AddRecord("PhysicsMeshInstance");
    bodies.AddEntry("General.Orientation", Code("MPRJ"), SizeWord(4, 64))
        .AddEntry("General.MeshResource", kResourceReference, SizeWord(4, 4))
        .AddEntry("General.MeshOrientation", Code("MPRJ"), SizeWord(4, 64));
    CoreFileWriter::Object& crate = bodies.AddObject(3);
    // In the mesh orientation row 0 is (0, 1, 0) and row 1 is (-1, 0, 0), which turns x onto y and
    // y onto -x. The body itself is only moved to x = 20.
    crate.Set("General.Orientation", CoreFileValue::Floats(PlacedAt(20.0f)))
        .Set("General.MeshResource", CoreFileValue::References({CoreFileReference::Local(1)}))
        .Set("General.MeshOrientation", CoreFileValue::Floats({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    crate.OwnData().U32(WorldNode::kFlagVisible);
    std::string bytes;
    std::string error;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return bytes;
}

class MeshInstanceObjectFileTest : public MeshInstanceFixture
{
protected:
    MeshInstanceObjectFileTest() { gGlobalContext.mDatabase = mDatabase; }
    ~MeshInstanceObjectFileTest() override { delete mDatabase; }

    MountTableGuard mMounts;
    ObjectDatabase* mDatabase = new ObjectDatabase();
};
} // namespace

TEST_F(MeshInstanceObjectFileTest, OneOfEachLoadsWithItsMeshAndDrawsWhereItIsPlaced)
{
    mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    device->SetFile("level.core", MeshInstanceLevelFile());
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    Array<CoreObject*> loaded;
    ASSERT_TRUE(ReadBinaryFile("mem:level.core", mDatabase, nullptr, &loaded, nullptr, nullptr));
    // The mesh, the collision instance and the physics instance, in the order they were written;
    // the casts below depend on it.
    ASSERT_EQ(loaded.GetCount(), 3);
    // The test never calls SetChanged, so the boxes below have to come from the load and this
    // message.
    MsgInit init(nullptr, mDatabase);
    mDatabase->BroadcastMessage(init);

    auto* mesh = RttiCast<RecordingMesh>(loaded[0]);
    auto* wall = RttiCast<CollisionMeshInstance>(loaded[1]);
    auto* crate = RttiCast<PhysicsMeshInstance>(loaded[2]);
    ASSERT_TRUE(mesh != nullptr && wall != nullptr && crate != nullptr);
    EXPECT_EQ(wall->GetMesh(), mesh);
    EXPECT_EQ(crate->GetMesh(), mesh);
    Box bounds;
    wall->GetBounds(bounds);
    // Only moved: 10 - 1 = 9 to 10 + 1 = 11 in x, with y and z as in the mesh.
    ExpectBoxNear(bounds, Vector3(9.0f, -2.0f, -3.0f), Vector3(11.0f, 2.0f, 3.0f));
    crate->GetBounds(bounds);
    // The mesh's turn swaps the x and y half sizes, so x runs from 20 - 2 = 18 to 20 + 2 = 22 and
    // y from -1 to 1.
    ExpectBoxNear(bounds, Vector3(18.0f, -1.0f, -3.0f), Vector3(22.0f, 1.0f, 3.0f));
    // The database gives up its objects before the loaded list's own references are released.
    mDatabase->RemoveAllObjects();
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
}
