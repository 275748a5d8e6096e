// A crowd of skinned figures with a blend shape each: the main-processor work of one frame for them, posing the
// skeletons and deforming and skinning their vertices into the arrays their draws send.

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "base/files/MemoryBufferStream.h"
#include "base/math/Quaternion.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "render/vertex/VertexArray.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kFigures = 32;
// Must stay a multiple of 4 and at most 256, because MakeFigureBlob packs the bone numbers four to
// a word, one byte each.
constexpr int kBones = 40;
// A box of four vertices per face around each bone.
constexpr int kVerticesPerBone = 24;
constexpr int kVertices = kBones * kVerticesPerBone;
constexpr float kBoneLength = 0.25f;
constexpr float kParentShare = 0.25f;

// Appends 4-byte values back to back in the host's byte order, without padding, so the order of
// the calls is the layout ReadGeometry is given.
class Blob
{
public:
    void U32(uint32_t value) { mData.insert(mData.end(), Bytes(&value), Bytes(&value) + sizeof(value)); }
    void F32(float value) { mData.insert(mData.end(), Bytes(&value), Bytes(&value) + sizeof(value)); }
    std::vector<uint8_t> mData;

private:
    template <typename T>
    static const uint8_t* Bytes(const T* value)
    {
        return reinterpret_cast<const uint8_t*>(value);
    }
};

Skeleton* MakeSpine()
{
    Skeleton* skeleton = new Skeleton();
    for (int i = 0; i < kBones; ++i)
    {
        StaticBone bone;
        bone.mName.Format("spine%d", i);
        if (i > 0)
        {
            bone.mParentName.Format("spine%d", i - 1);
        }
        bone.mFlags = kBoneRot;
        // Bone b rests at height b * 0.25, which is where MakeFigureBlob centres its box.
        bone.mRestTranslation = Vector3(0.0f, i > 0 ? kBoneLength : 0.0f, 0.0f);
        skeleton->GetBones().Add(bone);
    }
    skeleton->BuildBoneTables();
    return skeleton;
}

// One part, one block: every vertex follows its bone three quarters and the bone's parent a quarter; one shape
// moves the first bone's box outward.
std::vector<uint8_t> MakeFigureBlob()
{
    Blob blob;
    blob.U32(1);
    blob.U32(1);
    blob.U32(2 * kBones);
    for (int b = 0; b < kBones; ++b)
    {
        // Both groups of a bone cover the same 24 vertices, and their weights sum to 1. For bone
        // 2, group 4 names bone 2 at 0.75 and group 5 names bone 1 at 0.25, both from vertex 48.
        // Bone 0 has no parent, so both its groups name bone 0.
        for (int share = 0; share < 2; ++share)
        {
            const int group = 2 * b + share;
            blob.U32(uint32_t(share == 0 ? b : (b > 0 ? b - 1 : 0)));
            blob.U32(uint32_t(b * kVerticesPerBone));
            blob.U32(uint32_t(group + 1));
            blob.U32(kVerticesPerBone);
            for (int v = 0; v < kVerticesPerBone; ++v)
            {
                blob.F32(share == 0 ? 1.0f - kParentShare : kParentShare);
            }
        }
    }
    blob.U32(kBones);
    for (int b = 0; b < kBones; ++b)
    {
        blob.U32(uint32_t(b));
    }
    for (int b = 0; b < kBones; ++b)
    {
        blob.U32(kVerticesPerBone);
    }
    blob.U32(kBones);
    for (int b = 0; b < kBones; b += 4)
    {
        // Lowest byte first: b = 4 gives 0x07060504.
        blob.U32(uint32_t(b) | uint32_t(b + 1) << 8 | uint32_t(b + 2) << 16 | uint32_t(b + 3) << 24);
    }
    blob.U32(kVertices);
    for (int v = 0; v < kVertices; ++v)
    {
        // Bits 0, 1 and 2 of v pick the side in x, y and z. Vertex 29 belongs to bone 1 and lands
        // at (0.1, 0.15, 0.1).
        const float corner = (v & 1) != 0 ? 0.1f : -0.1f;
        blob.F32(corner);
        blob.F32(float(v / kVerticesPerBone) * kBoneLength + ((v & 2) != 0 ? 0.1f : -0.1f));
        blob.F32((v & 4) != 0 ? 0.1f : -0.1f);
    }
    blob.U32(1);
    blob.U32(0);
    blob.U32(kVertices);
    blob.U32(kVertexFormatNormal | 1u << kVertexFormatPositionKindShift);
    blob.U32(0);
    for (int i = 0; i < 2 * 3 * kVertices; ++i)
    {
        blob.F32(0.0f);
    }
    blob.U32(0);
    blob.U32(0);
    blob.U32(kVertices);
    blob.U32(0);
    blob.U32(0); // the two flag bytes and their padding
    blob.U32(1);
    blob.U32(0); // an unnamed shape
    blob.U32(1);
    blob.U32(1);
    blob.U32(kVerticesPerBone);
    // The entries name vertices 0 to 23, the box of bone 0, with the same offset for each.
    for (int v = 0; v < kVerticesPerBone; ++v)
    {
        blob.U32(uint32_t(v));
        blob.F32(0.05f);
        blob.F32(0.0f);
        blob.F32(0.05f);
    }
    return blob.mData;
}

