#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

class AIWeaponInterface;

// The steps that choose which weapon the body holds and ask it to switch through its select-weapon body goal in slot
// 3. A step whose wanted weapon is already in hand ends in Init with kDone and posts nothing; otherwise it runs until
// the body goal is no longer active. They differ only in the situation they choose for and in what they answer when
// no weapon qualifies.
class AIActionSelectBestWeapon : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionSelectBestWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    // Asks the body for the weapon (null: none): kDone when it is held already, kRunning once the goal is posted,
    // kFailed when the body has no select-weapon goal.
    static int32_t SwitchTo(AIAgent& agent, AIWeaponInterface* weapon);
    // The switch to the weapon chosen, or the answer given when none was.
    static int32_t SwitchOr(AIAgent& agent, AIWeaponInterface* weapon, int32_t withoutWeapon);
    // kDone once the select-weapon goal is no longer active.
    static int32_t AwaitSwitch(AIAgent& agent);
};

class AIActionSelectSuppressiveWeapon : public AIActionSelectBestWeapon
{
    DROVMARK_DECLARE_CLASS(AIActionSelectSuppressiveWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// Keeps the current weapon when none suits scanning.
class AIActionSelectScanWeapon : public AIActionSelectBestWeapon
{
    DROVMARK_DECLARE_CLASS(AIActionSelectScanWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// Keeps the current weapon when none suits moving.
class AIActionSelectMoveWeapon : public AIActionSelectBestWeapon
{
    DROVMARK_DECLARE_CLASS(AIActionSelectMoveWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// The front order's weapon: the one it names, or the best for the distance from the order's marker.
class AIActionSelectOrderedWeapon : public AIActionSelectBestWeapon
{
    DROVMARK_DECLARE_CLASS(AIActionSelectOrderedWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// Every weapon rated at arm's length (0.5 m).
class AIActionSelectCloseCombatWeapon : public AIActionSelectBestWeapon
{
    DROVMARK_DECLARE_CLASS(AIActionSelectCloseCombatWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// Puts the weapon away, only when the configuration says to stow it; otherwise done at once.
class AIActionSelectNullWeapon : public AIActionSelectBestWeapon
{
    DROVMARK_DECLARE_CLASS(AIActionSelectNullWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

class AIActionSelectReloadWeapon : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionSelectReloadWeapon)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};
