// The skinned meshes meshpack makes from a glTF skin, loaded as the engine loads them: the console mesh and the
// blend-shape mesh in one object file, on the skeleton animpack writes from the same file in another.

#include "base/files/FileSystem.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "render/vertex/VertexArray.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedDeformTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/animpack/AnimationPacker.h"
#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/SkinnedMeshObjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// A bar of two unit quads along +X in glTF's x-y plane (the engine's x-z plane): the first on bone "Root" at the
// origin, the second on its child "Tip" one unit along +X, except the bar's far end (x = 2), which Tip moves by 0.75
// and Root by 0.25. The skin lists Tip before Root, so the file's joint numbers are not the skeleton's bone numbers.
// One morph target, "Lift", raises the far end by 0.5 along glTF's +Y (the engine's +Z).
std::string TwoBoneBar(HostTemporaryFolder& folder)
{
    const float positions[8][3] = {{0, -0.25f, 0}, {1, -0.25f, 0}, {1, 0.25f, 0}, {0, 0.25f, 0},
                                   {1, -0.25f, 0}, {2, -0.25f, 0}, {2, 0.25f, 0}, {1, 0.25f, 0}};
    float lift[8][3] = {};
    lift[5][1] = lift[6][1] = 0.5f;
    float weights[8][4] = {};
    uint8_t joints[8][4] = {};
    for (int v = 0; v < 8; ++v)
    {
        const bool far = v == 5 || v == 6;
        joints[v][0] = v < 4 ? 1 : 0;
        joints[v][1] = 1;
        weights[v][0] = far ? 0.75f : 1.0f;
        weights[v][1] = far ? 0.25f : 0.0f;
    }
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // Column-major inverse bind matrices: Tip's undoes its offset, Root's is the identity.
    const float inverseBind[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1},
                                      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    std::string buffer;
    for (const auto& [data, size] : std::vector<std::pair<const void*, size_t>>{{positions, sizeof(positions)},
                                                                                {lift, sizeof(lift)},
                                                                                {weights, sizeof(weights)},
                                                                                {joints, sizeof(joints)},
                                                                                {indices, sizeof(indices)},
                                                                                {inverseBind, sizeof(inverseBind)}})
    {
        buffer.append(static_cast<const char*>(data), size);
    }
    EXPECT_TRUE(folder.WriteFile("bar.bin", buffer));
    const std::string file =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,2]}],)"
        R"("nodes":[{"name":"Root","children":[1]},{"name":"Tip","translation":[1,0,0]},)"
        R"({"name":"Bar","mesh":0,"skin":0}],"skins":[{"joints":[1,0],"inverseBindMatrices":5}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"WEIGHTS_0":2,"JOINTS_0":3},"indices":4,)"
        R"("targets":[{"POSITION":1}]}],"weights":[0],"extras":{"targetNames":["Lift"]}}],)"
        R"("buffers":[{"byteLength":504,"uri":"bar.bin"}],"bufferViews":[)"
        R"({"buffer":0,"byteOffset":0,"byteLength":96},{"buffer":0,"byteOffset":96,"byteLength":96},)"
        R"({"buffer":0,"byteOffset":192,"byteLength":128},{"buffer":0,"byteOffset":320,"byteLength":32},)"
        R"({"buffer":0,"byteOffset":352,"byteLength":24},{"buffer":0,"byteOffset":376,"byteLength":128}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3","min":[0,-0.25,0],)"
        R"("max":[2,0.25,0]},{"bufferView":1,"componentType":5126,"count":8,"type":"VEC3","min":[0,0,0],)"
        R"("max":[0,0.5,0]},{"bufferView":2,"componentType":5126,"count":8,"type":"VEC4"},)"
        R"({"bufferView":3,"componentType":5121,"count":8,"type":"VEC4"},)"
        R"({"bufferView":4,"componentType":5123,"count":12,"type":"SCALAR"},)"
        R"({"bufferView":5,"componentType":5126,"count":2,"type":"MAT4"}]})";
    EXPECT_TRUE(folder.WriteFile("bar.gltf", file));
    return folder.GetPath() + "/bar.gltf";
}

// The packer's element chains: the vertex records start after the chain tag, the header unpack and the record unpack;
// per bone in element order, its bone word's count of records of 8 words ({qx, qy, qz, slot}, {nx, ny, nz, slot}).
constexpr size_t kFirstRecordByte = 72;
constexpr size_t kRecordWords = 8;

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof(word));
    return word;
}

struct PlacedVertex
{
    std::string mBone;
    Vector3 mPosition;
};