void BM_PoseAndBuildSkinnedFigures(benchmark::State& state)
{
    Skeleton* skeleton = MakeSpine();
    skeleton->AddRef();
    auto* mesh = new SkinnedBlendShapeResource();
    mesh->AddRef();
    mesh->SetSkeleton(skeleton);
    mesh->AddMaterial(nullptr);
    std::vector<uint8_t> data = MakeFigureBlob();
    MemoryBufferStream stream(false, data.data(), uint32_t(data.size()));
    if (!mesh->ReadGeometry(stream))
    {
        state.SkipWithError("the figure's blob was refused");
        return;
    }
    std::vector<std::unique_ptr<Pose>> poses;
    for (int i = 0; i < kFigures; ++i)
    {
        poses.push_back(std::make_unique<Pose>());
        poses.back()->SetSkeleton(skeleton, true);
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        // A fixed step rather than the real time: the bend changes every iteration, yet repeats
        // from run to run.
        time += 1.0f / 60.0f;
        for (int i = 0; i < kFigures; ++i)
        {
            Pose& pose = *poses[size_t(i)];
            pose.ResetChannels();
            Quaternion bend;
            bend.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.02f * float(i) + time);
            // Bends 13 bones: 1, 4 and so on up to 37. The root is left out, as the translation
            // passed here is the rest offset of a bone with a parent.
            for (int b = 1; b < kBones; b += 3)
            {
                Pose::SetBoneTransform(*skeleton, pose.GetChannels(), b, bend, Vector3::One,
                                       Vector3(0.0f, kBoneLength, 0.0f));
            }
            // The channels were filled by hand above, so the pose is marked as evaluated before
            // its matrices are computed.
            pose.SetState(Pose::kStateEvaluated);
            pose.ComputeBoneMatrices(true);
            // One weight for the blob's one shape, from 0.5 for figure 0 to about 0.98 for figure
            // 31.
            const float weight = 0.5f + 0.5f * float(i) / float(kFigures);
            mesh->BuildVertices(pose.GetMatrices(), &weight);
        }
        benchmark::ClobberMemory();
    }
    state.counters["figures"] = kFigures;
    state.counters["vertices_per_figure"] = kVertices;
    // The poses were given the skeleton, so they go first, while this function still holds its
    // reference.
    poses.clear();
    mesh->Release();
    skeleton->Release();
}
// The time reported covers all 32 figures, 30,720 vertices, not one figure.
BENCHMARK(BM_PoseAndBuildSkinnedFigures)->Unit(benchmark::kMicrosecond);

} // namespace
