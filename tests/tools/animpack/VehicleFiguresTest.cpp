/*
 * Writes each generated glTF figure to a temporary folder and reads it back with
 * ReadSkeletalScene, so the checks work on the scene a reader gets and not on the generator's own
 * data. One test compares named bones' rest matrices and the animation with a table of figures.
 * The other passes the drop ship's scene on to PackScene with helper strings that must be accepted
 * or refused.
 */
#include "tools/animpack/VehicleFigures.h"

#include "host/adapters/HostFolderDevice.h"
#include "tools/animpack/AnimationPacker.h"
#include "tools/animpack/GltfSkeleton.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

class VehicleFiguresTest : public ::testing::Test
{
protected:
    // The figure read back as the packer reads it.
    animpack::SkeletalScene Read(const std::string& name, const std::string& text)
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros only compile in functions returning
        // void. After a failed read the scene is still returned, so callers check sizes before
        // they index into it.
        EXPECT_TRUE(mFolder.WriteFile(name, text));
        animpack::SkeletalScene scene;
        std::string error;
        EXPECT_TRUE(animpack::ReadSkeletalScene(mFolder.GetPath() + "/" + name, scene, error)) << error;
        return scene;
    }

    // The match is exact, including case. The pointer refers into the caller's scene and is valid
    // only while that scene lives unchanged; nullptr means no bone has the name.
    static const animpack::SceneBone* Find(const animpack::SkeletalScene& scene, const std::string& name)
    {
        for (const animpack::SceneBone& bone : scene.mBones)
        {
            if (bone.mName == name)
            {
                return &bone;
            }
        }
        return nullptr;
    }

    HostTemporaryFolder mFolder;
};

// Each figure's bones where the engine looks for them, in its axes (+Y forward, +Z up), with the one animation.
TEST_F(VehicleFiguresTest, TheFiguresCarryTheBonesTheirClassesLookUpInTheEnginesAxes)
{
    struct Bone
    {
        const char* mName;
        float mX, mY, mZ;
        // The bone's third axis in the model, its z component: -1 for a wheel turned over.
        float mUp;
    };
    struct Figure
    {
        const char* mFile;
        std::string mText;
        std::vector<Bone> mBones;
    };
    // With +Y forward and +Z up, the right side is +X: Wheel_FR sits at x = 1.0, y = 1.5 and is
    // turned over, while Wheel_FL at x = -1.0 is not.
    const Figure figures[] = {
        {"sentry.gltf",
         MakeSentryBotFigure(),
         {{"Body_Bone", 0, 0, 1.5f, 1},
          {"Head_Bone", 0, 0.35f, 1.65f, 1},
          {"Censor_Bone", 0, 0.57f, 1.65f, 1},
          {"Wing_Right", 0.3f, 0, 1.55f, 1},
          {"Wing_Left", -0.3f, 0, 1.55f, 1}}},
        {"car.gltf",
         MakeWheeledVehicleFigure(),
         {{"Chassis_Bone", 0, 0, 0.5f, 1},
          {"Gun_Base_Bone", 0, -0.3f, 1.3f, 1},
          {"observer", -0.4f, 0.8f, 1.4f, 1},
          {"Wheel_FL", -1.0f, 1.5f, 0.4f, 1},
          {"Wheel_FR", 1.0f, 1.5f, 0.4f, -1},
          {"Wheel_RR", 1.0f, -1.5f, 0.4f, -1},
          {"Wheel_RL", -1.0f, -1.5f, 0.4f, 1}}},
        {"ship.gltf",
         MakeDropShipFigure(),
         {{"Hull_Bone", 0, 0, 3.0f, 1},
          {"Chassis_Bone", 0, 0, 2.2f, 1},
          {"Gun_Base_Bone", 0, 2.5f, 2.2f, 1},
          {"observer", 0, 2.6f, 3.3f, 1},
          {"Exit_Left", -2.0f, 0, 0, 1},
          {"Exit_Right", 2.0f, 0, 0, 1}}},
    };
    for (const Figure& figure : figures)
    {
        SCOPED_TRACE(figure.mFile);
        const animpack::SkeletalScene scene = Read(figure.mFile, figure.mText);
        // Stops the test before mAnimations[0] is read from an empty list, which is what a failed
        // Read may leave.
        ASSERT_EQ(scene.mAnimations.size(), 1u);
        EXPECT_EQ(scene.mAnimations[0].mName, "idle");
        for (const Bone& expected : figure.mBones)
        {
            SCOPED_TRACE(expected.mName);
            const animpack::SceneBone* bone = Find(scene, expected.mName);
            ASSERT_NE(bone, nullptr);
            const animpack::Matrix4& rest = bone->mRestMatrix;
            // Row 3 of the rest matrix holds the bone's position and row 2 its third axis, so
            // m[2][2] is that axis's z component.
            EXPECT_NEAR(rest.m[3][0], expected.mX, 1e-5f);
            EXPECT_NEAR(rest.m[3][1], expected.mY, 1e-5f);
            EXPECT_NEAR(rest.m[3][2], expected.mZ, 1e-5f);
            EXPECT_NEAR(rest.m[2][2], expected.mUp, 1e-5f);
        }
    }
}

TEST_F(VehicleFiguresTest, AttachmentPointsNameABoneOfTheSceneOrThePackingIsRefused)
{
    const animpack::SkeletalScene scene = Read("ship.gltf", MakeDropShipFigure());
    animpack::PackOptions options;
    options.mSkeletonName = "drop_ship";
    // The form is helper=bone. "exit_left" is deliberately in the wrong case: it must still find
    // the bone, and the packed bone keeps the scene's spelling, "Exit_Left".
    options.mHelpers = {"Door_Left=exit_left", "Door_Right=Exit_Right"};
    animpack::PackedScene packed;
    std::string error;
    ASSERT_TRUE(animpack::PackScene(scene, options, packed, error)) << error;
    ASSERT_EQ(packed.mHelpers.size(), 2u);
    EXPECT_EQ(packed.mHelpers[0].mName, "Door_Left");
    EXPECT_EQ(packed.mBones[size_t(packed.mHelpers[0].mBone)].mName, "Exit_Left");
    EXPECT_EQ(packed.mBones[size_t(packed.mHelpers[1].mBone)].mName, "Exit_Right");

    // In order: a bone the scene lacks, no separator, an empty helper name and an empty bone name.
    for (const char* bad : {"Door_Left=Nowhere", "Door_Left", "=Exit_Left", "Door_Left="})
    {
        SCOPED_TRACE(bad);
        options.mHelpers = {bad};
        // Cleared so that the previous case's message cannot satisfy the search below, which
        // checks that the refusal is about the attachment point and not something else.
        error.clear();
        EXPECT_FALSE(animpack::PackScene(scene, options, packed, error));
        EXPECT_NE(error.find("attachment point"), std::string::npos) << error;
    }
}

} // namespace
