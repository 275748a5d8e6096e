#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"

#include <cstdint>

class Actor;
class LadderResource;
class MsgInit;

// A ladder a player climbs: "Height" whole units up local z, the climbing face looking along local +y, so a climber
// stands in front and faces yaw + pi. The body use box is the whole ladder, 1.2 wide and 1.0 deep in front of its
// origin; the top use box lies just above the top and counts alone for an actor behind a ladder whose top is mounted
// from the back ("ReversedTopMount"), facing yaw. Only players other than Velnir climb, standing, not sprinting,
// facing the required heading within 45 degrees (strictly), their sphere reaching the box, with a first-person view
// whose hands have "Ladder.Hands" loaded. The resource's settings are copied at MsgInit. Usable as 0x10. Its
// checkpoint record is the entity's, then the removal flag (1 byte). Registered as "Ladder" (parent "Entity"). Main
// thread only.
class Ladder : public Entity
{
    DROVMARK_DECLARE_CLASS(Ladder)

public:
    static constexpr uint32_t kUsableAsLadder = 0x10;
    static constexpr int32_t kUseKind = 4;
    static constexpr float kHeadingTolerance = 0.785398f;
    static constexpr int32_t kStandingMask = 4;
    static constexpr int kVelnir = 3;
    // The hands' use kind of a ladder (its model sets begin "Ladder.").
    static constexpr int kHandsKind = 1;

    Ladder();
    ~Ladder() override;

    void OnInit(MsgInit& message);

    LadderResource* GetResource() const { return mResource.Get(); }
    void SetResource(LadderResource* resource);

    // (-0.6, 0, 0) to (0.6, 1, Height).
    const Box* GetLocalBounds() override;
    bool IsRemovable() override { return mRemoved; }
    bool KeepAfterDeath() override { return false; }
    void Update(float) override {}
    float GetDrawDistance() override { return 0.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;

    // The height and radius the spatial queries use, from the body use box's world box.
    void UpdateRadius();
    // The z extent and the horizontal half diagonal of a use box's world box, as the climbables' height and radius.
    static void MeasureUseBox(const OrientedBox& box, float& height, float& radius);

    const OrientedBox& GetBodyUseBox() const { return mBodyUseBox; }
    const OrientedBox& GetTopUseBox() const { return mTopUseBox; }
    bool IsRemoved() const { return mRemoved; }

    int32_t mLadderHeight = 4;
    bool mReversedTopMount = false;

private:
    Counted<LadderResource> mResource;
    bool mRemoved = false;
    Box mLocalBox = Box::Empty;
    OrientedBox mBodyUseBox;
    OrientedBox mTopUseBox;
};
