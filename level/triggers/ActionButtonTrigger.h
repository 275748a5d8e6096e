#pragma once

#include "base/containers/Counted.h"
#include "core/world/WorldNode.h"
#include "weapons/triggers/Trigger.h"

#include <cstdint>

class Entity;

// A trigger that fires when a character presses the action button close to a chosen world object ("Object"), looking
// at it and, with "LineOfSightCheck", seeing it. The presses are the trigger manager's press list of this update: the
// first eligible one becomes the instigator, and a press in an update in which the trigger does not look is lost for
// it. While it looks, each player it would accept within reach is asked to show the action prompt (level 1); a player
// of no playable character is accepted but never prompted. It sleeps until the nearest character it accepts could
// have reached the object at top speed, and for ever without an object. Input triggers are ignored. Its checkpoint
// record is the trigger's. Registered as "ActionButtonTrigger". Main thread only.
//
// The object's box is its drawable's bounds for a drawable object, else 2 m wide around its position; reach is the
// distance from the eye to that box less the character's radius; facing is the sphere of a quarter of the box's
// diagonal around its centre against the character's view cone.
class ActionButtonTrigger : public Trigger
{
    DROVMARK_DECLARE_CLASS(ActionButtonTrigger)

public:
    static constexpr uint32_t kClassFlags = 3;
    // The "TriggeredBy" bits.
    static constexpr uint32_t kByPlayer = 0x1;
    static constexpr uint32_t kByFriendly = 0x100;
    static constexpr uint32_t kByEnemy = 0x600;
    static constexpr uint32_t kByNeutral = 0x800;
    // How far the estimate looks for characters, and the half size of the box of an object that does not draw.
    static constexpr float kEstimateRadius = 100.0f;
    static constexpr float kPlainObjectHalfSize = 1.0f;
    // The collision groups that block the line of sight.
    static constexpr uint32_t kSightBlockers = 0x10000000u;
    static constexpr int32_t kActionPrompt = 1;

    ActionButtonTrigger();
    ~ActionButtonTrigger() override;

    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    bool EvaluateInput() override;
    void ScheduleNextCheck() override;
    void ScheduleForEntities(float& timer, const Array<Entity*>& entities) override;
    int32_t GetEntityMask() override { return int32_t(mTriggeredBy); }
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // Whether the entity, pressing the button now, would set the trigger off.
    bool CanActivate(Entity* entity);
    // The playable character of an entity flag word: 1 Corwell, 2 Kovra, 3 Velnir, 4 Yrsel, 0 none.
    static int CharacterNumber(uint32_t flags);

    WorldNode* GetObject() const { return mObject.Get(); }
    void SetObject(WorldNode* object) { mObject.Reset(object); }

    bool mLineOfSightCheck = true;
    float mTriggerDistance = 1.0f;
    uint32_t mTriggeredBy = 0;
    bool mCorwell = true;
    bool mKovra = false;
    bool mVelnir = false;
    bool mYrsel = false;

private:
    // Whether the character's flag for that number lets it activate (numbers outside 1 to 4 always do).
    bool AllowsCharacter(int number) const;
    Vector3 GetObjectPosition() const;

    Counted<WorldNode> mObject;
};
