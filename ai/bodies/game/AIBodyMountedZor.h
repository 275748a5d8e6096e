#pragma once

#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "core/object/FloatRange.h"

class EmplacedGun;

// The bodies of the things a soldier mans or the AI drives that are no soldiers on foot: the emplaced gun (its user
// is the actor), the automatic turret and the armoured carrier (each its own actor). Each is made by its world object
// by class name and held by it; the gun hands itself over before its user comes (SetEmplacedGun, then SetActor).

// A mounted gun: aimed within the union of its weapons' limits (always holding 0; unlimited while a weapon turns the
// whole gun to aim, which then aims at the user's turn speed), at the gun's place, with the user's heading and AI
// reference while it is manned.
class AIBodyEmplacedGun : public AIBodyZor
{
    DROVMARK_DECLARE_CLASS(AIBodyEmplacedGun)

public:
    AIBodyEmplacedGun();

    // A plain store; not counted (the gun owns the body).
    virtual void SetEmplacedGun(EmplacedGun* gun) { mGun = gun; }
    // Takes the ranges and the turning flag from the gun's weapons, then stores the user.
    void SetActor(Actor* actor) override;
    Vector3 GetPosition() const override;
    float GetHeading() const override;
    AIObjectRef GetObjectRef() const override;
    AIBodyWeaponFacet* GetWeaponFacet() override { return &mWeapons; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return &mWeapons; }
    AIBodyLookFacet* GetLookFacet() override { return &mLook; }
    const AIBodyLookFacet* GetLookFacet() const override { return &mLook; }
    AIWeaponFacetZor* GetGameWeapons() override { return &mWeapons; }

    EmplacedGun* GetEmplacedGun() const { return mGun; }
    // The gun's limits as the facets answer them: no heading limit while the gun turns to aim.
    void GetRanges(FloatRange& heading, FloatRange& pitch) const;
    bool AimsByTurning() const { return mAimsByTurning; }

protected:
    class GunWeapons : public AIWeaponFacetZor
    {
    public:
        explicit GunWeapons(AIBodyEmplacedGun& body) : AIWeaponFacetZor(body), mGunBody(body) {}
        float GetMaxAimHeadingSpeed() const override;
        void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override { mGunBody.GetRanges(heading, pitch); }

    private:
        AIBodyEmplacedGun& mGunBody;
    };
    class GunLook : public AILookFacetZor
    {
    public:
        explicit GunLook(AIBodyEmplacedGun& body) : AILookFacetZor(body), mGunBody(body) {}
        void GetLookRanges(FloatRange& heading, FloatRange& pitch) const override
        {
            mGunBody.GetRanges(heading, pitch);
        }

    private:
        AIBodyEmplacedGun& mGunBody;
    };

    EmplacedGun* mGun = nullptr;
    FloatRange mHeadingRange;
    FloatRange mPitchRange;
    bool mAimsByTurning = false;
    GunWeapons mWeapons;
    GunLook mLook;
};

// An automatic turret: weapons and look, answered as a soldier's from the turret actor.
class AIBodyTurretZor : public AIBodyZor
{
    DROVMARK_DECLARE_CLASS(AIBodyTurretZor)

public:
    AIBodyTurretZor();

    AIBodyWeaponFacet* GetWeaponFacet() override { return &mWeapons; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return &mWeapons; }
    AIBodyLookFacet* GetLookFacet() override { return &mLook; }
    const AIBodyLookFacet* GetLookFacet() const override { return &mLook; }
    AIWeaponFacetZor* GetGameWeapons() override { return &mWeapons; }

private:
    AIWeaponFacetZor mWeapons;
    AILookFacetZor mLook;
};

// An armoured carrier: weapons, driving on the ground (arriving by the soldiers' test, at the vehicle's own maximum
// speed) and look.
class AIBodyAPCZor : public AIBodyZor
{
    DROVMARK_DECLARE_CLASS(AIBodyAPCZor)

public:
    AIBodyAPCZor();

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
