#pragma once

#include "base/containers/Counted.h"
#include "entity/view/PlayableCharacter.h"

#include <cstdint>

class MsgInit;
class Resource;

// The character with a laser designator and a number of guided-missile charges: the designator is aimed from the
// view each frame, and the special-item button calls a missile on what it marks, one charge each. The designator is
// an instance of the weapons' designator class, made from the "Laser designator" resource when Corwell is
// initialised and reached through LaserDesignatorService.
class Corwell : public PlayableCharacter
{
    DROVMARK_DECLARE_CLASS(Corwell)

public:
    static constexpr uint32_t kClassFlags = 5;
    // Where the beam leaves: right of the eye by this much and ahead by this much.
    static constexpr float kBeamRight = 0.3f;
    static constexpr float kBeamForward = 0.2f;

    Corwell();
    ~Corwell() override;

    // (designating, charges left).
    void GetAbilityState(uint8_t& active, int32_t& count) override;
    // Aims the designator from the view's eye along its view direction.
    void Update(float dt) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;
    // A designator that leaves the database is let go (or its replacement taken).
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // Makes the designator from its resource, unless it exists, there is no resource or no designator service.
    void OnInit(MsgInit& message);
    // There is a designator and it marks a point.
    bool IsDesignating() const;
    // Launches a missile from right of the view's eye along its view direction, one charge: nothing while the
    // designator marks, without charges, a view, a missile resource or a designator.
    void CallMissile(FirstPerson* view) override;

    int32_t GetLaserCharges() const { return mLaserCharges; }
    void SetLaserCharges(int32_t charges) { mLaserCharges = charges; }
    float GetProjectileSpeed() const { return mProjectileSpeed; }
    CoreObject* GetDesignator() const { return mDesignator.Get(); }
    Resource* GetGuidedMissile() const { return mGuidedMissile.Get(); }

private:
    Counted<Resource> mGuidedMissile;
    Counted<Resource> mDesignatorResource;
    float mProjectileSpeed = 0.0f;
    int32_t mLaserCharges = 0;
    Counted<CoreObject> mDesignator;
};
