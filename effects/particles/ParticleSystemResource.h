#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "effects/particles/ParticleSettings.h"
#include "effects/particles/ParticleSystemState.h"
#include "effects/particles/ParticleVisibilityInfo.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>
#include <memory>

struct Box;
class Material;
class MsgInit;
class ObjectDatabase;
struct ParticleBurstQueue;
class ParticleEmitter;
class ParticleModifier;

// A designer's particle effect: how its particles are drawn (material, flags, stretching, flips and rotations of the
// texture corners, sub-texture frames, sorting), which emitters make them and which modifiers change them, the start
// values of a new particle (ParticleSettings) and the child systems that run with it ("Resources"). Instances
// (ParticleSystemInstance) run and draw it; the passes below advance the state chain of one instance, each visiting
// the resource with its state and then its children in list order, each child with the first state behind the
// subtree of the child before it.
//
// Object files are outside input: the children may form cycles, repeat one resource many times or nest deeply. MsgInit
// cuts every cycle (RemoveCyclicChildren); the passes and CreateStates in addition never enter a resource that is
// already on the path from the root, stop at kMaxDepth levels, and CreateStates makes at most kMaxStates states, so
// an instance spawned before its resource was initialised cannot recurse without end or grow without bound. A
// zero frame size (DeltaU or DeltaV 0 with NumAnims above 0) builds no frames. Settings outside their limits
// (MaxParticles, the frame counts) are reported at MsgInit, and such a resource makes no states: its instances draw
// nothing, and as a child it is left out of its tree, while the rest of the level goes on. Main thread only.
class ParticleSystemResource : public Resource
{
    DROVMARK_DECLARE_CLASS(ParticleSystemResource)

public:
    static constexpr uint32_t kClassFlags = 4;
    static constexpr uint32_t kMemorySize = 80;

    // Bits of the flag word.
    static constexpr uint32_t kFlag3D = 0x1;
    static constexpr uint32_t kFlagRandomFlipV = 0x2000;
    static constexpr uint32_t kFlagRandomFlipU = 0x4000;
    static constexpr uint32_t kFlagStretch = 0x8000;
    static constexpr uint32_t kFlagRotate90 = 0x10000;
    static constexpr uint32_t kFlagRotate180 = 0x20000;
    static constexpr uint32_t kFlagRotate270 = 0x40000;
    static constexpr uint32_t kFlagFramesReady = 0x10000000;

    // Per Particle Sort Mode.
    static constexpr int32_t kParticleSortOff = 0;
    static constexpr int32_t kParticleSortFrontToBack = 1;
    static constexpr int32_t kParticleSortBackToFront = 2;

    // Limits of a resource tree (see the banner).
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxStates = 256;
    // Settings from a file beyond these are refused: the resource is reported and makes no states (it draws nothing).
    static constexpr int32_t kMaxParticlesLimit = ParticleSystemState::kMaxCapacity;
    static constexpr int32_t kMaxFrames = 4096;

    ParticleSystemResource();
    ~ParticleSystemResource() override;

    // A ParticleSystemInstance of this resource, added to the database when asked, then sent MsgInit.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return kMemorySize; }
    // Re-applies the attributes, builds the visibility information and the frames, adds the lighting modifier for
    // dynamic lighting, orders the modifiers, fills the render state and cuts the cycles of the children.
    void OnInit(MsgInit& message);

    // The quad aspect and the frame table from the first layer's texture.
    void BuildSubTextureFrames(ObjectDatabase* database);
    // Drops the empty entries of Modifiers and sorts them by kind.
    void PrepareModifiers();
    // Removes from the tree below the resource every child that is the resource itself, one of its ancestors or a
    // child of one of them (seen holds those; it is given back as it came).
    static void RemoveCyclicChildren(ParticleSystemResource* resource, Array<ParticleSystemResource*>& seen);
    // Removes every child that closes a cycle below the root, entering each resource once: the fallback of
    // RemoveCyclicChildren for a tree too large to check path by path.
    static void BreakRemainingCycles(ParticleSystemResource* root);

