#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>
#include <memory>

class MsgInit;
class MsgUpdate;
class ObjectDatabase;
class ParticleSystemManager;
class ParticleSystemResource;
class ParticleSystemState;
struct ParticleBurstQueue;

// A particle effect placed in the world: a geometry node that runs a ParticleSystemResource's tree of systems while it
// is active (it then owns the chain of their states), is stepped by the level's ParticleSystemManager and draws
// itself through the render queue. Finite systems (single-shot through and through) run only when bursts are queued
// at points (ActivateAt, StartEmitting, impacts). An instance may instead show the particles of another instance
// (its "Instance" reference) at its own place in the drawing order.
//
// Built from code the instance starts inactive and without auto-disable; read from a file it takes the attributes'
// defaults (both on). MsgInit cuts cycles out of the resource's tree before activating it, and any initialised
// instance auto-disables: once nothing emits and no particle lives, it switches itself off and its states go. A
// full burst queue drops further points. An instance destroyed while in a manager's active list leaves the list.
// Main thread only.
class ParticleSystemInstance : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(ParticleSystemInstance)

public:
    static constexpr uint32_t kClassFlags = 0x1002;

    ParticleSystemInstance();
    ~ParticleSystemInstance() override;

    // A new instance of the resource in the level's database (added to it when asked), placed at the transform,
    // activated or not, initialised, then emitting or stopped; null without a resource.
    static ParticleSystemInstance* Spawn(ParticleSystemResource* resource, const Matrix4x4& transform, bool activate,
                                         bool autoDisable, bool startEmitting, bool addToDatabase);

    void SetActive(bool on);
    // The emission step of one manager update, dt in seconds.
    void Update(float dt);
    // The particles' bounds in world and own space, and the node visible exactly while it has some.
    void UpdateBounds();
    void StartEmitting();
    void StopEmitting(float delay);
    bool IsEmitting();
    // Queues a burst at the point, in the instance's own frame (a finite system); activates the instance in any case.
    void ActivateAt(const Vector3& position, const Vector3& direction);
    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    const Box* GetLocalBounds() override { return &mLocalBounds; }
    const Box* GetWorldBounds() override { return &mWorldBounds; }
    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    ParticleSystemResource* GetResource() const { return mResource.Get(); }
    void SetResource(ParticleSystemResource* const& resource, int reason = 0);
    ParticleSystemInstance* GetInstance() const { return mInstance.Get(); }
    void SetInstance(ParticleSystemInstance* const& instance, int reason = 0);
    ParticleSystemState* GetState() const { return mState.get(); }
    ParticleBurstQueue* GetBurstQueue() const { return mBurstQueue.get(); }

    bool IsActive() const { return mActive; }
    bool IsFinite() const { return mFinite; }
    bool GetAutoDisable() const { return mAutoDisable; }
    void SetAutoDisable(bool on) { mAutoDisable = on; }
    // What the manager reads and writes.
    float mDeferredTime = 0.0f;
    bool mUpdateNow = true;

    // Stored by the attribute system.
    bool mActive = false;
    bool mAutoDisable = false;

private:
    friend class ParticleSystemManager;

    // The manager of the level's instances, null without one.
    static ParticleSystemManager* FindManager();
    void Activate(bool on);
    void Deactivate();

    String mName;
    bool mFinite = false;
    Counted<ParticleSystemResource> mResource;
    Counted<ParticleSystemInstance> mInstance;
    DrawableRenderState mRenderState;
    std::unique_ptr<ParticleBurstQueue> mBurstQueue;
    std::unique_ptr<ParticleSystemState> mState;
    Box mLocalBounds = Box::Empty;
    // The manager whose active list holds the instance (it clears this when the instance leaves the list), so that a
    // destroyed instance is never left in the list.
    ParticleSystemManager* mListedBy = nullptr;
};
