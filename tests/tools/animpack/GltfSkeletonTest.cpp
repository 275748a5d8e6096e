#include "tools/animpack/GltfSkeleton.h"

#include "host/adapters/HostFolderDevice.h"
#include "tools/animpack/AnimationPacker.h"
#include "tools/animpack/BoneChainFigure.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using animpack::Quat;
using animpack::Vec3;

void ExpectVec3(const Vec3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

std::string Base64(const std::string& bytes)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        v |= i + 1 < bytes.size() ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0;
        v |= i + 2 < bytes.size() ? uint32_t(uint8_t(bytes[i + 2])) : 0;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

// A glTF file of two nodes, a parent and a child that one animation turns (two keys; the parent too when asked), with
// the parent's transform and both names given.
std::string TwoNodeFile(const std::string& parentName, const std::string& parentTransform, const std::string& childName,
                        bool turnParent = false)
{
    std::string parentChannel = turnParent ? R"(,{"sampler":0,"target":{"node":0,"path":"rotation"}})" : "";
    // Times 0 and 1 s; the identity, then a quarter turn about glTF's +Y.
    float data[10] = {0.0f, 1.0f, 0, 0, 0, 1, 0, 0.70710677f, 0, 0.70710677f};
    std::string bytes(reinterpret_cast<const char*>(data), sizeof(data));
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":")" + parentName + "\"," +
           parentTransform + R"("children":[1]},{"name":")" + childName +
           R"("}],"animations":[{"name":"turn","samplers":[{"input":0,"output":1}],"channels":[{"sampler":0,)"
           R"("target":{"node":1,"path":"rotation"}})" +
           parentChannel +
           R"(]}],"buffers":[{"byteLength":40,"uri":)"
           R"("data:application/octet-stream;base64,)" +
           Base64(bytes) +
           R"("}],"bufferViews":[{"buffer":0,"byteLength":8},{"buffer":0,"byteOffset":8,"byteLength":32}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},)"
           R"({"bufferView":1,"componentType":5126,"count":2,"type":"VEC4"}]})";
}

class GltfSkeletonTest : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        EXPECT_TRUE(mFolder.WriteFile(name, text));
        return mFolder.GetPath() + "/" + name;
    }

    HostTemporaryFolder mFolder;
};

} // namespace

TEST_F(GltfSkeletonTest, TheFigureStandsOnZWithItsChainAndBoxes)
{
    animpack::SkeletalScene scene;
    std::string error;
    ASSERT_TRUE(animpack::ReadSkeletalScene(Write("figure.gltf", MakeBoneChainFigure()), scene, error)) << error;
    ASSERT_EQ(scene.mBones.size(), 5u);
    const char* names[] = {"Hips", "Spine", "Chest", "Neck", "Head"};
    for (int b = 0; b < 5; ++b)
    {
        SCOPED_TRACE(names[b]);
        EXPECT_EQ(scene.mBones[b].mName, names[b]);
        EXPECT_EQ(scene.mBones[b].mParent, b - 1);
        EXPECT_TRUE(scene.mBones[b].mHasBox);
    }
    // glTF's +Y up is the engine's +Z: the hips stand 1 unit up, the spine 0.2 above them.
    ExpectVec3(scene.mBones[0].mTranslation, 0.0f, 0.0f, 1.0f);
    ExpectVec3(scene.mBones[1].mTranslation, 0.0f, 0.0f, 0.2f);
    // The rest matrix is the model-space pose: the head stands at 1.8 and keeps +Z up.
    const animpack::Matrix4& head = scene.mBones[4].mRestMatrix;
    EXPECT_NEAR(head.m[3][2], 1.8f, 1e-5f);
    EXPECT_NEAR(head.m[2][2], 1.0f, 1e-5f);
    // The hips' box in their own space: 0.24 wide, from the joint up to the spine.
    ExpectVec3(scene.mBones[0].mBoxMinimum, -0.12f, -0.12f, 0.0f);
    ExpectVec3(scene.mBones[0].mBoxMaximum, 0.12f, 0.12f, 0.2f);

    ASSERT_EQ(scene.mAnimations.size(), 2u);
    EXPECT_EQ(scene.mAnimations[0].mName, "idle");
    EXPECT_NEAR(scene.mAnimations[0].mDuration, 2.0f, 1e-4f);
    EXPECT_EQ(scene.mAnimations[1].mName, "walk");
    EXPECT_NEAR(scene.mAnimations[1].mDuration, 1.0f, 1e-4f);
    // The walk's step along glTF's +Z goes along the engine's -Y.
    const animpack::SceneChannel& hips = scene.mAnimations[1].mChannels[0];
    Vec3 end = animpack::SampleTranslation(hips, scene.mBones[0], 1.0f);
    ExpectVec3(end, 0.0f, -0.8f, 1.03f, 1e-4f);
}

