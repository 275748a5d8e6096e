#pragma once

#include "anim/skeletal/Pose.h"
#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <memory>

class AnimationStateManager;
class CoreObject;
class LightingManager;
class ObjectDatabase;
class Skeleton;
struct RenderView;
class SkinnedMeshResource;
class AnimatedFigure;
class VertexArray;

// The sample scene's figure: the skinned figure's skeleton and its idle and walk animations, played through its
// animation state machine, walking a closed loop (a circle on the floor) lap after lap with a rest between laps. The
// scene drives the machine by one parameter, the answer to its question "walk": yes from the end of a rest until a
// lap is done. The figure moves along the loop only while the machine is in its walk state, at the walk's stride,
// facing along the loop; each footfall of the walk (an event of the walk animation) is noted where the feet are, for
// the scene's sound. Both files are resources below the locator's root; everything steps by fixed steps, so every run
// is the same. Draw shows the figure's skinned mesh (the object file "<figure>_mesh" beside the figure's, its mesh
// "<skeleton>_mesh"), posed by the machine's pose and lit by the scene's lights, standing on a lit box from the floor
// to its hips (the mesh is a body without legs); when that file cannot be read the figure is still made, reported, and
// drawn as lit boxes along its bones. Main thread only.
class SceneFigure
{
public:
    // The names of the states the machine holds.
    static constexpr const char* kIdleState = "Idle";
    static constexpr const char* kWalkState = "Walk";
    // How long the figure rests between laps, in seconds.
    static constexpr float kRestTime = 1.0f;
    // How far it walks in a second (the walk's stride: one step of 0.8 m a second).
    static constexpr float kWalkSpeed = 0.8f;
    // The walk's event at each footfall, and when in the walk's cycle it falls.
    static constexpr const char* kFootstepEvent = "footstep";
    static constexpr float kFootfallTime = 0.5f;

    SceneFigure();
    ~SceneFigure();
    SceneFigure(const SceneFigure&) = delete;
    SceneFigure& operator=(const SceneFigure&) = delete;

    // Reads the figure (its skeleton and animations), its state machine and its mesh, and stands the figure on the loop
    // of the radius about the centre (on the floor). False, with a report, when the figure's or the machine's file
    // cannot be read or lacks its part; a mesh that cannot be read is reported and leaves the boxes to draw.
    [[nodiscard]] bool Create(const char* figure, const char* states, ObjectDatabase* database, const Vector3& centre,
                              float radius);
    // Takes the files out of the database again.
    void Destroy();

    // One fixed step: the scene's answer, the machine, the player and the pose, then the walk along the loop.
    void Step(float step);
    // Draws the figure into the frame begun, lit by the view's lighting manager (if any); the skinned mesh draws
    // through the view, as the scene's other drawables do.
    void Draw(RenderView& view);

    bool IsCreated() const { return mBinding != nullptr; }
    // Whether the figure is drawn as its skinned mesh (not as boxes).
    bool HasMesh() const { return mMesh != nullptr; }
    // The name of the state the machine is in ("" before the first step).
    String GetStateName() const;
    // Whether the scene is asking the figure to walk.
    bool IsAskedToWalk() const { return mAskedToWalk; }
    // Where the figure stands on the floor, and the way it faces.
    const Vector3& GetPosition() const { return mPosition; }
    const Vector3& GetFacing() const { return mFacing; }
    // The loop's centre (on the floor) and radius.
    const Vector3& GetCentre() const { return mCentre; }
    float GetRadius() const { return mRadius; }
    // The distance walked along the loop and the laps finished.
    float GetDistance() const { return mDistance; }
    int GetLaps() const { return mLaps; }
    // Where the figure's feet were at each footfall of the last step (the walk animation's footstep events).
    const Array<Vector3>& GetFootfalls() const { return mFootfalls; }
    // The model-to-world matrix of the figure's pose.
    const Matrix4x4& GetPlacement() const { return mPlacement; }
    // The pose the figure's binding evaluated (an empty one before Create).
    const Pose& GetPose() const;

private:
    void Place();
    void LoadMesh(const char* figure, const Skeleton* skeleton);
    void DrawMesh(RenderView& view, const Matrix4x4* bones, int count, const Vector3& keep);
    void DrawBoxes(LightingManager* lighting, const Matrix4x4* bones, int count, const Vector3& keep);
    // A box from the floor up to the hips.
    void DrawLegs(LightingManager* lighting, const Vector3& hips);

    ObjectDatabase* mDatabase = nullptr;
    // The object file loader's list of what it loaded: one reference per entry, handed out by the loader and given
    // back by hand when the objects leave the database.
    Array<CoreObject*> mLoaded;
    AnimationStateManager* mManager = nullptr;
    std::unique_ptr<AnimatedFigure> mBinding;
    SkinnedMeshResource* mMesh = nullptr;
    std::unique_ptr<VertexArray> mBox;
    Vector3 mCentre;
    float mRadius = 0.0f;
    float mDistance = 0.0f;
    float mRested = 0.0f;
    int mLaps = 0;
    bool mAskedToWalk = false;
    Vector3 mPosition;
    Vector3 mFacing;
    Matrix4x4 mPlacement = Matrix4x4::Identity;
    Array<Vector3> mFootfalls;
};
