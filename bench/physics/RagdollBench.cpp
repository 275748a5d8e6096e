// Ragdolls: 8 humanoid ragdolls (15 parts, 19 particles, 15 spheres, 18 bones) tumbling down a flight of 10 stairs in
// a collision world. One iteration steps all 8 once (integration, sticks, the part snap, swept-sphere collision
// against the stairs and the pose of every bone); every 150 steps the ragdolls start again at the top, outside the
// timing, so the figure covers the falls and the landings. Time per iteration is one simulation step on one thread.

#include "anim/ragdoll/RagdollInstance.h"
#include "anim/ragdoll/RagdollResource.h"
#include "anim/skeletal/Skeleton.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kRagdolls = 8;
constexpr int kStairs = 10;
constexpr float kStairDepth = 0.4f;
constexpr float kStairHeight = 0.25f;
constexpr float kStairWidth = 8.0f;
constexpr int kStepsPerRun = 150;
// Each ragdoll starts above the top stair, thrown toward the stairs by this much per step.
constexpr float kPush = 0.1f;
constexpr float kStartHeight = 0.3f;
// The particle at the lower end of the chest, and its height at the start.
constexpr int kChest = 3;
constexpr float kChestStart = 0.95f + kStartHeight;

struct BenchBone
{
    const char* mName;
    const char* mParent;
    Vector3 mPosition;
};

// A figure in a T-pose facing +Y, feet at z = 0; the bones the ragdoll follows and three it does not.
const BenchBone kBones[] = {
    {"Hips", "", Vector3(0.0f, 0.0f, 1.0f)},
    {"Spine", "Hips", Vector3(0.0f, 0.0f, 1.2f)},
    {"Head", "Spine", Vector3(0.0f, 0.0f, 1.55f)},
    {"LArm", "Spine", Vector3(-0.2f, 0.0f, 1.45f)},
    {"LForeArm", "LArm", Vector3(-0.5f, 0.0f, 1.45f)},
    {"LHand", "LForeArm", Vector3(-0.75f, 0.0f, 1.45f)},
    {"RArm", "Spine", Vector3(0.2f, 0.0f, 1.45f)},
    {"RForeArm", "RArm", Vector3(0.5f, 0.0f, 1.45f)},
    {"RHand", "RForeArm", Vector3(0.75f, 0.0f, 1.45f)},
    {"Pelvis", "Spine", Vector3(0.0f, 0.0f, 0.95f)},
    {"LThigh", "Pelvis", Vector3(-0.1f, 0.0f, 0.9f)},
    {"LShin", "LThigh", Vector3(-0.1f, 0.0f, 0.5f)},
    {"LFoot", "LShin", Vector3(-0.1f, 0.0f, 0.1f)},
    {"RThigh", "Pelvis", Vector3(0.1f, 0.0f, 0.9f)},
    {"RShin", "RThigh", Vector3(0.1f, 0.0f, 0.5f)},
    {"RFoot", "RShin", Vector3(0.1f, 0.0f, 0.1f)},
    {"Jaw", "Head", Vector3(0.0f, 0.05f, 1.5f)},
    {"LFinger", "LHand", Vector3(-0.85f, 0.0f, 1.45f)},
};

// By body part, in the order of RagdollBodyPart.
const char* const kPartBones[kRagdollPartCount] = {
    "Spine", "Pelvis", "Head",     "LThigh", "LShin", "LFoot",    "RThigh", "RShin",
    "RFoot", "LArm",   "LForeArm", "LHand",  "RArm",  "RForeArm", "RHand",
};

Matrix4x4 Translation(const Vector3& at)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(at);
    return m;
}

