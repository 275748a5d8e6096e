#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"

#include <cstdint>

class MsgInit;
class RopeResource;

// A rope Kovra (character 2) grabs and climbs: a vertical axis through the origin, "Height" whole units up (the
// resource's "Length" at MsgInit), its use box 2 x 2 x Height around the axis. Below the rope's middle she may grab it
// facing any way, above it only facing yaw + pi within 45 degrees (strictly); standing, her position strictly inside
// the box, with a first-person view whose hands have "Rope.Hands" loaded. A sprint does not matter. Usable as 0x08.
// Its checkpoint record is the entity's. Registered as "Rope" (parent "Entity"). Main thread only.
class Rope : public Entity
{
    DROVMARK_DECLARE_CLASS(Rope)

public:
    static constexpr uint32_t kUsableAsRope = 0x08;
    static constexpr int32_t kUseKind = 1;
    static constexpr float kHeadingTolerance = 0.785398f;
    static constexpr float kAnyHeading = 6.283186f;
    static constexpr int32_t kStandingMask = 4;
    static constexpr int kKovra = 2;
    // The hands' use kind of a rope (its model sets begin "Rope.").
    static constexpr int kHandsKind = 2;

    Rope();
    ~Rope() override;

    void OnInit(MsgInit& message);

    RopeResource* GetResource() const { return mResource.Get(); }
    void SetResource(RopeResource* resource);
    void SetHeight(int32_t height) { mRopeHeight = height; }
    int32_t GetRopeHeight() const { return mRopeHeight; }

    // (-1, -1, 0) to (1, 1, Height).
    const Box* GetLocalBounds() override;
    void Update(float) override {}
    float GetDrawDistance() override { return 0.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}

    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;

    const OrientedBox& GetUseBox() const { return mUseBox; }

private:
    Counted<RopeResource> mResource;
    int32_t mRopeHeight = 2;
    Box mLocalBox = Box::Empty;
    OrientedBox mUseBox;
};
