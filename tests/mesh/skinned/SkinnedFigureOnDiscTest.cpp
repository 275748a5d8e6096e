// The sample disc's skinned figure as the game finds it: its meshes ("chars/figure/figure_mesh") in the disc's archive,
// bound to the skeleton of "chars/figure/figure", posed by that file's walk and drawn.

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "tests/mesh/ConsoleDrawTestSupport.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{

constexpr uint32_t kAmbientGrey = 0xFF808080;

class SkinnedFigureOnDiscTest : public ConsoleDrawTest
{
protected:
    SkinnedFigureOnDiscTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
    }

    MeshWorldStateGuard mWorld;
    SkinnedCreateFunctionGuard mCreate;
    MountTableGuard mMounts;
    SkinnedFileWorld mFiles{"appdir:"};
};

TEST_F(SkinnedFigureOnDiscTest, TheFigureLoadsFromTheDiscAndDrawsWalkingInItsClothWithAndWithoutItsShape)
{
    ASSERT_TRUE(mFiles.Load("chars/figure/figure_mesh"));
    auto* mesh = mFiles.Find<SkinnedMeshResourcePS2>(RegularSkinnedMeshResource::StaticClassDescriptor, "figure_mesh");
    auto* shapes =
        mFiles.Find<SkinnedBlendShapeResource>(SkinnedBlendShapeResource::StaticClassDescriptor, "figure_mesh_shapes");
    auto* walk = mFiles.Find<SkeletonAnimationResource>(SkeletonAnimationResource::StaticClassDescriptor, "walk");
    auto* material = mFiles.Find<Material>(Material::StaticClassDescriptor, "figure_mesh.0");
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(shapes, nullptr);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(mesh->GetSkeleton(), nullptr);
    EXPECT_STREQ(mesh->GetSkeleton()->GetName().GetText(), "figure");
    EXPECT_EQ(shapes->GetSkeleton(), mesh->GetSkeleton());
    EXPECT_EQ(shapes->GetFallback(), mesh);
    ASSERT_EQ(shapes->GetShapes().GetCount(), 1);
    EXPECT_STREQ(shapes->GetShapes()[0].mName.GetText(), "Snout");

    // The cloth is one lit layer sampling the figure's own texture, its pixels loaded.
    ASSERT_EQ(material->GetLayerCount(), 1);
    const Material::Layer& layer = material->GetLayer(0);
    ASSERT_NE(layer.GetTexture(), nullptr);
    EXPECT_NE(layer.GetTexture()->GetHwTexture(), nullptr) << "the texture's pixels were not loaded";
    EXPECT_STREQ(layer.GetTexture()->GetName().GetText(), "cloth");

    // A quarter of a second into the walk.
    Pose pose;
    pose.SetSkeleton(mesh->GetSkeleton(), true);
    pose.Reset();
    Held<AnimationInstance> played(walk->CreateInstance(nullptr));
    auto* instance = RttiCast<SkeletonAnimationInstance>(played.Get());
    ASSERT_NE(instance, nullptr);
    instance->SetTime(0.25f);
    EXPECT_NE(instance->Evaluate(pose, 0), 0u);
    pose.SetState(Pose::kStateEvaluated);
    pose.ComputeBoneMatrices(true);
    ASSERT_NE(pose.GetMatrices(), nullptr);

    // Two figures 1.5 units in front of the camera, turned side-on so that the snout shows (to the right): the console
    // mesh on the left, the blend-shape mesh with its one shape at full weight on the right. Both lean into the step,
    // lit by an even grey ambient light.
    LightingRecord lights;
    std::fill(std::begin(lights.mAmbient), std::end(lights.mAmbient), kAmbientGrey);
    RenderTarget* target = BeginScene();
    const float kSnout = 1.0f;
    const float placesX[2] = {-0.4f, 0.4f};
    for (int figure = 0; figure < 2; ++figure)
    {
        ::DrawRecord record;
        record.mWorldMatrix = Matrix4x4::Identity;
        record.mWorldMatrix.SetRow3(0, Vector3(0.0f, 1.0f, 0.0f));
        record.mWorldMatrix.SetRow3(1, Vector3(-1.0f, 0.0f, 0.0f));
        record.mWorldMatrix.SetRow3(3, Vector3(placesX[figure], -4.5f, -1.5f));
        record.mBounds =
            Box(Vector3(placesX[figure] - 0.5f, -5.0f, -0.8f), Vector3(placesX[figure] + 0.5f, -4.0f, 0.8f));
        record.mLightInfo = &lights;
        SkinnedMeshResource::SetBoneMatrices(record, pose.GetMatrices());
        if (figure == 0)
        {
            mesh->DrawRecord(nullptr, record);
        }
        else
        {
            SkinnedMeshResource::SetShapeWeights(record, &kSnout);
            shapes->DrawRecord(nullptr, record);
        }
    }
    ExpectGolden("mesh/skinned_figure_walk", EndScene(*target));
    ExpectCleanRun();
}

} // namespace