struct Scene
{
    Scene()
    {
        world->AddRef();
        for (int stair = 0; stair < kStairs; ++stair)
        {
            auto* box = new CollisionResourceBox();
            float top = -kStairHeight * float(stair);
            box->SetLocalBounds(Box(Vector3(-kStairWidth / 2, kStairDepth * float(stair), -kStairHeight * kStairs - 1),
                                    Vector3(kStairWidth / 2, kStairDepth * float(stair + 1), top)));
            AddShape(box);
        }
        auto* floor = new CollisionResourceBox();
        floor->SetLocalBounds(Box(Vector3(-kStairWidth, kStairDepth * kStairs, -kStairHeight * kStairs - 1),
                                  Vector3(kStairWidth, kStairDepth * kStairs + 10.0f, -kStairHeight * kStairs)));
        AddShape(floor);
        world->Rebuild();
        gGlobalContext.mCollisionInterface = world;

        auto* skeleton = new Skeleton();
        for (const BenchBone& spec : kBones)
        {
            StaticBone bone;
            bone.mName = spec.mName;
            bone.mParentName = spec.mParent;
            bone.mFlags = kBoneRotTrans;
            skeleton->GetBones().Add(bone);
            resource->GetPoseMatrices().Add(Translation(spec.mPosition));
        }
        skeleton->BuildBoneTables();
        resource->AddRef();
        resource->SetSkeleton(skeleton, kAttributeReasonDefault);
        for (int part = 0; part < kRagdollPartCount; ++part)
        {
            resource->SetBoneName(part, kPartBones[part]);
        }
        if (!resource->Build())
        {
            std::abort();
        }
        ragdolls.resize(kRagdolls);
        Restart();
    }

    void AddShape(CollisionResource* shape)
    {
        auto* instance = new CollisionInstance();
        instance->SetResource(shape, kAttributeReasonDefault);
        instance->SetLocalTransform(Matrix4x4::Identity);
        instance->SetChanged();
        world->Add(instance);
    }

    // Every ragdoll back at the top, each turned a little differently, leaning toward the stairs.
    void Restart()
    {
        for (int i = 0; i < kRagdolls; ++i)
        {
            Matrix4x4 turn;
            turn.SetRotationZ(0.3f * float(i - kRagdolls / 2));
            Matrix4x4 placement = turn * Translation(Vector3(-3.5f + float(i), 0.2f, kStartHeight));
            RagdollInstance& ragdoll = ragdolls[i];
            if (!ragdoll.SetUp(resource, placement))
            {
                std::abort();
            }
            // Thrown toward the stairs, the upper body faster: the body topples forward as it goes.
            for (int particle = 0; particle < ragdoll.mParticles.GetCount(); ++particle)
            {
                bool upper = particle < 4 || particle == 6;
                ragdoll.mParticles[particle].mPrevious.y -= upper ? 2.0f * kPush : kPush;
            }
        }
    }

    CollisionWorld* world = new CollisionWorld();
    RagdollResource* resource = new RagdollResource();
    std::vector<RagdollInstance> ragdolls;
    Matrix4x4 root;
    Array<Matrix4x4> bones;
};

void RagdollsDownStairs(benchmark::State& state)
{
    static Scene* scene = new Scene();
    scene->Restart();
    int steps = 0;
    int runs = 0;
    int resting = 0;
    double fallen = 0.0;
    for (auto _ : state)
    {
        for (RagdollInstance& ragdoll : scene->ragdolls)
        {
            if (!ragdoll.Step(gDefaultCollisionFilter, scene->root, scene->bones))
            {
                state.SkipWithError("a ragdoll was refused");
                return;
            }
        }
        benchmark::DoNotOptimize(scene->bones.GetData());
        if (++steps == kStepsPerRun)
        {
            state.PauseTiming();
            for (const RagdollInstance& ragdoll : scene->ragdolls)
            {
                resting += ragdoll.IsAtRest() ? 1 : 0;
                fallen -= ragdoll.mParticles[kChest].mCurrent.z - kChestStart;
            }
            scene->Restart();
            steps = 0;
            ++runs;
            state.ResumeTiming();
        }
    }
    // How many of the ragdolls had come to rest by the end of a run.
    state.counters["at_rest"] = runs > 0 ? double(resting) / double(runs * kRagdolls) : 0.0;
    // How far down the chest went, in metres: the ragdolls do go down the stairs.
    state.counters["fallen"] = runs > 0 ? fallen / double(runs * kRagdolls) : 0.0;
}
BENCHMARK(RagdollsDownStairs)->Unit(benchmark::kMicrosecond);

} // namespace
