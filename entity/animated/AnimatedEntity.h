#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "entity/animated/AnimationMsgHandler.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/SimplifiedHitModelPart.h"
#include "entity/core/Entity.h"

#include <cstdint>

class AnimationStateManager;
class MsgInit;
class MsgTriggerEvent;
class ModelSetBinding;
class SkinnedMeshResource;
struct EntityHitQuery;

// An entity with a skinned, animated model: bound to an entity resource, it owns a model-set binding (through its
// message-handler part) that holds the current look, the animation state machine and the poses. The state machine
// asks it whether named actions are set (AddAnimationAction, or a trigger event of a name the machine asks about), its
// sounds play at the entity. Its animation rate follows its distance to the cameras: 30 poses a second near a camera
// that faces it, falling to 6 far away or behind every camera, reduced rates evaluated sparsely and interpolated. Hits
// are tested against the resource's simplified hit model or the posed mesh. The base of every actor; it may also
// stand alone in a level with its mesh and state machine given as attributes. Registered as "AnimatedEntity". Main
// thread only.
class AnimatedEntity : public Entity, public AnimationMsgHandler
{
    DROVMARK_DECLARE_CLASS(AnimatedEntity)

public:
    // The animation LOD distance once a resource is bound, and the least it may be.
    static constexpr float kDefaultAnimationLodDistance = 200.0f;
    static constexpr float kMinAnimationLodDistance = 0.1f;
    // hitTestMode values: the simplified hit model, the posed mesh; any other value takes no hits.
    static constexpr int32_t kHitTestParts = 0;
    static constexpr int32_t kHitTestMesh = 1;

    AnimatedEntity();
    // The attributes, the action names, the resource and the hit parts go, then the binding, then the entity.
    ~AnimatedEntity() override;

    // CoreObject and Entity.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    float GetDrawDistance() override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    void Render(RenderView* view, DrawableEntity& drawable) override;
    // The local bounds in place: callers read and grow them.
    Box* GetLocalBounds() override { return &mLocalBounds; }
    void Precache(StreamingRequest* request) override;
    // Tests a hit query (EntityHitQuery.h) by the hit-test mode; fills the hit in world space.
    bool IntersectRay(EntityHitQuery& query) override;
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int phase, float dt) override;
    void LateUpdate(float) override {}
    void OnMoved() override;
    void UpdateForView(const Vector3& position, const Vector3& axis, bool firstView, float* result) override;

    // The animated entity's own operations.
    // Binds the resource: shows the entity, makes a new binding on it with its first model set, sets the animation
    // LOD distance to 200 and copies the hit model. Null changes nothing.
    virtual void SetResource(EntityResource* resource);
    virtual EntityResource* GetResource() { return mResource.Get(); }
    // Activates the named model set through the binding and copies its render flags to the drawable.
    virtual bool SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged);
    // animationLod := 0; the distance := the larger of 0.1 and the value.
    virtual void SetAnimationLodDistance(float distance);
    // The resource's sound of the name, else the object database's SoundResource of the name; nothing when neither.
    virtual void PlaySoundByName(const String& name, int value);
    virtual bool IsAnimationResident();

    // The message-handler hooks: an action of the name is set; events are not handled here; sounds play at the
    // entity.
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;
    void OnSound(Resource* sound) override;

    // The checkpoint record: the entity's, then the view distance, LOD factor and distance, the local bounds, the hit
    // test mode and the action names in order.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // Script methods.
    void PlaySoundScript(const char* name, int value);
    void AddAnimationAction(const char* name);
    void RemoveAnimationAction(const char* name);

    // An action of the name is set (without regard to case).
    bool HasAnimationAction(const String& name) const;
    const Array<String>& GetAnimationActions() const { return mAnimationActions; }
    float GetNearestViewDistance() const { return mNearestViewDistance; }
    float GetAnimationLod() const { return mAnimationLod; }
    float GetAnimationLodDistance() const { return mAnimationLodDistance; }
    int32_t GetHitTestMode() const { return mHitTestMode; }
    void SetHitTestMode(int32_t mode) { mHitTestMode = mode; }
    const Array<SimplifiedHitModelPart>& GetHitParts() const { return mHitParts; }
    SkinnedMeshResource* GetMeshAttribute() const { return mMeshAttribute.Get(); }
    AnimationStateManager* GetStateMachineAttribute() const { return mStateMachineAttribute.Get(); }

protected:
    // The MsgInit handler: the unit box, the binding of a resource the level's record named ("General.Resource"), the
    // placement, then the hit parts or, with neither resource, the private resource of the appearance attributes.
    void OnInit(MsgInit& message);
    // The MsgTriggerEvent handler: an event name the state machine declares as an expression becomes an action; the
    // message goes on to every child node.
    void OnTriggerEvent(MsgTriggerEvent& message);
    // Deletes the binding and makes a new one on the resource (with the pose reset when asked).
    void CreateBinding(bool resetPose);
    void CopyHitParts();
    bool IntersectHitParts(EntityHitQuery& query);

    float mNearestViewDistance = 3.4028235e38f;
    float mAnimationLod = 1.0f;
    float mAnimationLodDistance = 0.0f;
    Box mLocalBounds = Box::Empty;
    int32_t mHitTestMode = kHitTestMesh;
    Array<SimplifiedHitModelPart> mHitParts;
    Counted<EntityResource> mResource;
    Array<String> mAnimationActions;
    Counted<SkinnedMeshResource> mMeshAttribute;
    Counted<AnimationStateManager> mStateMachineAttribute;
};
