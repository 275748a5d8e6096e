#pragma once

#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "entity/core/Entity.h"

class MsgInit;

// The base of the places a level offers an actor to use (vault, crawl, peek, play an animation, dismount; the flag of
// the flag game modes is one too): an oriented box built at MsgInit from the placement, its scale and "Extents". The
// placement's scale goes into the box, so the node carries none afterwards: "Extents" (0, 0, 0) makes the scale alone
// the half size, anything else is multiplied by it axis by axis (an axis of 0 then holds nothing). "Enabled" and its
// two script methods say whether it may be used; only a forced hit kills it. Its checkpoint record is the entity's,
// then 37 bytes: the box (24), the enabled flag (1) and the extents (12); a record whose box or extents are not finite
// is refused and leaves the area as it was. The subclasses answer the use protocol's three questions; here an area is
// usable while it is alive and enabled. Registered as "UseArea" (parent "Entity"). Main thread only.
//
// The use protocol's records keep the names of the entity layer: the UseInfo an area fills is UsePlacement, asked
// through Entity::InteractionHook3 (GetUseInfo); IsUsableBy is InteractionHook4 and TryStartUse InteractionHook5,
// which answers the ActorAction (UseAction) that runs the use.
class UseArea : public Entity
{
    DROVMARK_DECLARE_CLASS(UseArea)

public:
    static constexpr uint32_t kClassFlags = 3;
    static constexpr int kStateRecordSize = 37;

    UseArea();
    ~UseArea() override;

    // Subclasses call it first from their own MsgInit handlers.
    void OnInit(MsgInit& message);

    // The script methods.
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() { return mEnabled; }

    const Box* GetLocalBounds() override { return &mBox; }
    // A forced hit kills the area; nothing else harms it.
    bool ReceiveHit(const HitInfo& hit) override;
    bool InteractionHook4(Entity* user, int kind) override;
    float GetDrawDistance() override { return 0.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // The radius from the box's half size and the height from its top, for the spatial queries.
    void UpdateRadius();

    const Box& GetBox() const { return mBox; }

    bool mEnabled = true;
    Vector3 mExtents;

protected:
    // For an area whose box follows a model of its own.
    void SetBox(const Box& box) { mBox = box; }

private:
    Box mBox = Box::Empty;
};
