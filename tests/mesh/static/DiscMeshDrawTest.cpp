/*
 * Loads the sample disc's meshes by name and checks both their materials and the picture drawn
 * from one of them. The fixture chains two mounts, a host folder and the archive inside it, and
 * makes the archive the global cache root. LoadMesh then reads an object file into the fixture's
 * own database and looks the mesh up there. What was read stays listed in the fixture until its
 * destructor releases it, so a mesh pointer is good for the whole test body.
 */
#include "mesh/static/RegularStaticMeshResourcePS2.h"

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/MeshLibrary.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "tests/mesh/ConsoleDrawTestSupport.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// The sample disc's archive read as the game reads it ("appdir:"), its meshes loaded by name into a database of
// the test's own, drawn by the console renderer of ConsoleDrawTest.
class DiscMeshDrawTest : public ConsoleDrawTest
{
protected:
    DiscMeshDrawTest()
    {
        RegisterMesh();
        gGlobalContext.mDatabase = &mDatabase;
        // The archive is opened through a "disc:" path, so the folder must be mounted before it.
        EXPECT_TRUE(FileSystem::Mount("disc:", new HostFolderDevice(DROVMARK_DISC_DIR, "disc:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("disc:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~DiscMeshDrawTest() override
    {
        // This body runs before the members are destroyed, so the database, mounts and guards
        // still exist while the objects are released.
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        mDatabase.RemoveAllObjects();
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        mLoaded.Clear(false);
    }

    // The mesh named like its object file, once the file is read.
    RegularStaticMeshResourcePS2* LoadMesh(const char* name)
    {
        // The name carries neither device nor extension; the cache root set in the constructor
        // supplies the "appdir:" part. A failed read is only recorded here, since ASSERT macros
        // cannot be used in a function that returns a value, so callers must check for null.
        EXPECT_TRUE(
            LoadBinaryFile(PathString(String("meshes/") + name), &mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        return RttiCast<RegularStaticMeshResourcePS2>(
            mDatabase.FindObject(&RegularStaticMeshResource::StaticClassDescriptor, String(name), String(), true));
    }

    // The guards come first so that they are built before the constructor body changes global
    // state and destroyed after the database.
    MeshWorldStateGuard mWorld;
    CreateFunctionGuard mCreate;
    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    ObjectDatabase mDatabase;
    Array<CoreObject*> mLoaded;
    PathString mSavedRoot;
};

// Every sample mesh loads with each batch's material holding one layer whose texture came with the mesh, its pixels
// loaded.
TEST_F(DiscMeshDrawTest, EverySampleMeshHasTexturedOneLayerMaterials)
{
    const struct
    {
        const char* mName;
        int mBatches;
    } meshes[] = {{"room", 3}, {"crate", 2}, {"pillar", 2}, {"skybox", 6}};
    for (const auto& mesh : meshes)
    {
        SCOPED_TRACE(mesh.mName);
        RegularStaticMeshResourcePS2* loaded = LoadMesh(mesh.mName);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->GetData().IsCached());
        ASSERT_EQ(loaded->GetData().GetBatches().GetCount(), mesh.mBatches);
        for (const StaticMeshBatch* batch : loaded->GetData().GetBatches())
        {
            ASSERT_NE(batch->mMaterial, nullptr);
            ASSERT_EQ(batch->mMaterial->GetLayerCount(), 1);
            const Material::Layer& layer = batch->mMaterial->GetLayer(0);
            ASSERT_NE(layer.GetTexture(), nullptr);
            EXPECT_NE(layer.GetTexture()->GetHwTexture(), nullptr) << "the texture's pixels were not loaded";
        }
    }
    ExpectCleanRun();
}

// The crate turned in view shows textured faces (many colours, not the flat colour of an untextured pass).
TEST_F(DiscMeshDrawTest, CrateFromTheDiscDrawsItsTexturedFaces)
{
    RegularStaticMeshResourcePS2* crate = LoadMesh("crate");
    ASSERT_NE(crate, nullptr);
    ASSERT_TRUE(crate->GetData().IsCached());
    ASSERT_EQ(crate->GetData().GetBatches().GetCount(), 2);

    RenderTarget* target = BeginScene();
    Matrix4x4 z;
    z.SetRotationZ(0.6f);
    Matrix4x4 x;
    x.SetRotationX(0.4f);
    ::DrawRecord draw;
    draw.mWorldMatrix = Matrix4x4::Multiply(z, x);
    draw.mBounds = crate->mBounds;
    crate->DrawRecord(nullptr, draw);
    const GsPicture picture = EndScene(*target);
    ExpectGolden("mesh/disc_crate", picture);
    ExpectCleanRun();

    std::set<uint32_t> colours;
    size_t covered = 0;
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        // Bytes 0x12, 0x34, 0x56 pack to 0x123456. The fourth byte is left out, so pixels
        // differing only there count as one colour.
        const uint32_t rgb =
            uint32_t(picture.mRgba[i]) << 16 | uint32_t(picture.mRgba[i + 1]) << 8 | picture.mRgba[i + 2];
        // Black counts as not covered, even where a face itself is black.
        covered += rgb != 0 ? 1 : 0;
        colours.insert(rgb);
    }
    constexpr size_t kFewestCovered = 500;
    // Black is in the set too, and the comparison is strict, so at least nine distinct values are
    // needed.
    constexpr size_t kFewestColours = 8;
    EXPECT_GT(covered, kFewestCovered);
    EXPECT_GT(colours.size(), kFewestColours);
}

} // namespace
