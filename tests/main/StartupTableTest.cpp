/*
 * Runs the start-up table against process-wide state that a guard first saves and empties, and
 * checks what it leaves registered. One test mounts the disc folder and the archive on it, loads
 * two object files and follows the pointers between the loaded objects. The other listens to the
 * system reports while the table runs. Both construct the guard before calling RunStartupTable, so
 * whatever the table installs is undone when the test ends.
 */
#include "main/StartupTable.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/system/CrashScreen.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "mesh/static/StaticMeshResources.h"
#include "render/material/Material.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{

// What the start-up table installs, put back as it was, with the class registry and the reference tracker empty at
// both ends.
class StartupStateGuard
{
public:
    // SetDrawableRegistryHooks hands back the hooks it replaces, so the current ones are read by
    // swapping in an empty set and then putting them back in the body. SetLayeredDraw is used the
    // same way.
    StartupStateGuard()
        : mContext(gGlobalContext), mHooks(SetDrawableRegistryHooks({})),
          mLayeredDraw(Material::SetLayeredDraw(nullptr)), mCrashText(gCrashTextHook),
          mCrashPainter(gCrashScreenPainter)
    {
        SetDrawableRegistryHooks(mHooks);
        Material::SetLayeredDraw(mLayeredDraw);
        RegularStaticMeshResource::StaticClassDescriptor.EnsureRegistered();
        RegularSkinnedMeshResource::StaticClassDescriptor.EnsureRegistered();
        // The create functions are read before the table runs, since the destructor needs the ones
        // that stood before it.
        mStaticCreate = RegularStaticMeshResource::StaticClassDescriptor.GetCreateFunction();
        mSkinnedCreate = RegularSkinnedMeshResource::StaticClassDescriptor.GetCreateFunction();
        mCacheRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~StartupStateGuard()
    {
        // The tracker and registry are emptied first and the global context is assigned last,
        // after the hooks and create functions are back.
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        ResourceLocator::GetGlobal().SetCacheRoot(mCacheRoot);
        ClassDescriptor& staticMesh = RegularStaticMeshResource::StaticClassDescriptor;
        // SetCreateFunction also takes the RTTI node, so the descriptor's present node is passed
        // back to it and only the create function changes.
        staticMesh.SetCreateFunction(mStaticCreate, staticMesh.GetRttiNode());
        ClassDescriptor& skinnedMesh = RegularSkinnedMeshResource::StaticClassDescriptor;
        skinnedMesh.SetCreateFunction(mSkinnedCreate, skinnedMesh.GetRttiNode());
        gCrashScreenPainter = mCrashPainter;
        gCrashTextHook = mCrashText;
        Material::SetLayeredDraw(mLayeredDraw);
        SetDrawableRegistryHooks(mHooks);
        gGlobalContext.Assign(mContext);
    }
    // A copy would restore the same saved state a second time, so copying is ruled out.
    StartupStateGuard(const StartupStateGuard&) = delete;
    StartupStateGuard& operator=(const StartupStateGuard&) = delete;

private:
    GlobalContext mContext;
    DrawableRegistryHooks mHooks;
    Material::LayeredDraw mLayeredDraw;
    CrashTextHook mCrashText;
    CrashScreenPainter mCrashPainter;
    ClassDescriptor::CreateFunction mStaticCreate;
    ClassDescriptor::CreateFunction mSkinnedCreate;
    PathString mCacheRoot;
};

// The game reads the sample disc's skinned figure with nothing registered but what the start-up table registers: the
// skeleton and its walk, the console skinned mesh bound to that skeleton, and the blend-shape mesh.
TEST(StartupTableTest, AfterTheStartUpTheDiscFigureFilesLoad)
{
    // Declared first so that it is destroyed last: the global context points at the local database
    // below until this guard puts the old context back.
    StartupStateGuard state;
    MountTableGuard mounts;
    RunStartupTable();
    // The archive's own path starts with cdrom0:, so the folder has to be mounted before it.
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
    ASSERT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
    // The names loaded below carry no device, and this root directs them into the archive.
    ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    ObjectDatabase database;
    gGlobalContext.mDatabase = &database;
    Array<CoreObject*> loaded;

    EXPECT_TRUE(LoadBinaryFile(PathString("chars/figure/figure"), &database, nullptr, &loaded, nullptr, nullptr));
    EXPECT_TRUE(LoadBinaryFile(PathString("chars/figure/figure_mesh"), &database, nullptr, &loaded, nullptr, nullptr));
    auto find = [&](ClassDescriptor& objectClass, const char* name)
    { return database.FindObject(&objectClass, String(name), String(), true); };
    auto* skeleton = RttiCast<Skeleton>(find(Skeleton::StaticClassDescriptor, "figure"));
    auto* walk = RttiCast<SkeletonAnimationResource>(find(SkeletonAnimationResource::StaticClassDescriptor, "walk"));
    // The lookup asks for the regular skinned mesh class but the cast asks for the console one, so
    // an object of the plain class would give null here.
    auto* mesh =
        RttiCast<SkinnedMeshResourcePS2>(find(RegularSkinnedMeshResource::StaticClassDescriptor, "figure_mesh"));
    auto* shapes = RttiCast<SkinnedBlendShapeResource>(
        find(SkinnedBlendShapeResource::StaticClassDescriptor, "figure_mesh_shapes"));
    EXPECT_NE(skeleton, nullptr);
    EXPECT_NE(walk, nullptr);
    // These two checks are fatal because the pointers are dereferenced next; the skeleton and the
    // walk are only compared.
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(mesh->GetSkeleton(), skeleton);
    EXPECT_EQ(shapes->GetFallback(), mesh);

    // The database lets go of the objects first, then the references that came with the loaded
    // list are released.
    database.RemoveAllObjects();
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
}

// Every library's classes registered together, as the game does: the registry refuses and reports a second class of
// a name that is taken, so a library that brings a class of a name already in use fails here.
TEST(StartupTableTest, NoTwoRegisteredClassesShareAName)
{
    StartupStateGuard state;
    // The capture stands before the table runs, so that it holds the reports made during
    // registration.
    SystemReportCapture reports;
    RunStartupTable();
    for (const std::string& report : SystemReportCapture::Reports())
    {
        EXPECT_EQ(report.find("classes are named"), std::string::npos) << report;
    }
    // An empty registry would report no clash either, so this keeps the loop above from passing on
    // nothing.
    EXPECT_GT(ClassRegistry::GetInstance().GetClassCount(), 0);
}

} // namespace