// Both files in memory under the locator's cache root, as on a disc: "rigs/bar" (animpack's skeleton "bar") and
// "meshes/bar" (meshpack's meshes).
class SkinnedMeshFromGltfTest : public ::testing::Test
{
protected:
    SkinnedMeshFromGltfTest()
    {
        std::string error;
        animpack::SkeletalScene scene;
        EXPECT_TRUE(meshpack::ReadGltfSkin(TwoBoneBar(mFolder), scene, mSkin, error)) << error;
        animpack::PackOptions options;
        options.mSkeletonName = "bar";
        animpack::PackedScene packed;
        EXPECT_TRUE(animpack::PackScene(scene, options, packed, error)) << error;
        CoreFileWriter skeletonWriter;
        animpack::AddPackedScene(packed, skeletonWriter);
        std::string skeletonFile;
        EXPECT_TRUE(skeletonWriter.Build(skeletonFile, error)) << error;

        mPacked = PackSkinnedMesh(meshpack::RigidSkinTriangles(mSkin));
        const SkinnedMeshRecordBytes record = WriteSkinnedMeshRecord(mPacked, false);
        std::string meshFile;
        EXPECT_TRUE(
            meshpack::BuildSkinnedMeshObjectFile({"bar", "rigs/bar", "bar"}, mSkin, record, {}, meshFile, error))
            << error;

        auto* device = new MemoryFileDevice("mem:");
        device->SetFile("rigs/bar.Core", skeletonFile);
        device->SetFile("meshes/bar.Core", meshFile);
        EXPECT_TRUE(FileSystem::Mount("mem:", device, false));
        mRead = mFiles.Load("meshes/bar");
        mMesh = mFiles.Find<SkinnedMeshResourcePS2>(RegularSkinnedMeshResource::StaticClassDescriptor, "bar");
        mShapes =
            mFiles.Find<SkinnedBlendShapeResource>(SkinnedBlendShapeResource::StaticClassDescriptor, "bar_shapes");
        // The bones' rest: Root at the origin, Tip one unit along x.
        mRest[1].SetRow3(3, Vector3(1.0f, 0.0f, 0.0f));
        // Tip turned a quarter about +z at the joint: the bar's second half points along +y.
        mBent[1].SetRow3(0, Vector3(0.0f, 1.0f, 0.0f));
        mBent[1].SetRow3(1, Vector3(-1.0f, 0.0f, 0.0f));
        mBent[1].SetRow3(3, Vector3(1.0f, 0.0f, 0.0f));
    }
    // Every vertex of the console mesh placed as the draw places it: its element's bone entry (as loaded) through the
    // loaded skeleton's bind matrix and the pose, applied to the quantised position the packer stored.
    std::vector<PlacedVertex> PlaceConsoleVertices(const Matrix4x4* pose) const
    {
        std::vector<PlacedVertex> placed;
        const ConsoleSkinnedMesh& data = mMesh->GetData();
        const Skeleton* skeleton = mMesh->GetSkeleton();
        const SkinnedBatch& batch = *data.GetBatches()[0];
        for (int e = 0; e < int(batch.mElementCount); ++e)
        {
            const std::vector<uint8_t>& chain = mPacked.mBatches[0].mElements[size_t(e)].mChain;
            const SkinnedBoneEntry* entries = data.GetBoneTable(batch, e);
            size_t record = 0;
            for (int b = 0; b < batch.mBoneCounts[e]; ++b)
            {
                const SkinnedBoneEntry& entry = entries[b];
                float rows[kSkinnedBoneQwords * 4];
                ComputeSkinnedBoneQwords(skeleton->GetBones()[int(entry.mBone)].mRestMatrix, pose[entry.mBone], entry,
                                         rows);
                for (uint32_t r = 0; r < entry.mBoneWord; ++r, ++record)
                {
                    const size_t at = kFirstRecordByte + record * kRecordWords * 4;
                    Vector3 p(rows[12], rows[13], rows[14]);
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const float q = float(Word(chain, at + size_t(axis) * 4));
                        p = p + Vector3(rows[axis * 4], rows[axis * 4 + 1], rows[axis * 4 + 2]) * q;
                    }
                    placed.push_back({skeleton->GetBones()[int(entry.mBone)].mName.GetText(), p});
                }
            }
        }
        return placed;
    }

    // The blend-shape mesh's built positions, sorted.
    std::vector<Vector3> BuildShapes(const Matrix4x4* pose, const float* weights) const
    {
        mShapes->BuildVertices(pose, weights);
        VertexArray* array = mShapes->GetParts()[0].mPrimitives[0].mVertexArray;
        const auto* p = reinterpret_cast<const float*>(array->GetStream(kVertexStreamPosition));
        std::vector<Vector3> positions;
        for (int v = 0; v < array->GetVertexCount(); ++v)
        {
            positions.emplace_back(p[3 * v], p[3 * v + 1], p[3 * v + 2]);
        }
        return Sorted(positions);
    }

    static std::string Reports()
    {
        std::string text;
        for (const std::string& report : SystemReportCapture::Reports())
        {
            text += report + "\n";
        }
        return text;
    }

    static std::vector<Vector3> Sorted(std::vector<Vector3> points)
    {
        // Rounded to a millimetre first, so that nearly equal coordinates order alike.
        auto key = [](const Vector3& v)
        { return std::make_tuple(std::lround(v.x * 1000), std::lround(v.y * 1000), std::lround(v.z * 1000)); };
        std::sort(points.begin(), points.end(), [&](const Vector3& a, const Vector3& b) { return key(a) < key(b); });
        return points;
    }

    static void ExpectSamePoints(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        const std::vector<Vector3> sortedExpected = Sorted(expected);
        for (size_t i = 0; i < actual.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Packed normals cost the positions their low byte.
            ExpectNearVector(actual[i], sortedExpected[i], 1e-4f);
        }
    }

    MeshWorldStateGuard mWorld;
    SkinnedCreateFunctionGuard mCreate;
    MountTableGuard mMounts;
    SystemReportCapture mReports;
    HostTemporaryFolder mFolder;
    SkinnedFileWorld mFiles{"mem:"};
    meshpack::SkinGeometry mSkin;
    PackedSkinnedMesh mPacked;
    bool mRead = false;
    SkinnedMeshResourcePS2* mMesh = nullptr;
    SkinnedBlendShapeResource* mShapes = nullptr;
    Matrix4x4 mRest[2] = {Matrix4x4::Identity, Matrix4x4::Identity};
    Matrix4x4 mBent[2] = {Matrix4x4::Identity, Matrix4x4::Identity};
};

