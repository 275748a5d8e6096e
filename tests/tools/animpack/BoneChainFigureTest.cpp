#include "tools/animpack/BoneChainFigure.h"

#include "host/adapters/HostFolderDevice.h"
#include "tools/meshpack/GltfSkin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using animpack::Vec3;

Vec3 Minus(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// The figure as the skinned mesh reader takes it: every face of every bone's box faces out of its box (its normal,
// by glTF's counter-clockwise winding, points away from the box's centre), and every corner carries texture
// coordinates into the cloth image its material names.
TEST(BoneChainFigureTest, EveryFaceFacesOutOfItsBoxAndTheClothIsMapped)
{
    HostTemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile("figure.gltf", MakeBoneChainFigure()));
    animpack::SkeletalScene scene;
    meshpack::SkinGeometry skin;
    std::string error;
    ASSERT_TRUE(meshpack::ReadGltfSkin(folder.GetPath() + "/figure.gltf", scene, skin, error)) << error;
    ASSERT_FALSE(skin.mMaterials.empty());
    ASSERT_LT(skin.mMaterials[0], skin.mMaterialTextures.size());
    EXPECT_EQ(skin.mMaterialTextures[skin.mMaterials[0]], kBoneChainImage);

    // Each box's centre: the mean of the corners its bone moves.
    std::map<int, Vec3> sums;
    std::map<int, int> counts;
    bool mapped = false;
    for (const meshpack::SkinVertex& vertex : skin.mVertices)
    {
        Vec3& sum = sums[vertex.mInfluences[0].mBone];
        sum = Vec3{sum.x + vertex.mPosition.x, sum.y + vertex.mPosition.y, sum.z + vertex.mPosition.z};
        ++counts[vertex.mInfluences[0].mBone];
        mapped = mapped || vertex.mUv[0] != 0.0f || vertex.mUv[1] != 0.0f;
    }
    EXPECT_TRUE(mapped) << "no corner has texture coordinates";
    ASSERT_EQ(sums.size(), size_t(kBoneChainBones));
    for (size_t t = 0; t < skin.mTriangles.size(); ++t)
    {
        SCOPED_TRACE(t);
        const Vec3& a = skin.mVertices[skin.mTriangles[t][0]].mPosition;
        const Vec3& b = skin.mVertices[skin.mTriangles[t][1]].mPosition;
        const Vec3& c = skin.mVertices[skin.mTriangles[t][2]].mPosition;
        const int bone = skin.mVertices[skin.mTriangles[t][0]].mInfluences[0].mBone;
        const float share = 1.0f / float(counts[bone]);
        const Vec3 centre{sums[bone].x * share, sums[bone].y * share, sums[bone].z * share};
        const Vec3 u = Minus(b, a);
        const Vec3 v = Minus(c, a);
        const Vec3 normal{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const Vec3 out =
            Minus(Vec3{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f}, centre);
        EXPECT_GT(normal.x * out.x + normal.y * out.y + normal.z * out.z, 0.0f);
    }
}

} // namespace
