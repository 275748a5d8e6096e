/*
 * Writes the aim goal's led target into the game body's control state each update, as combat
 * posture plus aim rates. The on-spot skill runs the same UpdateAim and then passes the heading it
 * reports to its turn helper, which is reset on each start.
 */
#include "ai/bodies/skills/AISkillAimAtZor.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/skills/AISkillAimRates.h"

DROVMARK_DEFINE_CLASS(AISkillAimAtZor, AISkillAimAt) {}

DROVMARK_DEFINE_CLASS(AISkillAimOnSpotZor, AISkillAimAtZor) {}

bool AISkillAimAtZor::UpdateAim(const AIFrameTime& frameTime, AIBodyGoalContainer& container, float& wantedHeading)
{
    AIBodyZor* body = GameBodyOf(container);
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons == nullptr)
    {
        return false;
    }
    Vector3 origin;
    float heading = 0.0f;
    float pitch = 0.0f;
    if (!ComputeAim(frameTime, container, *weapons, origin, heading, pitch))
    {
        // Reporting the weapon's present heading gives the on-spot skill no new direction to turn
        // to. The control state is left untouched on this path.
        wantedHeading = weapons->GetAimHeading();
        return false;
    }
    ControlState& control = body->GetControlState();
    control.mPosture = ControlState::kPostureCombat;
    const AIAimRates rates = ComputeAimRates(frameTime, container, heading, pitch);
    WriteAimInputs(*body, rates);
    // This is the heading before clamping, since ComputeAimRates limits only its own copy. The
    // on-spot skill needs the raw value to notice a target outside the aim range.
    wantedHeading = heading;
    return true;
}

void AISkillAimAtZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    float wanted = 0.0f;
    (void)UpdateAim(frameTime, container, wanted);
}

int32_t AISkillAimOnSpotZor::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    return AddOnSpotBonus(AISkillAimAt::Score(goal, container));
}

void AISkillAimOnSpotZor::OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal)
{
    AISkillAimAtZor::OnStart(container, goal);
    mTurn.Reset();
}

void AISkillAimOnSpotZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    AIBodyZor* body = GameBodyOf(container);
    if (body == nullptr)
    {
        return;
    }
    float wanted = 0.0f;
    (void)UpdateAim(frameTime, container, wanted);
    // Runs even when UpdateAim found no aim, so a turn already under way is still followed.
    TurnOnSpotTowards(mTurn, *body, wanted);
}
