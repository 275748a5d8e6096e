#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/actor/Actor.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class CheckpointStream;
class ModelSetBinding;
class MsgInit;
struct AIStimulus;
struct EntityHitQuery;

// A gunner actor that never walks: an actor with a humanoid-shaped skeleton (eye, hands, elbows, knees, a helmet gun)
// that aims within its aim ranges, fires its weapon along the aim (the vehicles' weapon nodes) and is seen and heard
// by the AI. Its own part: nine hit zones named after bone sets, an eye at "right_eye_aimer", the eye as the AI's
// target point, a hit reaction for 0.3 s after every hit (animation condition 38), the aim heading wrapped back into
// the half-open circle, a body that follows the aim when its model's animation drives the heading, a size from the
// model's bounds, a sight and a sound stimulus (heard only during the 0.2 s after a shot), its AI body (made by class
// name, so none until the AI exists) and the update rates of its detail bone sets.
//
// A dead turret is removed rather than kept among the dead bodies. Its checkpoint record is the hit timer followed by
// the actor's record; a timer that is not a number or lies above the 0.3 s a hit sets fails the stream as corrupt,
// and nothing of the record is applied. Registered as "TurretActor", made by its resource. Main thread only.
class TurretActor : public Actor
{
    DROVMARK_DECLARE_CLASS(TurretActor)

public:
    // What a hit sets the hit timer to, and the animation conditions the turret answers.
    static constexpr float kHitReactionSeconds = 0.3f;
    static constexpr int kConditionHitReaction = 38;
    static constexpr int kConditionDead = 41;
    static constexpr int kConditionAlways = 18;
    static constexpr int kConditionAmmoFirst = 21;
    static constexpr int kConditionAmmoSecond = 22;
    // The margin that puts a wrapped aim heading just inside the half-open circle (0.1 degree).
    static constexpr float kWrapMargin = 0.0017453295f;
    // The sound stimulus is loud for this long after a shot.
    static constexpr float kHeardAfterShot = 0.2f;
    // The size of a turret without model bounds.
    static constexpr float kDefaultHeight = 1.8f;
    static constexpr float kDefaultRadius = 0.5f;
    // The detail bone sets update at full rate up to this distance.
    static constexpr float kFullRateDistance = 16.0f;
    static constexpr float kPoseBlendRate = 30.0f;
    // The turret's sounds are registered in the effect group with this range scale.
    static constexpr int kSoundGroup = 6;
    static constexpr float kSoundRangeScale = 1.25f;
    // The AI's kind of object for a turret.
    static constexpr int32_t kAIKind = 5;
    // The actor mover's mode with which it never pushes the turret apart from other actors.
    static constexpr int32_t kMoverMode = 3;
    static constexpr const char* kEyeBoneName = "right_eye_aimer";
    static constexpr const char* kAIBodyClassName = "AIBodyTurretZor";

    TurretActor();
    ~TurretActor() override;

    // The rate of the "Hands", "Bags" and "Head" bone sets at the detail distance: 16 / d from 16 on, else 1.
    static float DetailBoneSetRate(float distance);
    // The "Far" bone set's rate: d x (1 / d), which is 1 for every positive d; 1 for a distance of 0 or below, where
    // the product would be 0 x infinity.
    static float FarBoneSetRate(float distance);

    // CoreObject and Entity.
    // The actor's, with both stimuli given back at once.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    bool KeepAfterDeath() override { return false; }
    // A dead turret ignores hits; any other hit is the actor's and starts the hit reaction.
    bool ReceiveHit(const HitInfo& hit) override;
    // With a model the animated entity's test; without, every segment hits the turret at its position in zone 3.
    bool IntersectRay(EntityHitQuery& query) override;
    // The greatest speed: a turret never moves.
    float GetTuningValue() override { return 0.0f; }
    AIObjectRef GetAIObjectRef() override { return mAIRef; }
    // An actor mover in the mode that never pushes it apart from other actors.
    ObjectMover* CreateMover() override;
    // The root motion cleared; when the body follows the aim it is placed turned by the aim heading.
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override;
    void Update(float dt) override;
    void LateUpdate(float) override {}
    // The size the turret took from its model stays when it moves (the animated entity's would be its bounds'
    // diagonal).
    void OnMoved() override;
    // Stores the distance as it is, then (with a model) finds the eye bone and sets the detail bone sets' rates.
    void SetAnimationLodDistance(float distance) override;
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    // The actor's binding, then the size from the new model.
    void SetResource(EntityResource* resource) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // Actor.
    void ComputeEyeInfo() override;
    CoreObject* GetAIBody() override { return mAIBody.Get(); }
    void SetupHitZones() override;
    bool CanFire(int) override { return true; }
    bool CanReload(int) override { return true; }
    // The stimuli expire a second later; the actor's death; the sounds unregistered.
    void OnDeath() override;
    // The eye and the elbows and knees become the listed bones; the eye is the one target point.
    void OnModelSetChanged(ModelSetBinding* binding) override;
    // The actor's weapon aim, then the fire modes turned along the aim.
    void UpdateWeaponAim() override;

    // The answer to the animation state machine's condition of that number.
    bool EvaluateAnimationQuery(int condition);
    // The turret's wrap of an aim heading: from pi on back by a turn less 0.1 degree, from -pi on forward likewise;
    // the aim range limits the answer afterwards.
    static float WrapAimHeading(float heading);
    // Without a model, or when the model's animation drives the heading.
    bool BaseFollowsAim();
    // The entity resource's sounds registered with the sound player for the turret, and taken away again.
    void RegisterResourceSounds();
    void UnregisterSounds();
    // The posting, placing and loudness of the two stimuli; nothing without an AI manager.
    void UpdateStimuli();
    // Height, radius and local box from the model's bounds, or the defaults.
    void UpdateSize();

    float GetHitTimer() const { return mHitTimer; }
    int32_t GetEyeBone() const { return mEyeBone; }
    AIStimulus* GetSightStimulus() const { return mSightStimulus; }
    AIStimulus* GetSoundStimulus() const { return mSoundStimulus; }

protected:
    // The actor's initialisation, never pushed apart from other actors, the AI body and reference, the sounds.
    void OnInit(MsgInit& message);

private:
    // Gives both stimuli the lifetime and forgets them.
    void ExpireStimuli(float lifetime);

    int32_t mEyeBone = -1;
    AIStimulus* mSightStimulus = nullptr; // the AI's pool owns it
    AIStimulus* mSoundStimulus = nullptr; // likewise
    float mHitTimer = 0.0f;
    float mSizeHeight = kDefaultHeight;
    float mSizeRadius = kDefaultRadius;
    Counted<CoreObject> mAIBody;
    AIObjectRef mAIRef;
};

// The resource of turrets: an entity resource whose instances are turrets bound to it. Registered as
// "TurretActorResource", made by name. Main thread only.
class TurretActorResource : public EntityResource
{
    DROVMARK_DECLARE_CLASS(TurretActorResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    TurretActorResource() = default;
    ~TurretActorResource() override;

    // A turret bound to the resource, added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
};