TEST_F(GltfSkeletonTest, NodesAboveABoneFoldIntoIt)
{
    animpack::SkeletalScene scene;
    std::string error;
    std::string file = TwoNodeFile("Armature", R"("translation":[0,1,0],"scale":[2,2,2],)", "Bone");
    ASSERT_TRUE(animpack::ReadSkeletalScene(Write("fold.gltf", file), scene, error)) << error;
    ASSERT_EQ(scene.mBones.size(), 1u);
    EXPECT_EQ(scene.mBones[0].mParent, -1);
    // The parent's lift (turned onto +Z) and its even scale become the bone's own.
    ExpectVec3(scene.mBones[0].mTranslation, 0.0f, 0.0f, 1.0f);
    ExpectVec3(scene.mBones[0].mScale, 2.0f, 2.0f, 2.0f);
    // The key's quarter turn about glTF's +Y is one about the engine's +Z.
    const Quat& turned = scene.mAnimations[0].mChannels[0].mRotations[1];
    EXPECT_LT(keytrack::RotationDistance(turned, Quat{0.0f, 0.0f, 0.70710677f, 0.70710677f}), 1e-5f);
}

TEST_F(GltfSkeletonTest, FilesTheSkeletonCannotTakeAreRefused)
{
    struct Case
    {
        const char* mName;
        std::string mText;
    };
    std::vector<Case> cases = {
        {"uneven scale above a bone", TwoNodeFile("Armature", R"("scale":[1,2,1],)", "Bone")},
        {"names that differ only in case", TwoNodeFile("bone", "", "Bone", true)},
        {"not glTF", "{ this is not json"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        animpack::SkeletalScene scene;
        std::string error;
        EXPECT_FALSE(animpack::ReadSkeletalScene(Write("case.gltf", c.mText), scene, error));
        EXPECT_FALSE(error.empty());
    }
}

// Skinning takes a bind-space vertex through the bone's bind matrix and then through the posed bone, so at rest the
// two undo each other: for the figure's joints, whose bind matrices come from the skin (the bones stand along glTF's
// +Y, which a frame mix-up would show), and for an animated node that is no joint.
TEST_F(GltfSkeletonTest, EachBonesBindMatrixUndoesItsRestPose)
{
    struct Case
    {
        const char* mName;
        std::string mFile;
    };
    const Case cases[] = {
        {"skin joints", MakeBoneChainFigure()},
        {"an animated node", TwoNodeFile("Armature", R"("translation":[0,1,0],"scale":[2,2,2],)", "Bone")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        animpack::SkeletalScene scene;
        std::string error;
        ASSERT_TRUE(animpack::ReadSkeletalScene(Write("bind.gltf", c.mFile), scene, error)) << error;
        for (const animpack::SceneBone& bone : scene.mBones)
        {
            SCOPED_TRACE(bone.mName);
            for (int r = 0; r < 4; ++r)
            {
                for (int col = 0; col < 4; ++col)
                {
                    float product = 0.0f;
                    for (int k = 0; k < 4; ++k)
                    {
                        product += bone.mBindMatrix.m[r][k] * bone.mRestMatrix.m[k][col];
                    }
                    EXPECT_NEAR(product, r == col ? 1.0f : 0.0f, 1e-5f) << r << ", " << col;
                }
            }
        }
    }
}

TEST_F(GltfSkeletonTest, PackingTakesTheRootMotionOutAndChoosesKinds)
{
    animpack::SkeletalScene scene;
    std::string error;
    ASSERT_TRUE(animpack::ReadSkeletalScene(Write("figure.gltf", MakeBoneChainFigure()), scene, error)) << error;
    animpack::PackOptions options;
    options.mSkeletonName = "figure";
    options.mLooping = {"WALK"};
    animpack::PackedScene packed;
    ASSERT_TRUE(animpack::PackScene(scene, options, packed, error)) << error;
    EXPECT_EQ(packed.mKinds, (std::vector<int>{animpack::kBoneRotTrans, animpack::kBoneRot, animpack::kBoneRot,
                                               animpack::kBoneRot, animpack::kBoneRot}));
    ASSERT_EQ(packed.mAnimations.size(), 2u);
    const animpack::PackedAnimation& idle = packed.mAnimations[0];
    const animpack::PackedAnimation& walk = packed.mAnimations[1];
    EXPECT_EQ(idle.mLoopMode, animpack::kLoopHold);
    EXPECT_EQ(walk.mLoopMode, animpack::kLoopOn);
    ExpectVec3(idle.mTotalDistance, 0.0f, 0.0f, 0.0f);
    ExpectVec3(walk.mTotalDistance, 0.0f, -0.8f, 0.0f, 1e-5f);
    EXPECT_EQ(walk.mTracks.size(), 5u);
    for (const keytrack::Result& track : walk.mTracks)
    {
        EXPECT_FALSE(track.mOverTolerance);
    }
    // What stays in the root's keys after the linear motion is taken out: back where it started at the end.
    std::vector<float> times = {0.0f, 0.5f, 1.0f};
    Vec3 distance;
    std::vector<Vec3> root =
        animpack::RootTranslations(scene.mAnimations[1], scene.mBones[0], times, 0.0005f, distance);
    ExpectVec3(root[2], root[0].x, root[0].y, root[0].z, 1e-5f);
    EXPECT_NEAR(root[1].y, 0.0f, 1e-5f);
}
