/*
 * Plays a skeleton through an animation state machine, carries it round a circle and draws it as a
 * skinned mesh or as boxes. Create loads the files into mLoaded, and the binding, the manager and
 * the mesh all point at objects held there. Step settles the answer to the machine's question,
 * runs one frame of the binding and adds to mDistance, from which Place derives position, facing
 * and matrix. Draw only reads what the last Step left: the pose's bone matrices and mPlacement.
 * Destroy undoes Create and also clears up after a failed one.
 */
#include "tools/sceneview/SceneFigure.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "anim/statemachine/AnimationEvent.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/system/Report.h"
#include "core/object/CoreObject.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "lighting/LightingManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "render/vertex/VertexArray.h"
#include "tools/animview/AnimatedFigure.h"
#include "tools/animview/FindLoaded.h"
#include "tools/sceneview/SceneBox.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kWalkQuestion = "walk";
constexpr const char* kWalkAnimation = "walk";
constexpr float kTwoPi = 6.28318531f;
// Marks a bone without a parent in the skeleton's byte-sized parent table; DrawBoxes also uses it
// for a bone beyond the table's end.
constexpr uint8_t kNoParent = 255;
// The body's cloth and the legs' (the mesh has none), as blue, green, red, alpha.
constexpr uint8_t kFigureTint[4] = {60, 60, 200, 255};
constexpr uint8_t kLegTint[4] = {90, 50, 40, 255};
// How thick the boxes about the bones are, and how far the head reaches above its joint.
constexpr float kBodyThickness = 0.3f;
constexpr float kLegThickness = 0.22f;
constexpr float kHeadThickness = 0.24f;
constexpr float kHeadLength = 0.25f;
// The mesh's file and name are the figure's and its skeleton's with this after them.
constexpr const char* kMeshSuffix = "_mesh";
// How far the mesh's boxes reach out from its joints (the head above its joint included).
constexpr float kMeshReach = 0.35f;
} // namespace

SceneFigure::SceneFigure() = default;

SceneFigure::~SceneFigure()
{
    Destroy();
}

bool SceneFigure::Create(const char* figure, const char* states, ObjectDatabase* database, const Vector3& centre,
                         float radius)
{
    Destroy();
    // Set before the loading starts, because Destroy takes a half-finished load out of the
    // database through this pointer. The database has to stay alive until Destroy has run.
    mDatabase = database;
    // The machine's states name the figure's animations, so the figure's file is read first.
    const bool loaded = LoadBinaryFile(figure, database, nullptr, &mLoaded, nullptr, nullptr) &&
                        LoadBinaryFile(states, database, nullptr, &mLoaded, nullptr, nullptr);
    Skeleton* skeleton = FindLoaded<Skeleton>(mLoaded);
    mManager = FindLoaded<AnimationStateManager>(mLoaded);
    if (!loaded || skeleton == nullptr || mManager == nullptr)
    {
        ReportUnder("Scene", "The figure \"%s\" or its state machine \"%s\" cannot be read", figure, states);
        Destroy();
        return false;
    }
    // The packed walk carries no events of its own: its footfall is added here, once per cycle.
    for (CoreObject* object : mLoaded)
    {
        auto* animation = RttiCast<SkeletonBaseAnimationResource>(object);
        // Matched by name alone, so an animation called otherwise gets no footfall and the walk is
        // then silent.
        if (animation != nullptr && animation->GetName() == String(kWalkAnimation))
        {
            AnimationEvent footfall;
            footfall.mTime = kFootfallTime;
            footfall.mText = kFootstepEvent;
            animation->GetEvents().Add(footfall);
        }
    }
    mManager->Initialise();
    mBinding = std::make_unique<AnimatedFigure>(skeleton, mManager);
    // The hook holds this, which stays valid because the figure cannot be copied and owns the
    // binding. A footfall reported during the binding's frame is noted at the position of the
    // previous Place, since Step moves the figure only afterwards.
    mBinding->SetEventHook(
        [this](const String& text)
        {
            if (text == String(kFootstepEvent))
            {
                mFootfalls.Add(mPosition);
            }
        });
    // Has to come before the box is made: whether mMesh was found decides the box's tint, legs
    // only or the whole body. A missing mesh does not fail Create.
    LoadMesh(figure, skeleton);
    mBox.reset(MakeSceneBox(1.0f, mMesh != nullptr ? kLegTint : kFigureTint));
    mCentre = centre;
    mRadius = radius;
    mDistance = 0.0f;
    mRested = 0.0f;
    mLaps = 0;
    mAskedToWalk = false;
    // At distance 0 the figure stands at the centre plus (radius, 0, 0) and faces +y, so position
    // and placement are valid before the first Step.
    Place();
    return true;
}