TEST_F(SkinnedMeshFromGltfTest, TheConsoleMeshBendsAtTheJointAsItsBonesSay)
{
    ASSERT_TRUE(mRead) << Reports();
    ASSERT_NE(mMesh, nullptr);
    EXPECT_TRUE(mMesh->GetData().IsCached());
    ASSERT_NE(mMesh->GetSkeleton(), nullptr);
    EXPECT_STREQ(mMesh->GetSkeleton()->GetName().GetText(), "bar");

    // Each vertex on its strongest bone, quantised to 1/255 of its box.
    constexpr float kQuantum = 2.0f / 255.0f;
    struct Pose
    {
        const char* mName;
        const Matrix4x4* mMatrices;
        std::vector<Vector3> mRoot;
        std::vector<Vector3> mTip;
    };
    const Pose poses[] = {
        {"rest",
         mRest,
         {{0, 0, -0.25f}, {1, 0, -0.25f}, {1, 0, 0.25f}, {0, 0, 0.25f}},
         {{1, 0, -0.25f}, {2, 0, -0.25f}, {2, 0, 0.25f}, {1, 0, 0.25f}}},
        {"bent",
         mBent,
         {{0, 0, -0.25f}, {1, 0, -0.25f}, {1, 0, 0.25f}, {0, 0, 0.25f}},
         {{1, 0, -0.25f}, {1, 1, -0.25f}, {1, 1, 0.25f}, {1, 0, 0.25f}}},
    };
    for (const Pose& pose : poses)
    {
        SCOPED_TRACE(pose.mName);
        const std::vector<PlacedVertex> placed = PlaceConsoleVertices(pose.mMatrices);
        // Two triangles per quad, three corners each.
        ASSERT_EQ(placed.size(), 12u);
        for (const PlacedVertex& vertex : placed)
        {
            const std::vector<Vector3>& allowed = vertex.mBone == "Tip" ? pose.mTip : pose.mRoot;
            const bool found =
                std::any_of(allowed.begin(), allowed.end(),
                            [&](const Vector3& corner) { return (vertex.mPosition - corner).Length() < kQuantum; });
            EXPECT_TRUE(found) << vertex.mBone << " (" << vertex.mPosition.x << ", " << vertex.mPosition.y << ", "
                               << vertex.mPosition.z << ")";
        }
        const auto onTip =
            std::count_if(placed.begin(), placed.end(), [](const PlacedVertex& v) { return v.mBone == "Tip"; });
        EXPECT_EQ(onTip, 6);
    }
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

TEST_F(SkinnedMeshFromGltfTest, TheBlendShapeMeshMovesByItsTargetAndBlendsItsWeightedVertices)
{
    ASSERT_TRUE(mRead) << Reports();
    ASSERT_NE(mShapes, nullptr);
    EXPECT_TRUE(mShapes->IsCached());
    EXPECT_EQ(mShapes->GetFallback(), mMesh);
    ASSERT_EQ(mShapes->GetShapes().GetCount(), 1);
    EXPECT_STREQ(mShapes->GetShapes()[0].mName.GetText(), "Lift");
    const std::vector<Vector3> near = {{0, 0, -0.25f}, {1, 0, -0.25f}, {1, 0, 0.25f},
                                       {0, 0, 0.25f},  {1, 0, -0.25f}, {1, 0, 0.25f}};

    struct Case
    {
        const char* mName;
        const Matrix4x4* mPose;
        float mWeight;
        std::vector<Vector3> mFar;
    };
    const Case cases[] = {
        {"rest, no shape", mRest, 0.0f, {{2, 0, -0.25f}, {2, 0, 0.25f}}},
        {"rest, lifted", mRest, 1.0f, {{2, 0, 0.25f}, {2, 0, 0.75f}}},
        // Tip puts the far end at (1, 1), Root leaves it at (2, 0): three quarters of the one, a quarter of the other.
        {"bent, half lifted", mBent, 0.5f, {{1.25f, 0.75f, 0.0f}, {1.25f, 0.75f, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<Vector3> expected = near;
        expected.insert(expected.end(), c.mFar.begin(), c.mFar.end());
        ExpectSamePoints(BuildShapes(c.mPose, &c.mWeight), expected);
    }
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

} // namespace
