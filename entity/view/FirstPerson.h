#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/FloatRange.h"
#include "core/object/StateObject.h"
#include "entity/animated/AnimationMsgHandler.h"
#include "entity/control/ControllerStack.h"
#include "entity/view/FirstPersonDisplayState.h"
#include "entity/view/HudState.h"
#include "entity/view/RadioMessage.h"

#include <cstdint>
#include <memory>

class AIThreatService;
class Actor;
class AnimatedTexture;
class CheckpointStream;
class EntityResource;
class MsgInit;
class PlayableCharacter;
class PostProcessState;
class MsgUpdate;
class HitInfo;
class SoundResource;
class WeaponInstanceService;
struct StreamingRequest;
class WeaponFunctionService;
struct ControlState;
struct RenderView;

// The view of one local player: not an entity, but an object of the level's database that the game system drives
// each frame for its player entry. It is bound to the player's actor (SetOwner, then MsgInit) and owns what of the
// player the actor does not carry: the first-person hands model (the animation handler's binding), the view's stance
// mirror and its changes, stamina and sprinting, the bullet fly-by sounds, the player's HUD state, the buddies, the
// controllers that fill the view's control state, and references to the level's playable-character objects.
//
// The playable character is reached through GetPlayableCharacter alone, which answers null when the actor has no
// character or the level has no object of its class: whatever needs a character (fly-by sounds, character sounds,
// its stamina rates, its ability) is then skipped or takes the view's defaults.
class FirstPerson : public CoreObject, public AnimationMsgHandler, public StateObject
{
    DROVMARK_DECLARE_CLASS(FirstPerson)

public:
    // Stances, as the control state and the humanoid know them.
    static constexpr int32_t kStanceProne = 1;
    static constexpr int32_t kStanceCrouched = 2;
    static constexpr int32_t kStanceStanding = 4;
    // mFlags bits.
    static constexpr uint32_t kFlagMoving = 1;
    static constexpr uint32_t kFlagSprinting = 4;
    // mFlags2 bits.
    static constexpr uint32_t kEventStanceChange = 1;
    static constexpr uint32_t kEventNoHandsSet = 64;
    // Seconds a stance change takes: between standing and prone, and any other.
    static constexpr float kLongStanceChange = 1.5f;
    static constexpr float kStanceChange = 0.75f;
    static constexpr float kMaxStamina = 100.0f;
    // Stamina spent and regained per second without a playable character (the character's own defaults).
    static constexpr float kDefaultStaminaRate = 10.0f;
    // The threat knowledge is brought up to date at most this often (seconds).
    static constexpr float kThreatInterval = 0.2f;
    // The class of the AI body the view makes for its player.
    static constexpr const char* kAIBodyClass = "AIBodyHumanoidZor";
    // Where mCharacters keeps each character.
    enum CharacterSlot
    {
        kSlotKovra,
        kSlotCorwell,
        kSlotVelnir,
        kSlotYrsel,
        kCharacterSlots,
    };

    FirstPerson();
    ~FirstPerson() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // The hands model's animation hooks: the numbered conditions answer from the view's state bits and consume its
    // one-shot events (none holds while the actor is dead); the events drive reloads, melee strikes, the grenade
    // sequence, firing permission, the camera and the filter; a sound plays on the actor with the view's flags.
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;
    void OnSound(Resource* sound) override;

    // Replaces the player's actor (counted).
    void SetOwner(Actor* actor);
    Actor* GetOwner() const { return mOwner.Get(); }
    // Binds the view to its actor (MsgInit).
    void OnInit(MsgInit& message);
    // Binds the first-person model resource of that name in the level's database; a name that finds none leaves
    // the view as it was.
    void LoadHandsModel(const String& name);
    // Fills mCharacters from the level's database by the actor's character: Corwell's player keeps all four, Kovra's
    // Kovra, Velnir and Yrsel, Velnir's Velnir and Yrsel, Yrsel's Yrsel alone.
    void FindPlayableCharacters();
    // The character object of the actor's character; null without one (no character, or none in the level).
    PlayableCharacter* GetPlayableCharacter() const;
    PlayableCharacter* GetCharacterSlot(CharacterSlot slot) const { return mCharacters[slot].Get(); }
    // The actor's character code (1 Corwell, 2 Kovra, 3 Velnir, 4 Yrsel, 0 none or no actor).
    int GetOwnerCharacterId() const;
    // Registers the character's sounds for the actor; run once the view is bound.
    void StartCharacter();