// Derives both names by suffix: the file from the figure's path, the mesh from the skeleton's own
// name, which may differ. Whatever the file did load stays in mLoaded until Destroy, even when the
// mesh is turned down.
void SceneFigure::LoadMesh(const char* figure, const Skeleton* skeleton)
{
    const String file = String(figure) + kMeshSuffix;
    const String name = skeleton->GetName() + kMeshSuffix;
    if (LoadBinaryFile(PathString(file.GetText()), mDatabase, nullptr, &mLoaded, nullptr, nullptr))
    {
        mMesh = RttiCast<SkinnedMeshResource>(
            mDatabase->FindObject(&RegularSkinnedMeshResource::StaticClassDescriptor, name, String(), true));
    }
    // The skeleton is compared by address: the bone matrices come from this figure's pose, so a
    // mesh bound to another skeleton would be skinned with matrices that are not its own.
    if (mMesh == nullptr || mMesh->GetSkeleton() != skeleton)
    {
        mMesh = nullptr;
        ReportUnder("Scene", "The figure's mesh \"%s\" in \"%s\" cannot be read: the figure is drawn as boxes",
                    name.GetText(), file.GetText());
    }
}

// The binding goes first, as it was built on the raw skeleton and manager pointers that the
// releases below may free. Calling it twice does no harm, because the first call leaves the list
// empty and the database null. The distance and lap count keep their values until the next Create.
void SceneFigure::Destroy()
{
    mBinding.reset();
    mBox.reset();
    mMesh = nullptr;
    mManager = nullptr;
    if (mDatabase != nullptr)
    {
        // Done while the list's references are still held, so that the objects named in it are
        // alive as they leave the database.
        mDatabase->RemoveObjects(mLoaded);
    }
    for (CoreObject* object : mLoaded)
    {
        object->Release();
    }
    mLoaded.Clear(false);
    mFootfalls.Clear(false);
    mDatabase = nullptr;
}

String SceneFigure::GetStateName() const
{
    return mBinding != nullptr ? mBinding->GetStateName() : String();
}

const Pose& SceneFigure::GetPose() const
{
    // One shared empty pose, so that a reference can be returned when there is no binding.
    static const Pose kNoPose;
    return mBinding != nullptr ? mBinding->GetPose() : kNoPose;
}

void SceneFigure::Step(float step)
{
    if (mBinding == nullptr)
    {
        return;
    }
    // The scene's schedule: rest, then walk until the next lap is done.
    const float lap = kTwoPi * mRadius;
    // The distance is never set back between laps, so the end of each lap is measured from the
    // start of the first. With a radius of 2 a lap is about 12.57, and the laps end at 12.57,
    // 25.13 and so on; a small overshoot counts towards the next lap instead of being lost.
    if (mAskedToWalk && mDistance >= lap * float(mLaps + 1))
    {
        ++mLaps;
        mAskedToWalk = false;
        mRested = 0.0f;
    }
    else if (!mAskedToWalk)
    {
        // Rest is counted from the step after the one that ended the lap. With steps of 0.25 s the
        // fourth reaches kRestTime, and that same step already answers yes.
        mRested += step;
        mAskedToWalk = mRested >= kRestTime;
    }
    mFootfalls.Clear(false);
    // The answer is set before the frame, so the machine decides on this step's schedule and not
    // on the last one's.
    mBinding->SetAnswer(kWalkQuestion, mAskedToWalk);
    mBinding->Frame(step);
    if (GetStateName().GetLength() == 0)
    {
        return;
    }
    // Movement follows the machine's state and not the answer: while the machine is still in its
    // walk state after the answer turned to no, the figure keeps moving, so the feet do not slide.
    if (GetStateName() == String(kWalkState))
    {
        mDistance += kWalkSpeed * step;
    }
    Place();
}

// Turns the arc length into an angle, running counter-clockwise seen from above. With radius 2 and
// distance 3.1416 the angle is 1.5708: the figure stands at the centre plus (0, 2, 0) and faces
// (-1, 0, 0). A radius of 0 leaves it at the centre facing +y, without a division by zero.
void SceneFigure::Place()
{
    const float angle = mRadius > 0.0f ? mDistance / mRadius : 0.0f;
    mPosition = mCentre + Vector3(std::cos(angle), std::sin(angle), 0.0f) * mRadius;
    mFacing = Vector3(-std::sin(angle), std::cos(angle), 0.0f);
    // The figure faces its model's -y: that axis is turned onto the facing, z stays up.
    const Vector3 modelY = mFacing * -1.0f;
    const Vector3 up(0.0f, 0.0f, 1.0f);
    mPlacement = Matrix4x4::Identity;
    // The rows are the world directions of the model's axes, and x is y cross z, which keeps the
    // matrix a pure rotation. At angle 0 they are (-1, 0, 0), (0, -1, 0) and (0, 0, 1), a half
    // turn about z.
    mPlacement.SetRow3(0, Vector3::Cross(modelY, up));
    mPlacement.SetRow3(1, modelY);
    mPlacement.SetRow3(2, up);
    mPlacement.SetRow3(3, mPosition);
}

