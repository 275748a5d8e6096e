#include "mesh/static/RegularStaticMeshResourcePS2.h"

#include "core/object/ClassRegistry.h"
#include "core/streaming/Resource.h"
#include "mesh/drawable/MeshRegistration.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

namespace
{

// Puts the regular mesh's own create function back, so that other tests make the plain class again.
class CreateFunctionGuard
{
public:
    CreateFunctionGuard()
    {
        RegularStaticMeshResource::StaticClassDescriptor.EnsureRegistered();
        mSaved = RegularStaticMeshResource::StaticClassDescriptor.GetCreateFunction();
    }
    ~CreateFunctionGuard()
    {
        ClassDescriptor& regular = RegularStaticMeshResource::StaticClassDescriptor;
        regular.SetCreateFunction(mSaved, regular.GetRttiNode());
    }

private:
    ClassDescriptor::CreateFunction mSaved;
};

TEST(RegularStaticMeshResourcePS2Test, OnceInstalledTheRegularMeshClassMakesConsoleMeshes)
{
    MeshWorldStateGuard world;
    CreateFunctionGuard restore;
    ClassRegistry::RegisterClasses(kMeshClasses);
    InstallConsoleStaticMesh();

    SendCreateCallback create(nullptr);
    Held<CoreObject> object(ClassRegistry::CreateObjectByName("RegularStaticMeshResource", create));
    ASSERT_NE(object.Get(), nullptr);
    auto* mesh = RttiCast<RegularStaticMeshResourcePS2>(object.Get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetClassDescriptor(), &RegularStaticMeshResource::StaticClassDescriptor);
    EXPECT_TRUE(mesh->IsStreamable());
    EXPECT_FALSE(mesh->IsDataLoaded());
    EXPECT_EQ(mesh->GetMemorySize(), uint32_t(sizeof(RegularStaticMeshResourcePS2)));
    EXPECT_NE(ClassRegistry::FindClass(String("SkyBox")), nullptr);
    // Not cached: nothing to move, and an arrival without a started load is refused.
    EXPECT_EQ(mesh->Relocate(MemoryMove{mesh, nullptr, nullptr}), 0);
    Array<ReadChunk> chunks;
    EXPECT_FALSE(mesh->StreamStep(StreamComplete, &chunks, 0));
}

} // namespace
