#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "entity/actor/ActorAction.h"
#include "entity/actor/FloatInterpolator.h"

#include <cstdint>

class Actor;
class CoreObject;
class EmplacedGun;
class FirstPerson;

// The action of a humanoid manning an emplaced gun, from the gun's StartUse to the user stepping off again. In seven
// states: 0 moving onto the gun (position, heading and pitch blend there in 0.3 s) until the mount animation's
// "System Switch"; 1 holding a copy of the gun's weapon (one clip of spare ammunition and a full clip) until it is
// current; 2 on the gun, which is hidden, until the next "System Switch"; 3 manned and ready (the only state that
// allows firing, control, buttons and turning); 4 leaving, after the action button once no blend runs, until the
// dismount's "System Switch"; 5 stepped off with the weapons given back, until the user holds its own weapon again;
// 6 until the field of view is back. A player's field of view (the game's base one) narrows to 60 degrees in 0.5 s
// and widens back to what it was in 0.5 s after stepping off. While the gun weapon is held the user's mover keeps
// the heading within the gun's "HeadingRange" about its base heading. A soldier with an AI agent swaps its skills
// and AI body for the gun's for the time it mans the gun.
//
// The user's death ends the action at the end of an update; End and the destructor undo everything that is still in
// place (weapon, pitch, field of view, turning, skills and body) and free the gun at once. A player's events count
// only from its first-person model. Holds the user, its view and the gun counted. Main thread only.
class EmplacedGunAction : public ActorAction
{
public:
    // The player's field of view while manned, and how long the blends take.
    static constexpr float kMannedFieldOfView = 60.0f;
    static constexpr float kFieldOfViewSeconds = 0.5f;
    static constexpr float kMountSeconds = 0.3f;
    // The user's action-flag bits the action sets and clears.
    static constexpr uint32_t kFlagUsing = 0x8;
    static constexpr uint32_t kFlagManned = 0x80;
    static constexpr const char* kSwitchEvent = "System Switch";
    // The skills an AI user keeps while manning, in the order they are given back to it.
    static constexpr int kGunSkillCount = 7;

    EmplacedGunAction(Actor* user, EmplacedGun* gun);
    ~EmplacedGunAction() override;

    bool Update(float dt) override;
    bool HandleAnimationEvent(const String& name, bool fromFirstPersonModel) override;
    int GetWantedWeaponIndex() override { return mWantedWeaponIndex; }
    bool AllowsFiring(int) override { return mState == kReady; }
    bool AllowsControl() override { return mState == kReady; }
    bool AllowsButtons() override { return mState == kReady; }
    bool AllowsTurning() override { return mState == kReady; }
    void End() override { Teardown(); }

    int32_t GetState() const { return mState; }
    int32_t GetGunWeaponIndex() const { return mGunWeaponIndex; }
    float GetSavedFieldOfView() const { return mSavedFieldOfView; }
    Actor* GetUser() const { return mUser.Get(); }
    EmplacedGun* GetGun() const { return mGun.Get(); }

private:
    enum State : int32_t
    {
        kApproaching = 0,
        kTakingWeapon = 1,
        kOnGun = 2,
        kReady = 3,
        kLeaving = 4,
        kSteppedOff = 5,
        kWaitingForView = 6,
    };

    void BeginAIUse();
    // Gives back the user's weapon (selecting it when asked), pitch, ray-test mode, the gun's visibility and an AI
    // user's skills and body.
    void Release(bool switchWeapon);
    // Release, the field of view, the copied weapon dropped, the heading unlimited, the gun free.
    void Teardown();
    // The user placed through its view for a player, else itself, with the velocity cleared.
    void PlaceUser(const Vector3& position, const Quaternion& rotation);
    void SetUserPitch(float pitch);
    float GetUserPitch() const;
    // The user's action flags (the view's for a player, else the humanoid's), bits set and cleared.
    void ChangeActionFlags(uint32_t set, uint32_t clear, bool viewAndActor);
    void SetFieldOfView(float degrees);
    float GetFieldOfView() const;
    void SetHeadingLimits(float minimum, float maximum, float reference);

    uint8_t mEventFlag = 0;
    Counted<Actor> mUser;
    Counted<FirstPerson> mView;
    Counted<EmplacedGun> mGun;
    int32_t mWantedWeaponIndex = -1;
    int32_t mState = kApproaching;
    FloatInterpolator mFieldOfViewBlend{1.0f, 1.0f, 0.0f, 0.0f};
    VectorInterpolator mPositionBlend{1.0f, 1.0f, Vector3::Zero, Vector3::Zero};
    AngleInterpolator mHeadingBlend{1.0f, 1.0f, 0.0f, 0.0f};
    FloatInterpolator mPitchBlend{1.0f, 1.0f, 0.0f, 0.0f};
    float mSavedFieldOfView = 0.0f;
    int32_t mSavedWeaponIndex = -1;
    int32_t mGunWeaponIndex = -1;
    int32_t mSavedRayTestMode = 0;
    Array<Counted<CoreObject>> mSavedSkills;
    Counted<CoreObject> mSavedBody;
};