void SceneFigure::Draw(RenderView& view)
{
    LightingManager* lighting = view.mLightingManager;
    if (mBinding == nullptr)
    {
        return;
    }
    // The binding's frame built the bone matrices.
    const Pose& pose = mBinding->GetPose();
    const Skeleton* skeleton = pose.GetSkeleton();
    const int count = std::min(pose.GetMatrixCount(), skeleton->GetBoneCount());
    if (count == 0 || pose.GetMatrices() == nullptr)
    {
        return;
    }
    const Matrix4x4* bones = pose.GetMatrices();
    // The walk's own stride is taken up by the loop: the hips stay over the figure's place.
    const Vector3 hips = bones[0].GetTranslation();
    // Only x and y are taken out; the hips' height stays, so the body still rises and sinks with
    // the walk. Hips at (0.1, -0.4, 0.95) are drawn 0.95 above the figure's place.
    const Vector3 keep(hips.x, hips.y, 0.0f);
    if (mMesh != nullptr)
    {
        DrawMesh(view, bones, count, keep);
    }
    else
    {
        DrawBoxes(lighting, bones, count, keep);
    }
}

void SceneFigure::DrawMesh(RenderView& view, const Matrix4x4* bones, int count, const Vector3& keep)
{
    LightingManager* lighting = view.mLightingManager;
    ::DrawRecord record;
    record.mWorldMatrix = mPlacement;
    // Moves the whole model back by keep in its own axes, which puts bone 0 straight above
    // mPosition. DrawBoxes subtracts keep from each joint to the same effect.
    record.mWorldMatrix.SetRow3(3, mPlacement.TransformPoint(keep * -1.0f));
    record.mBounds = Box::Empty;
    const Vector3 reach(kMeshReach, kMeshReach, kMeshReach);
    for (int bone = 0; bone < count; ++bone)
    {
        const Vector3 joint = record.mWorldMatrix.TransformPoint(bones[bone].GetTranslation());
        // The bounds follow the posed joints, so they have to be complete before the lights are
        // chosen by them.
        record.mBounds.Extend(Box(joint - reach, joint + reach));
    }
    LightingRecord lights;
    if (lighting != nullptr)
    {
        lights = lighting->LightBounds(record.mBounds, false, nullptr);
    }
    // The record only points at the local lights, which therefore have to live until the mesh has
    // been drawn. Without a lighting manager they stay as constructed.
    record.mLightInfo = &lights;
    SkinnedMeshResource::SetBoneMatrices(record, bones);
    mMesh->DrawRecord(&view, record);
    DrawLegs(lighting, record.mWorldMatrix.TransformPoint(bones[0].GetTranslation()));
}

void SceneFigure::DrawLegs(LightingManager* lighting, const Vector3& hips)
{
    // The lower end has the hips' x and y and the floor's z, so the box stands upright even when
    // the hips sway.
    const Matrix4x4 world = SegmentBoxMatrix(Vector3(hips.x, hips.y, mPosition.z), hips, kLegThickness);
    DrawSceneBox(mBox.get(), world, UnitBoxBounds(world), lighting);
}

void SceneFigure::DrawBoxes(LightingManager* lighting, const Matrix4x4* bones, int count, const Vector3& keep)
{
    const Skeleton* skeleton = GetPose().GetSkeleton();
    auto joint = [&](int bone) { return mPlacement.TransformPoint(bones[bone].GetTranslation() - keep); };
    auto draw = [&](const Vector3& from, const Vector3& to, float thickness)
    {
        const Matrix4x4 world = SegmentBoxMatrix(from, to, thickness);
        DrawSceneBox(mBox.get(), world, UnitBoxBounds(world), lighting);
    };
    DrawLegs(lighting, joint(0));
    const Array<uint8_t>& parents = skeleton->GetParentIndices();
    // Ends as the highest-numbered bone that has a usable parent, which is then taken for the
    // head, so the result depends on the skeleton's bone order. If no bone has one it stays 0 and
    // the head is drawn from the hips.
    int last = 0;
    for (int bone = 1; bone < count; ++bone)
    {
        const uint8_t parent = bone < parents.GetCount() ? parents[bone] : kNoParent;
        if (parent != kNoParent && parent < count)
        {
            draw(joint(parent), joint(bone), kBodyThickness);
            last = bone;
        }
    }
    // The last bone of the chain is the head: a box reaching up along its own axis.
    const Vector3 top = joint(last) + mPlacement.TransformDirection(bones[last].GetRow3(2) * kHeadLength);
    draw(joint(last), top, kHeadThickness);
}