    // The actor's weapon list: the weapon at the current index (null when none), the index, the count, element i.
    WeaponInstanceService* GetCurrentWeapon() const;
    int GetOwnerWeaponIndex() const;
    int GetWeaponCount() const;
    WeaponInstanceService* GetWeapon(int index) const;
    // The current weapon's first (0) or second (1) fire mode; null when there is none.
    WeaponFunctionService* GetFireMode(int index) const;
    bool IsOwnerAlive() const;
    // The view of a player actor: the first player entry's view whose owner is the actor; null for any other actor.
    static FirstPerson* FindForActor(CoreObject* actor);

    // Appends the buddy unless present and answers its index.
    int AddBuddy(Actor* buddy);
    // Takes the buddy out, the last one moving into its place.
    void RemoveBuddy(Actor* buddy);
    const Array<Actor*>& GetBuddies() const { return mBuddies; }
    void AddNotification(const String& text, float a, float b, float c);
    // Back to the state of a level's start: flags, stance, fly-by sounds, aim results and view kicks.
    void ResetState();

    // The frame update: threats, input to movement, stance, sprint and stamina, aim, fly-by sounds.
    void Update(float dt);
    // Starts a stance change; false (with the current stance written back as wanted) when the actor refuses it, false
    // and nothing changed while one runs or when it is the target already.
    bool RequestStance(int32_t stance);
    void UpdateStanceChange(bool alive, float dt);
    // Takes the stance at once, ending a change.
    void SetStance(int32_t stance);
    // Asks the view's and the actor's controllers for the weapon.
    void SelectWeapon(int index);
    // The aim pitch within the actor's pitch range (wrapped into [-pi, pi] without one), handed to the control state
    // as an absolute aim.
    void SetAimPitch(float angle);
    float GetAimPitch() const { return mAimPitch; }
    // Moves the view with its actor: the gathered root motion starts again.
    void Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity);
    // The actor's pitch range for its height, between the prone, crouched and standing ranges.
    void UpdateOwnerPitchRange();
    // Brings the threat knowledge up to date when its interval has passed; answers whether it did.
    bool UpdateThreats(float dt);
    void OnOwnerDied();
    void ForgetEntity(CoreObject* entity);

    // The control state the view's top controller fills; a reset shared state while the stack is empty.
    ControlState& GetControlState();
    ControllerStack& GetControllers() { return mControllers; }
    HudState* GetHudState() const { return mHudState.get(); }
    // The player's HUD the menus' library made for this view; null without one. The view keeps it alive: the HUD
    // points back at the view uncounted, and its player entry holds the view.
    CoreObject* GetPlayerHud() const { return mPlayerHud.Get(); }
    void SetPlayerHud(CoreObject* hud) { mPlayerHud.Reset(hud); }
    // What the view keeps for its display; made with the view, deleted first by its destructor.
    FirstPersonDisplayState* GetDisplayState() const { return mDisplayState.get(); }
    // The AI body through which the AI treats the player like any humanoid ("AIBodyHumanoidZor", made with the view
    // when the program has the class, owned by the view); null while the AI is not built.
    CoreObject* GetAIBody() const { return mAIBody.Get(); }
    EntityResource* GetHandsResource() const { return mHandsResource.Get(); }

    // The pitch ranges in degrees (attributes "AimPitchRangeCrouched", "AimPitchRangeProne"); kept in radians.
    FloatRange GetPitchRangeCrouchedDegrees() const;
    void SetPitchRangeCrouchedDegrees(const FloatRange& degrees);
    FloatRange GetPitchRangeProneDegrees() const;
    void SetPitchRangeProneDegrees(const FloatRange& degrees);

    int32_t GetStance() const { return mStance; }
    int32_t GetTargetStance() const { return mTargetStance; }
    float GetStanceTimer() const { return mStanceTimer; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    uint32_t GetEventFlags() const { return mFlags2; }
    void SetEventFlags(uint32_t flags) { mFlags2 = flags; }
    // The events of the bits count as answered: they drop at the next phase 0, as a condition's answer drops them.
    void AcknowledgeEvents(uint32_t bits) { mFlags2Clear |= bits; }
    uint32_t GetViewFlags() const { return mViewFlags; }
    void SetViewFlags(uint32_t flags) { mViewFlags = flags; }
    float GetStamina() const { return mStamina; }
    void SetStamina(float stamina) { mStamina = stamina; }
    float GetSprintBlend() const { return mSprintBlend; }
    float GetMoveForward() const { return mMoveForward; }
    float GetMoveSide() const { return mMoveSide; }
    const Quaternion& GetRootRotation() const { return mRootRotation; }
    // The root motion gathered for the player's mover, which takes it: the view's own is cleared.
    void TakeRootMotion(Vector3& offset, Quaternion& rotation)
    {
        offset = mRootOffset;
        rotation = mRootRotation;
        mRootOffset = Vector3::Zero;
        mRootRotation = Quaternion::Identity;
    }
    const Vector2& GetZoomAimOffset() const { return mZoomAimOffset; }
    bool ShowsWeaponHud() const { return mShowWeaponHud != 0; }
    void SetShowWeaponHud(bool shown) { mShowWeaponHud = shown ? 1 : 0; }
    float GetDeathOrbitAngle() const { return mDeathOrbitAngle; }
    int GetFlyBySoundCount() const { return mFlyBySounds.GetCount(); }
    const Matrix4x4& GetViewMatrix() const { return mViewMatrix; }
    void SetViewMatrix(const Matrix4x4& matrix) { mViewMatrix = matrix; }
    // The player's camera (not counted): its field of view in degrees and aspect give the zoomed free aim.
    void SetCamera(CoreObject* camera, float fieldOfViewDegrees, float aspect);
    // The tutorial panel scripts asked for (number -1 for none), handed to the HUD at its next update: only the last
    // request before that update is shown.
    void SetTutorialRequest(int32_t number, float value)
    {
        mTutorialNumber = number;
        mTutorialValue = value;
    }
    int32_t GetTutorialNumber() const { return mTutorialNumber; }
    // A shake of the camera scripts asked for: {strength, duration}, in order.
    struct CameraShake
    {
        float mStrength = 0.0f;
        float mDuration = 0.0f;
    };
    void AddCameraShake(float strength, float duration) { mCameraShakes.Add(CameraShake{strength, duration}); }
    const Array<CameraShake>& GetCameraShakes() const { return mCameraShakes; }
    // Cuts the radio's speech and plays the chain from the radio message of that name; the update plays it on.
    void PlayRadioMessage(const String& name) { mRadio.Play(name); }
    RadioMessagePlayer& GetRadio() { return mRadio; }
    float GetTutorialValue() const { return mTutorialValue; }

    // The camera, the hands' placement and drawing: view matrix, kicks, shakes and the death camera.
    // mViewFlags bits: the death camera runs (nothing of the hands is drawn); the alternative camera matrix is used,
    // without pitch; the hands share the scene's depth buffer and projection.
    static constexpr uint32_t kViewDeathCamera = 2;
    static constexpr uint32_t kViewAltCamera = 4;
    static constexpr uint32_t kViewSharedDepth = 8;
    // mFlags bit: no muzzle flash is drawn on the hands.
    static constexpr uint32_t kFlagNoMuzzleFlash = 8;
    // Places the camera once per frame, after the frame's game effects: field of view, aspect and near plane, the view
    // matrix, the hands and the weapon's muzzle, the kicks and the shake; the death camera while the owner is dead.
    // Nothing without a camera.
    void UpdateView(float dt);
    // The camera's matrix from the owner's position and heading, the aim pitch where the hands' set leaves it to the
    // view, and the hands model's camera bone; rows right, view direction, up, eye.
    void ComputeViewMatrix(Matrix4x4& out);
    // The hands and the held weapon over the drawn scene with their own projection, then the muzzle flash; keeps the
    // scene's projection for the HUD. Run while the player's view is drawn, after the scene and before the HUD.
    void DrawHands(RenderView* camera);
    // The index of the hands model's "camera_loc" bone, -1 without one.
    void FindCameraBone();
    // A kick tilts the view by up to a degree about the axis and eases back over the duration; a shake of the
    // amplitude lasts for the time given.
    void AddViewKick(const Vector3& axis, float duration) { mViewKicks.Add(ViewKick{axis, 0.0f, duration}); }
    void AddShake(float amplitude, float duration) { mShakes.Add(Shake{amplitude, duration}); }
    int GetViewKickCount() const { return mViewKicks.GetCount(); }
    int GetShakeCount() const { return mShakes.GetCount(); }
    float GetShakeAmplitude() const { return mShakeAmplitude; }
    const Matrix4x4& GetHandsMatrix() const { return mHandsMatrix; }
    const Matrix4x4& GetDeathCameraMatrix() const { return mDeathCameraMatrix; }
    const Matrix4x4& GetCameraMatrix() const { return mCameraMatrix; }
    void SetAltCameraMatrix(const Matrix4x4& matrix) { mAltCameraMatrix = matrix; }
    // What the camera was last set to: the world matrix (the death camera's while it runs), the field of view in
    // degrees, the aspect and the near plane.
    const Matrix4x4& GetCameraWorldMatrix() const
    {
        return (mViewFlags & kViewDeathCamera) != 0 ? mDeathCameraMatrix : mViewMatrix;
    }
    float GetCameraFieldOfView() const { return mCameraFieldOfView; }
    float GetCameraAspect() const { return mCameraAspect; }
    float GetCameraNearPlane() const { return mCameraNearPlane; }
    CoreObject* GetCamera() const { return mCamera; }
    // The scene's projection as the hands found it, for the HUD's aim point.
    const Matrix4x4& GetViewProjection() const { return mViewProjection; }
    // Aim, root motion, zoom, weapon aim, hands lag and recoil (FirstPersonAim.cpp, FirstPersonLag.cpp).
    // The heading within the actor's heading range, or wrapped into [-pi, pi] when the range is a single value (no
    // limit); handed to the control state as an absolute aim, like the pitch.
    void SetAimYaw(float angle);
    float GetAimYaw() const { return mAimYaw; }
    // The game system's phases 0 (the hands animate: their root motion is gathered) and 3 (the hands are posed and
    // the actor moves by what was gathered); both first count the weapon-ready delay down.
    void UpdatePhase(int phase, float dt);
    // Firing stops after that many phase updates when it is stopped with a delay; anything else takes effect at once.
    void SetFiringAllowed(bool allowed, int32_t delay);
    void UpdateFiringCountdown();
    bool IsFiringAllowed() const { return mFiringAllowed != 0; }
    // Points the current weapon and its fire modes from the view.
    void AimWeapon();
    // The zoom of a scoped or reflex-scoped first fire mode, kept in the actor's aim speed divisor and view mode.
    void UpdateZoom(float dt);
    // The frame's look input (already scaled by the actor's aim speeds and dt) into the aim, the hands' lag behind
    // the view, the idle sway and the hands animation's aim angles.
    void UpdateAim(float dt, float headingDelta, float pitchDelta);
    // The part of the fire mode's kick still to come (heading, pitch); zero without a fire mode.
    static Vector2 GetRecoilOffset(WeaponFunctionService* fireMode);
    // Rotations about x by the pitch and about z by the heading, with the fire mode's recoil added when asked.
    static void MakePitchMatrix(WeaponFunctionService* fireMode, bool withRecoil, float angle, Matrix4x4& out);
    static void MakeHeadingMatrix(WeaponFunctionService* fireMode, bool withRecoil, float angle, Matrix4x4& out);
    const Vector2& GetHandsLag() const { return mHandsLag; }
    void SetHandsLag(const Vector2& lag) { mHandsLag = lag; }
    const Vector2& GetIdleSway() const { return mIdleSway; }
    void SetSwayEnabled(bool enabled) { mSwayEnabled = enabled ? 1 : 0; }
    float GetAimAssistYaw() const { return mAimAssistYaw; }
    float GetAimAssistPitch() const { return mAimAssistPitch; }
    void SetAimAssist(float yaw, float pitch)
    {
        mAimAssistYaw = yaw;
        mAimAssistPitch = pitch;
    }
    float GetHandsPitch() const { return mHandsPitch; }
    float GetHandsYaw() const { return mHandsYaw; }
    const Vector3& GetRootOffset() const { return mRootOffset; }
    // Submits what the view draws to the request: the hands' model sets (with the grenade's set when the actor's
    // first weapon is the grenade) and every weapon of the actor.
    virtual void Precache(StreamingRequest* request);
    // Makes the hands follow the actor's model set (current; null when the actor's model has none) unless they play
    // it already (wanted, the hands' current set; null for none): a set the hands lack, or one whose name does not
    // hold the current weapon's, raises event kEventNoHandsSet. The held weapon then takes the hands' nodes and aim
    // limits.
    void ChooseWeaponAnimations(const String* wanted, const String* current);
    // Switches the hands to the model set of the name (the current weapon's sets bound first), with the climbing
    // bits, firing stopped, pending events dropped unless the state was kept, the camera bone found again when the
    // skeleton changed, and the zoom reset. False when the hands play it already or lack it.
    virtual bool SetHandsModelSet(const String& name, bool& keepState, bool& findCameraBone);
    int32_t GetCameraBone() const { return mCameraBone; }

    // Firing, reloading and grenades (FirstPersonWeapons.cpp), the hands' events and conditions
    // (FirstPersonEvents.cpp), the checkpoint record (FirstPersonCheckpoint.cpp).
    // mFlags bits: the fire mode on the primary buttons fires this frame; the grenade button was let go while the
    // grenade cooks.
    static constexpr uint32_t kFlagFiringPrimary = 64;
    static constexpr uint32_t kFlagGrenadeReleased = 4096;
    // mFlags2 events: a reload asked by a fire mode on the primary and on the secondary buttons, the secondary fire
    // mode fires, a running reload may stop.
    static constexpr uint32_t kEventReloadPrimary = 2;
    static constexpr uint32_t kEventReloadSecondary = 4;
    static constexpr uint32_t kEventFiringSecondary = 8;
    static constexpr uint32_t kEventReloadMayStop = 16;
    // The grenade sequence: raising, cooking about to start, cooking, release, thrown, back to the saved weapon,
    // idle.
    enum GrenadeState : int32_t
    {
        kGrenadeRaising = 0,
        kGrenadeStartCooking = 1,
        kGrenadeCooking = 2,
        kGrenadeRelease = 3,
        kGrenadeThrown = 4,
        kGrenadeSwitchBack = 5,
        kGrenadeIdle = 6,
    };
    // Once a frame after the entity manager's post pass: the fire and reload buttons into the current weapon's fire
    // modes, their busy and reloading states into the actor's control state, the characters' button abilities, the
    // hands' ammunition variables and the zoom.
    void PostUpdate(float dt);
    // Fire mode i of the current weapon may fire, or may start a reload through the hands animation.
    bool CanFire(int fireMode);
    bool CanReload(int fireMode);
    // The grenade sequence: raised on its own button, cooked with a beeping fuse, thrown, then back to the weapon
    // held before. Run from the frame update.
    void UpdateGrenade(float dt);
    // The actor's first weapon is a hand grenade; the grenade is in hand when it is also the current weapon.
    bool OwnerCarriesGrenades() const;
    bool IsGrenadeInHand() const;
    // Clip plus spare of the grenade weapon's first fire mode; 0 without hand grenades.
    int GetGrenadeCount() const;
    // A countdown texture of the grenade's hands back at its start, running over the fuse (rate: its length over the
    // fuse); a fuse of 0 or less leaves the rate as it was.
    static void RestartCountdownTexture(AnimatedTexture& texture, float fuse);
    int32_t GetGrenadeState() const { return mGrenadeState; }
    float GetGrenadeTimer() const { return mGrenadeTimer; }
    float GetFuseLeft() const { return mFuseLeft; }
    float GetBeepTimer() const { return mBeepTimer; }
    int32_t GetSavedWeapon() const { return mSavedWeapon; }
    int32_t GetGrenadesThrown() const { return mGrenadesThrown; }
    int32_t GetReloadStage() const { return mReloadStage; }
    bool IsFilterOn() const { return mFilterOn != 0; }
    bool IsCameraRestricted() const { return mRestrictCamera != 0; }
    // The rounds of weapons the player gave up, by their ammunition: bullets, grenades, missiles.
    int32_t GetFiredBullets() const { return mFiredBullets; }
    int32_t GetFiredGrenades() const { return mFiredGrenades; }
    int32_t GetFiredMissiles() const { return mFiredMissiles; }
    void SetFiredRounds(int32_t bullets, int32_t grenades, int32_t missiles)
    {
        mFiredBullets = bullets;
        mFiredGrenades = grenades;
        mFiredMissiles = missiles;
    }
    void SetSprintBlend(float blend) { mSprintBlend = blend; }
    void SetGrenadesThrown(int32_t thrown) { mGrenadesThrown = thrown; }
    void SetStancePair(int32_t stance, int32_t target)
    {
        mStance = stance;
        mTargetStance = target;
    }
    // The hands show the set of the current weapon (after the running action's prefix) and the view wants that
    // weapon: what ladders and ropes wait for once a use has started.
    bool IsHandsModelSetCurrent();
    // The view's record: the character's, stamina, sprint blend, view flags, the stance pair, the thrown and given-up
    // rounds, then the controllers. A load resets the view first and brings its control state and hands in line
    // with the restored actor; a stance change the record caught half done is completed.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;
    // The HUD state, the screen effects and the feedback of hits (FirstPersonHud.cpp).
    // mViewFlags bit: the HUD shows action prompt 1.
    static constexpr uint32_t kViewActionPrompt = 1;
    // Hit type bits: a strong hit flashes the screen and asks for the HUD's hit tint; one with the no-kick bit leaves
    // the view still.
    static constexpr int32_t kHitStrong = 4;
    static constexpr int32_t kHitNoKick = 0x20;
    // Fills the HUD state of the frame, once per frame after the camera is placed: the pending message, the
    // character's ability, the projected aim point, the first fire mode's state, the view-mode code, the zoom,
    // grenades, stamina and sprinting. With the owner dead only the weapon icon is cleared.
    void UpdateHud(const MsgUpdate& message);
    // Sets the player's post-process state for the frame: the render zone's preset at the camera, the weapon filter,
    // the zoom overlay, the blur of hits and zoom changes and the character's sprint effect. Nothing for null.
    void UpdateScreenEffects(PostProcessState* state);
    // A hit the owner took: listed for the HUD, tinted on the screen, handed to the top controller, a kick and a
    // shake of the view, and the buddies' squad back from mode 1.
    void OnHit(const HitInfo& hit);
    int32_t GetPendingHudItem() const { return mPendingHudItem; }
    void SetPendingHudItem(int32_t item, float value)
    {
        mPendingHudItem = item;
        mPendingHudValue = value;
    }
    void SetFilterOn(bool on) { mFilterOn = on ? 1 : 0; }
    void SetReloadStage(int32_t stage) { mReloadStage = stage; }
    int32_t GetAimAssistTarget() const { return mAimAssistTarget; }
    void SetAimAssistTarget(int32_t target) { mAimAssistTarget = target; }
    void SetHandsPitch(float pitch) { mHandsPitch = pitch; }
    void SetViewProjection(const Matrix4x4& projection) { mViewProjection = projection; }
    // The kicks and shakes queued, oldest first: {axis, elapsed, duration} and {amplitude, time left}.
    Vector3 GetViewKickAxis(int index) const { return mViewKicks[index].mAxis; }
    float GetViewKickDuration(int index) const { return mViewKicks[index].mDuration; }
    float GetShakeAmplitudeAt(int index) const { return mShakes[index].mAmplitude; }
    float GetShakeTimeLeft(int index) const { return mShakes[index].mTimeLeft; }

private:
    Array<CameraShake> mCameraShakes;
    RadioMessagePlayer mRadio{String("Radio")};
    int32_t mTutorialNumber = -1;
    float mTutorialValue = 0.0f;
    struct ViewKick
    {
        Vector3 mAxis;
        float mElapsed = 0.0f;
        float mDuration = 0.0f;
    };
    struct Shake
    {
        float mAmplitude = 0.0f;
        float mTimeLeft = 0.0f;
    };
    // A bullet fly-by sound: the instance and how long it has travelled.
    struct FlyBySound
    {
        Counted<CoreObject> mInstance;
        float mAge = 0.0f;
    };

    // The camera and hands (FirstPersonViewMatrix.cpp, FirstPersonHands.cpp).
    void UpdateDeathCamera(float dt, float fieldOfView);
    void ApplyViewKicks(float dt);
    void ApplyShake(float dt);
    void DrawMuzzleFlash(RenderView* camera, bool withoutMuzzleBone);
    float mCameraNearPlane = 0.1f;

    void UpdateZoomAim(ControlState& state, float dt);
    // The frame's aim assist: asked only with a ready first fire mode in hand, unzoomed, no grenade in hand and no
    // action that keeps the fire buttons from the player.
    void UpdateAimAssist();
    // The buddies' squad hears of each confirmed threat of the player's that he has just perceived.
    void ReportConfirmedThreats(AIThreatService& ai);
    void UpdateFlyBySounds(SoundResource* sound, float dt);
    void StartFlyBySound(SoundResource* sound, const Vector3& point, const Vector3& velocity);
    void RemoveFlyBySound(int index);
    void ClearFlyBySounds();

    String mName;
    uint32_t mViewFlags = 16;
    Counted<EntityResource> mHandsResource;
    Counted<PlayableCharacter> mCharacters[kCharacterSlots];
    uint32_t mFlags = 0;
    uint32_t mFlags2 = 0;
    uint32_t mFlags2Clear = 0;
    CoreObject* mCamera = nullptr; // not counted
    float mCameraFieldOfView = 60.0f;
    float mCameraAspect = 1.0f;
    float mHandsFarPlane = 6.0f;
    int32_t mCameraBone = -1;
    Matrix4x4 mViewProjection = Matrix4x4::Identity;
    uint8_t mRestrictCamera = 1;
    Matrix4x4 mHandsMatrix = Matrix4x4::Identity;
    Matrix4x4 mDeathCameraMatrix = Matrix4x4::Identity;
    uint8_t mViewConeValid = 0;
    float mAimYaw = 0.0f;
    float mAimPitch = 0.0f;
    int32_t mAimAssistTarget = 0;
    float mAimAssistYaw = 0.0f;
    float mAimAssistPitch = 0.0f;
    float mHandsPitch = 0.0f;
    float mHandsYaw = 0.0f;
    Vector2 mZoomAimOffset;
    uint8_t mSwayEnabled = 1;
    Vector2 mIdleSway;
    uint8_t mFiringAllowed = 1;
    int32_t mFiringCountdown = 0;
    uint8_t mFiringNext = 1;
    float mPitchRangeCrouched[2];
    float mPitchRangeProne[2];
    // The actor's own standing pitch range, taken when the view binds to it.
    float mOwnerPitchRange[2] = {};
    int32_t mStance = kStanceStanding;
    int32_t mTargetStance = kStanceStanding;
    float mStanceTimer = 0.0f;
    Vector3 mRootOffset;
    Quaternion mRootRotation = Quaternion::Identity;
    float mMoveForward = 0.0f;
    float mMoveSide = 0.0f;
    int32_t mGrenadeState = 6;
    float mGrenadeTimer = 0.0f;
    int32_t mSavedWeapon = -1;
    float mFuseLeft = 0.0f;
    float mBeepTimer = 0.0f;
    Matrix4x4 mViewMatrix = Matrix4x4::Identity;
    Matrix4x4 mCameraMatrix = Matrix4x4::Identity;
    Matrix4x4 mAltCameraMatrix = Matrix4x4::Identity;
    uint8_t mShowWeaponHud = 1;
    std::unique_ptr<HudState> mHudState;
    Counted<CoreObject> mPlayerHud;
    Vector2 mHandsLag;
    Array<Actor*> mBuddies; // each buddy's first-person link names this view
    Array<ViewKick> mViewKicks;
    Array<Shake> mShakes;
    float mShakeAmplitude = 0.0f;
    Array<FlyBySound> mFlyBySounds;
    Array<float> mFlyBySpeeds;
    float mFlyByTimer = 0.0f;
    int32_t mFlyByBudget = 0;
    int32_t mReloadStage = 0;
    int32_t mGrenadesThrown = 0;
    int32_t mFiredBullets = 0;
    int32_t mFiredGrenades = 0;
    int32_t mFiredMissiles = 0;
    float mStamina = kMaxStamina;
    float mSprintBlend = 0.0f;
    int32_t mPendingHudItem = -1;
    float mPendingHudValue = 0.0f;
    Counted<Actor> mOwner;
    ControllerStack mControllers;
    float mThreatTimer = 1000.0f;
    uint8_t mFilterOn = 0;
    float mDeathOrbitAngle = 0.0f;
    // Firing, reloading and grenades.
    void RestartGrenadeTextures(float fuse);
    void UpdateFireModes(float dt, ControlState& state);
    void MirrorFireModes();
    void UpdateHandsAmmunition(ControlState& state);
    // The fuse of the grenade in hand, as its projectile gave it when cooking began.
    float mGrenadeFuse = 0.0f;
    // The display state and the AI body (FirstPersonDisplayState.h).
    std::unique_ptr<FirstPersonDisplayState> mDisplayState;
    Counted<CoreObject> mAIBody;
};

// The signed shortest turn in degrees from heading a to heading b (both in [0, 360)); half a turn is -180 when a is
// below b and 180 when it is above.
float AngleDifference(float a, float b);
