#pragma once

#include "ai/bodies/AIBodyInterface.h"
#include "entity/control/ControlState.h"

class Actor;
class AIWeaponFacetZor;

// The game's base body: the control state the skills fill and the actor's AI controller hands to the actor each
// frame, as a pad's would be, and the actor it drives (not counted: the actor owns the body). Every AI update starts
// by clearing the per-update requests and choosing the weapon to hold. No facets here. Main thread only.
class AIBodyZor : public AIBodyInterface
{
    DROVMARK_DECLARE_CLASS(AIBodyZor)

public:
    AIBodyZor();

    // Stores the actor; when the actor has an aim profile for its AI, the weapon facet aims with it from now on (an
    // actor without one leaves the facet's profile as it was).
    virtual void SetActor(Actor* actor);
    Actor* GetActor() const { return mActor; }

    // Clears the requests of the last update (ClearUpdateRequests), then the weapon selection: the slot of the
    // current AI weapon's actor weapon, or 1 while the actor's first weapon is a hand grenade and it carries two or
    // more, and 0 in every other case.
    void BeginUpdate(const AIFrameTime& frameTime) override;
    Vector3 GetPosition() const override;
    float GetHeading() const override;
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override;

    // The game's weapon facet, for the bodies that have one.
    virtual AIWeaponFacetZor* GetGameWeapons() { return nullptr; }

    ControlState& GetControlState() { return mControl; }
    const ControlState& GetControlState() const { return mControl; }

    // The per-update requests of a control state cleared: movement (its button pair, the forward, sideways and
    // vertical axes and the turn axis), the turn-on-the-spot request (its heading stays), the fire, reload and melee
    // button pairs, the step and peek button pairs with the lean and the button pair after it, both speech texts,
    // the absolute-aim flag with both aim inputs, and the gesture request (none). The stance request, the mode word
    // and the rest keep their values.
    static void ClearUpdateRequests(ControlState& control);

protected:
    ControlState mControl;
    Actor* mActor = nullptr;
};