    // The state chain of the resource's tree, into head (which must be empty).
    static void CreateStates(ParticleSystemResource* resource, std::unique_ptr<ParticleSystemState>& head);
    // The emission pass: transform is the instance's world matrix, queue its burst queue or null. alive is set when an
    // emitter still runs or a particle lives anywhere in the tree; the caller clears it first.
    static void UpdateEmitters(ParticleSystemResource* resource, const Matrix4x4& transform, ParticleSystemState* state,
                               ParticleBurstQueue* queue, bool& alive, float dt);
    static void InitNewParticles(ParticleSystemResource* resource, ParticleSystemState* state);
    static void KillDeadParticles(ParticleSystemResource* resource, ParticleSystemState* state);
    static void ApplyModifiers(ParticleSystemResource* resource, ParticleSystemState* state);
    // The bounds pass: clears the new counts and grows box by every state's bounds; valid (cleared by the caller)
    // is set once box holds a proper box.
    static void UpdateBounds(ParticleSystemResource* resource, ParticleSystemState* state, bool& valid, Box& box);
    // Whether any state of the chain from state on holds a particle.
    static bool HasParticles(ParticleSystemResource* resource, ParticleSystemState* state);
    // Whether the resource and all its descendants are single-shot with only single-shot emitters.
    static bool IsFinite(ParticleSystemResource* resource);
    static void StartEmitting(ParticleSystemResource* resource, ParticleSystemState* state);
    static void StopEmitting(ParticleSystemResource* resource, ParticleSystemState* state, float delay);
    static bool IsEmitting(ParticleSystemResource* resource, ParticleSystemState* state);

    // The emitter instances of the state: one per entry of Emitters, in list order, each started.
    void CreateEmitterInstances(ParticleSystemState* state);

    ParticleSettings& GetSettings() { return mSettings; }
    const ParticleSettings& GetSettings() const { return mSettings; }
    const Array<ParticleSystemResource*>& GetResources() const { return mResources; }
    const Array<ParticleEmitter*>& GetEmitters() const { return mEmitters; }
    const Array<ParticleModifier*>& GetModifiers() const { return mModifiers; }
    // Appends with a reference (the code route; object files fill the lists through the attributes).
    void AddResource(ParticleSystemResource* child);
    void AddEmitter(ParticleEmitter* emitter);
    void AddModifier(ParticleModifier* modifier);
    uint32_t GetFlags() const { return mFlags; }
    bool HasFlag(uint32_t bit) const { return (mFlags & bit) != 0; }
    void SetFlag(uint32_t bit, bool on);
    Material* GetMaterial() const { return mMaterial.Get(); }
    const DrawableRenderState& GetRenderState() const { return mRenderState; }
    DrawableRenderState& GetRenderState() { return mRenderState; }
    float GetStretchFactor() const { return mStretchFactor; }
    float GetQuadAspect() const { return mQuadAspect; }
    int32_t GetNumAnims() const { return mNumAnims; }
    int32_t GetDeltaU() const { return mDeltaU; }
    int32_t GetDeltaV() const { return mDeltaV; }
    float GetFrameWidth() const { return mFrameWidth; }
    float GetFrameHeight() const { return mFrameHeight; }
    // NumAnims + 1 entries once built: the texture-space origin of each frame, row by row, and the last repeated.
    const Array<Vector2>& GetFrames() const { return mFrames; }
    float GetSubTexAnimFreq() const { return mSubTexAnimFreq; }
    bool GetSubTexAnimRandom() const { return mSubTexAnimRandom; }
    int32_t GetPerParticleSortMode() const { return mPerParticleSortMode; }
    const Matrix4x4& GetOrientation() const { return mOrientation; }
    ParticleVisibilityInfo& GetVisibilityInfo() { return mVisibility; }
    bool IsSingleShot() const { return mSingleShot; }
    // Whether MsgInit refused the resource's settings.
    bool IsFaulty() const { return mFaulty; }

