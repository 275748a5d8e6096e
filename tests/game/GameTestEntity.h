#pragma once

#include "ai/agents/AIAgent.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"
#include "entity/humanoid/HumanoidActor.h"
#include "weapons/devices/Explosive.h"

// The least an entity needs to be one, for the game system's tests of what happens to entities in a level.
class GameTestEntity : public Entity
{
    DROVMARK_DECLARE_CLASS(GameTestEntity)

public:
    float GetDrawDistance() override { return -1.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override { return &mBounds; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}

    Box mBounds = Box(Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 2.0f));
};

// An entity that carries an explosive charge in its checkpoint record, as the charges' owners do: the entity's record,
// then the charge's.
class GameTestChargeHolder : public GameTestEntity
{
    DROVMARK_DECLARE_CLASS(GameTestChargeHolder)

public:
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    Counted<ExplosiveInstance> mCharge;
};

// An entity whose checkpoint record carries its AI agent's, as an AI-driven actor's controller carries its
// individual's: the entity's record, then the agent registered (its id and its state). Loading refuses a record of
// another agent.
class GameTestAgentHolder : public GameTestEntity
{
    DROVMARK_DECLARE_CLASS(GameTestAgentHolder)

public:
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    Counted<AIAgent> mAgent;
};

// A humanoid the game's tests can make: the class itself is made only through its resources' subclasses.
class GameTestHumanoid : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(GameTestHumanoid)
};
