#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIOrderedObject.h"
#include "weapons/triggers/UseArea.h"

#include <cstdint>

class MsgInit;
class PlayAnimAreaResource;

// Where a character plays a scripted sequence: an actor with the play-animation ability who newly presses Action
// inside the fixed use box (0.8 x 0.7 x 2 about the origin, a tenth larger for the test; any heading, crouched or
// standing; "Enabled" plays no part) gets a PlayAnimAction, which glides it one unit below the area's origin, plays
// the resource's animation state machine in a "Sequence." model set, and posts "PlayAnimArea_Start" and
// "PlayAnimArea_End" to the level scripts. An AI agent reserves it through the AIOrderedObject part; the reservation
// is not counted, so it is let go when the agent leaves (ForgetAgent, or the reference replaced by null). A resource
// without an animation manager is dropped at MsgInit. Usable as 0x800. Registered as "PlayAnimAreaInstance" (parent
// "UseArea"). Main thread only.
class PlayAnimAreaInstance : public UseArea, public AIOrderedObject
{
    DROVMARK_DECLARE_CLASS(PlayAnimAreaInstance)

public:
    static constexpr uint32_t kUsableAsPlayAnim = 0x800;
    static constexpr int32_t kUseKind = 1;
    static constexpr int32_t kCrouchedOrStanding = 6;
    static constexpr float kOrderedReach = 2.0f;

    enum UseState : int32_t
    {
        kIdle = 0,
        kApproaching = 1,
        kPlaying = 2,
        kEnding = 3,
    };

    PlayAnimAreaInstance();
    ~PlayAnimAreaInstance() override;

    void OnInit(MsgInit& message);

    PlayAnimAreaResource* GetResource() const { return mResource.Get(); }
    void SetResource(PlayAnimAreaResource* resource);
    int32_t GetUseState() const { return mUseState; }
    void SetUseState(int32_t state) { mUseState = state; }
    CoreObject* GetReservedBy() const { return mReservedBy; }
    float GetHeading() const { return GetYaw(); }

    // Entity.
    void Precache(StreamingRequest* request) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;

    // AIOrderedObject.
    String GetOrderedName() override { return GetName(); }
    void GetOrderedBounds(Box& bounds) override;
    bool Reserve(CoreObject* agent) override;
    CoreObject* Release(CoreObject* agent) override;
    // The count's release, which the reservation's would hide.
    using UseArea::Release;
    bool IsReserved() override { return mReservedBy != nullptr; }
    bool IsReservedBy(CoreObject* agent) override { return mReservedBy == agent; }
    float GetOrderedHeading() override { return GetHeading(); }
    bool IsStarting() override { return mUseState == kApproaching; }
    bool IsInUse() override { return mUseState == kPlaying; }
    bool IsIdle() override { return mUseState == kIdle; }
    Entity* GetOrderedEntity() override { return this; }

private:
    Counted<PlayAnimAreaResource> mResource;
    int32_t mUseState = kIdle;
    // Not counted: cleared when the agent goes.
    CoreObject* mReservedBy = nullptr;
};