    // Attribute accessors.
    void SetResources(const Array<ParticleSystemResource*>& list, int reason);
    void SetMaterial(Material* material);
    void SetNumAnims(const int32_t& value, int) { mNumAnims = value; }
    void SetDeltaU(const int32_t& value, int) { mDeltaU = value; }
    void SetDeltaV(const int32_t& value, int) { mDeltaV = value; }
    int32_t GetSortOrderAttribute() const { return int32_t(mRenderState.GetSortOrder()); }
    void SetSortOrderAttribute(const int32_t& order, int reason);
    int32_t GetSortModeAttribute() const { return int32_t(mRenderState.GetSortMode()); }
    void SetSortModeAttribute(const int32_t& mode, int reason);
    // The settings record's attributes.
    int32_t GetMaxParticles() const { return mSettings.mMaxParticles; }
    void SetMaxParticles(const int32_t& value, int) { mSettings.mMaxParticles = value; }
    bool GetReSpawn() const { return mSettings.mReSpawn; }
    void SetReSpawn(const bool& value, int) { mSettings.mReSpawn = value; }
    int32_t GetAxisLock() const { return mSettings.mAxisLock; }
    void SetAxisLock(const int32_t& value, int) { mSettings.mAxisLock = value; }
    int32_t GetLighting() const { return mSettings.mLighting; }
    void SetLighting(const int32_t& value, int) { mSettings.mLighting = value; }
    float GetLifeValue() const { return mSettings.mLife.mValue; }
    void SetLifeValue(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mLife.mValue = value;
        }
    }
    float GetLifeVar() const { return mSettings.mLife.mVariance; }
    void SetLifeVar(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mLife.mVariance = value;
        }
    }
    float GetVelocityValue() const { return mSettings.mVelocity.mValue; }
    void SetVelocityValue(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mVelocity.mValue = value;
        }
    }
    float GetVelocityVar() const { return mSettings.mVelocity.mVariance; }
    void SetVelocityVar(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mVelocity.mVariance = value;
        }
    }
    float GetAngleValue() const { return mSettings.mRotation2D.mValue; }
    void SetAngleValue(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mRotation2D.mValue = value;
        }
    }
    float GetAngleVar() const { return mSettings.mRotation2D.mVariance; }
    void SetAngleVar(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mRotation2D.mVariance = value;
        }
    }
    float GetSizeValue() const { return mSettings.mSize.mValue; }
    void SetSizeValue(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mSize.mValue = value;
        }
    }
    float GetSizeVar() const { return mSettings.mSize.mVariance; }
    void SetSizeVar(const float& value, int)
    {
        if (AcceptParticleValue(value))
        {
            mSettings.mSize.mVariance = value;
        }
    }
    Colour GetColorValue() const { return mSettings.mColorValue; }
    void SetColorValue(const Colour& value, int) { mSettings.mColorValue = value; }

    // Stored by the attribute system through the members.
    ParticleSettings mSettings;
    Array<ParticleSystemResource*> mResources;
    bool mSingleShot = true;
    Array<ParticleEmitter*> mEmitters;
    Array<ParticleModifier*> mModifiers;
    uint32_t mFlags = 0;
    float mStretchFactor = 1.0f;
    DrawableRenderState mRenderState;
    int32_t mNumAnims = 0;
    int32_t mDeltaU = 0;
    int32_t mDeltaV = 0;
    float mSubTexAnimFreq = 1.0f;
    bool mSubTexAnimRandom = false;
    int32_t mPerParticleSortMode = kParticleSortOff;
    Matrix4x4 mOrientation = Matrix4x4::Identity;

private:
    Counted<Material> mMaterial;
    float mFrameWidth = 0.0f;
    float mFrameHeight = 0.0f;
    float mQuadAspect = 1.0f;
    Array<Vector2> mFrames;
    ParticleVisibilityInfo mVisibility;
    bool mFaulty = false;
};
