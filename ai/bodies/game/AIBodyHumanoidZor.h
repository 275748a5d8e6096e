#pragma once

#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyZor.h"

// A soldier's body (and the player's, as the AI sees the player): weapons, walking, looking and posture. Its heading
// is the actor's plus a third-person humanoid's turn offset. Made by the actor, or with the first-person view, by
// class name.
class AIBodyHumanoidZor : public AIBodyZor
{
    DROVMARK_DECLARE_CLASS(AIBodyHumanoidZor)

public:
    AIBodyHumanoidZor();

    float GetHeading() const override;
    AIBodyWeaponFacet* GetWeaponFacet() override { return &mWeapons; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return &mWeapons; }
    AIBodyMoveFacet* GetMoveFacet() override { return &mMove; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return &mMove; }
    AIBodyLookFacet* GetLookFacet() override { return &mLook; }
    const AIBodyLookFacet* GetLookFacet() const override { return &mLook; }
    AIBodyPostureFacet* GetPostureFacet() override { return &mPosture; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return &mPosture; }

    AIWeaponFacetZor* GetGameWeapons() override { return &mWeapons; }

private:
    AIWeaponFacetZor mWeapons;
    AIMoveFacetZor mMove;
    AILookFacetZor mLook;
    AIPostureFacetZor mPosture;
};

// A sentry bot's body: weapons, flight and looking, no posture.
class AIBodySentryBot : public AIBodyZor
{
    DROVMARK_DECLARE_CLASS(AIBodySentryBot)

public:
    AIBodySentryBot();

    AIBodyWeaponFacet* GetWeaponFacet() override { return &mWeapons; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return &mWeapons; }
    AIBodyMoveFacet* GetMoveFacet() override { return &mMove; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return &mMove; }
    AIBodyLookFacet* GetLookFacet() override { return &mLook; }
    const AIBodyLookFacet* GetLookFacet() const override { return &mLook; }

    AIWeaponFacetZor* GetGameWeapons() override { return &mWeapons; }

private:
    AIWeaponFacetZor mWeapons;
    AIMoveFacetZor mMove;
    AILookFacetZor mLook;
};
