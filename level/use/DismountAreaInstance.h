#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/animated/AnimationMsgHandler.h"
#include "weapons/triggers/UseArea.h"

#include <cstdint>

class DismountAction;
class DismountAreaResource;
class EntityResource;
class MsgInit;

// Where a carried soldier (one riding a drop ship) gets out through an animation. The area may carry a model of its
// own whose state machine opens it ("Start", asked through condition 11 while idle) and closes it ("None", condition
// 12 while closing); without one an activation opens it at once. The carrier switches it through its "SetActive"
// script method. A soldier with the dismount ability who presses Action gets a DismountAction; moving the area
// carries the soldiers in it, and once the area's carrier is destroyed a hit on the area kills everybody inside.
// Its checkpoint record is the entity's and the area state in 2 bytes: the use box comes back from the model. Usable
// as 0x400. Registered as "DismountAreaInstance" (parent "UseArea"); the drop ship finds it by that exact name.
// Main thread only.
class DismountAreaInstance : public UseArea, public AnimationMsgHandler
{
    DROVMARK_DECLARE_CLASS(DismountAreaInstance)

public:
    static constexpr uint32_t kClassFlags = 2;
    static constexpr uint32_t kUsableAsDismount = 0x400;
    static constexpr int32_t kUseKind = 1;
    static constexpr int32_t kCrouchedOrStanding = 6;
    static constexpr int kDismountLengthVariable = 19;
    static constexpr int kConditionIdle = 11;
    static constexpr int kConditionClosing = 12;
    static constexpr int kStateRecordSize = 2;
    // What the hits passed on to the soldiers inside after the carrier's destruction amount to.
    static constexpr float kPassedOnHitAmount = 1000.0f;

    enum AreaState : int32_t
    {
        kIdle = 0,
        kOpen = 1,
        kClosing = 2,
        kInactive = 3,
    };

    DismountAreaInstance();
    ~DismountAreaInstance() override;

    void OnInit(MsgInit& message);
    // Opens (from inactive only) or closes the area; nothing without a resource. Also the "SetActive" script method.
    void Activate(bool active);
    // The index of the action among the users; an action already there is not added again.
    int AddUser(DismountAction* action);
    void RemoveUser(DismountAction* action);

    DismountAreaResource* GetResource() const { return mResource.Get(); }
    void SetResource(DismountAreaResource* resource);
    EntityResource* GetEntityResource() const { return mEntityResource.Get(); }
    int32_t GetAreaState() const { return mAreaState; }
    const Array<DismountAction*>& GetUsers() const { return mUsers; }

    // Entity.
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    void Precache(StreamingRequest* request) override;
    bool ReceiveHit(const HitInfo& hit) override;
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override;
    void Update(float dt) override;
    void UpdatePhase(int phase, float dt) override;
    float GetDrawDistance() override { return -1.0f; }
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // AnimationMsgHandler.
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;
    void OnSound(Resource*) override {}

private:
    bool HasAreaModelSet() const;
    void TakeModelBounds();

    int32_t mAreaState = kInactive;
    Counted<DismountAreaResource> mResource;
    Counted<EntityResource> mEntityResource;
    // Not counted: each action takes itself out when it stops.
    Array<DismountAction*> mUsers;
};
