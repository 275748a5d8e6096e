#pragma once

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AISignal.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class AIBodyInterface;
class AIContextResource;
class AIIndividualConfig;
class AIIndividualResource;
class AIPerception;
class AISpecialObject;
class AIWeaponInterface;
class CheckpointStream;
class CoreObject;
class AIConditionContext;
struct AIPosture;

// One talk partner: the partner's actor and its own individual (null when the partner has no AI).
struct AITalkPartner
{
    AIObjectRef mActor;
    AIAgent* mIndividual = nullptr;
};

// The AI of one computer-controlled character. The AI manager's time slices call Update (the think) once per think
// period; the actor's AI controller attaches it to the body, calls UpdateBody every frame and forwards hits. It owns
// what the character knows (its threat knowledge), its body-goal container through which goals and actions drive the
// body, its move target, its sleep state and its radio lines; its resource and the configuration chosen at each think
// parameterise all of it. Main thread only.
class AIIndividual : public AIDirectableAgent
{
    DROVMARK_DECLARE_CLASS(AIIndividual)

public:
    static constexpr uint16_t kNoWaypoint = 65535;
    static constexpr float kDefaultCombatRadius = 15.0f;
    // The range (cost units) a fresh individual's area of operation reaches around its own waypoint.
    static constexpr int32_t kAreaOfOperationRange = 30;
    // The speech machine.
    static constexpr int32_t kSpeechFacing = 0;
    static constexpr int32_t kSpeechSpeaking = 1;
    static constexpr int32_t kSpeechIdle = 2;
    // The body-goal slots the radio lines use.
    static constexpr int32_t kGestureSlot = 0;
    static constexpr int32_t kTalkSlot = 1;
    static constexpr int32_t kListenSlot = 2;
    // Threat events, in the order of their line names.
    static constexpr int32_t kEventInPosition = 0;
    static constexpr int32_t kEventEnemySpotted = 1;
    static constexpr int32_t kEventEnemyLost = 2;
    static constexpr int32_t kEventEnemyDown = 3;
    static constexpr int32_t kEventDeath = 4;
    // Attack modes callers hand the fire tests.
    static constexpr int32_t kAttackMoving = 1;
    static constexpr int32_t kAttackScanning = 2;
    static constexpr int32_t kAttackSuppressing = 3;
    static constexpr int32_t kAttackCloseCombat = 4;
    // Friends within this distance hear of a spotted or downed enemy.
    static constexpr float kShareRadius = 30.0f;
    static constexpr float kCorpseRadius = 10.0f;
    // A line whose body goals never end is cut after this long; facing gives up after kFacingLimit.
    static constexpr float kSpeakingLimit = 30.0f;
    static constexpr float kFacingLimit = 2.0f;
    // Checkpoint counts beyond these are a spoilt save.
    static constexpr int32_t kMostTalkPartners = 64;
    static constexpr int32_t kMostTalkStates = 64;
    static constexpr int32_t kMostIdlePatterns = 64;

    AIIndividual();
    ~AIIndividual() override;

    // The name of the own actor.
    String GetName() const override;

    // The agent's operations.
    void Update(const AITimeSlice& slice) override;
    void UpdateBody(const AITimeSlice& slice) override;
    void ForgetObject(const AIObjectRef& object) override;
    void OnAgentRemoved(AIAgent* agent) override;
    void ForgetEntity(Entity* entity) override;
    void OnIndividualDisabled(const AIObjectRef& object) override;
    bool IsGoingToSleep() override { return mGoingToSleep; }
    bool IsSleeping() override { return mSleeping; }
    // Clears the goals and the body goals; the individual sleeps once its body is idle (at once when it already is).
    void Sleep() override;
    void WakeUp() override;
    void CommunicateThreatsTo(AIAgent* agent) override;
    void CommunicateThreatTo(AIAgent* agent, AIThreat* threat) override;
    void ReceiveThreat(AIThreat* threat) override;
    AIObjectRef GetOwnObject() const override { return mObjectRef; }
    void CountNearMiss() override { AddNearMiss(); }
    int32_t GetVoiceId() const override { return mVoiceId; }
    AIBodyGoalContainer* GetBodyGoalContainer() override { return &mBody; }
    void OnObjectFactionChanged(const AIObjectRef& object) override;
    AIIndividualParts GetIndividualParts() override;
    void PostSignal(const AISignal& signal) override { Say(signal); }
    bool StartCommand(AICommand& command, float time) override;
    void CheckCommandTimeout(const AITimeSlice& slice) override;
    bool IsInCombat() override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // Binds the individual to its actor's body; fresh for a new actor, false when the controller attaches it again.
    virtual void Attach(AIBodyInterface* body, const AIObjectRef& object, bool fresh);
    // Queues a radio line: a line outranked by the pending one, or refused as a repeat, is ignored.
    virtual void Say(const AISignal& line);
    // The actor took a hit from the attacker (which may be no object).
    virtual void OnHit(const AIObjectRef& attacker);
    // The individual leaves the AI manager (as at its death).
    virtual void OnDeath();
    // Starts the line at once (the speech step calls it).
    virtual void StartSaying(const AISignal& line);

    // A line of that name in the individual's voice (or its fallback voice), said by it about the two objects; a line
    // without type when no type exists.
    AISignal MakeLine(const String& name, const AIObjectRef& addressee, const AIObjectRef& subject) const;
    void Say(const String& name, const AIObjectRef& addressee, const AIObjectRef& subject);

    // The checkpoint record. Loading reads the whole record first and applies nothing when the stream fails.
    void Save(CheckpointStream& stream);
    bool Load(CheckpointStream& stream);

    // Squads.
    void SetSquad(AIAgent* squad);
    AIAgent* GetSquad() const { return mSquad; }
    void SetPreferredSquad(AIAgent* squad) { mPreferredSquad = squad; }
    AIAgent* GetPreferredSquad() const { return mPreferredSquad; }

    // The move target and the waypoint claims.
    void SetMovePosition(const Vector3& position, uint16_t waypoint, const AIPosture& posture);
    void SetMoveWaypoint(uint16_t waypoint, const AIPosture& posture);
    const Vector3& GetMoveTargetPosition() const { return mMoveTargetPosition; }
    uint16_t GetMoveTargetWaypoint() const { return mMoveTargetWaypoint; }
    const AIPosture& GetMoveTargetPosture() const { return *mMoveTargetPosture; }
    void ReleaseClaims();

    // Threats.
    void ConfirmThreatFrom(const AIObjectRef& object);
    void DropThreat(const AIObjectRef& object);
    void AddNearMiss();
    void ScanSurroundings();
    // Think steps 6 and 8, and the reaction to one threat event.
    void DetectThreatEvents();
    void OnThreatEvent(int32_t kind, const AIObjectRef& threat);
    void ScanForCorpses(float step);
    // The name of each event kind's line ("invalid" past the table).
    static const char* ThreatEventLine(int32_t kind);

    // Alert operations behind the script methods.
    void AlertFor(const String& level);
    void ForceAlertLevel(const String& level);
    String GetAlertLevelName() const;
    int32_t TestAlertLevel(const String& level) const;
    void AlertForEntity(const String& name);
    void AlertForSquad(AIAgent* squad);
    bool HasSpotted(const String& name) const;
    bool IsPerceiving(const String& name) const;

    // Combat and posture services for goals and actions.
    bool ShouldReload();
    bool MayAttack();
    bool MayAttackAtWill();
    const AIPosture& ResolvePosture(const AIPosture& posture) const;
    bool IsWeaponShortRange() const;
    bool CanAimAt(const AIObjectRef& object) const;
    bool CanFireAt(const AIThreat& threat, int32_t attackMode, bool strict) const;
    bool CanFireAtWithAnyWeapon(const AIThreat& threat, int32_t attackMode) const;
    bool IsIdleObjectAllowed(const String& name) const;

    // The behaviour context that applies now, or null.
    AIContextResource* GetCurrentContext();

    void SetHomePosition(const Vector3& position) { mHomePosition = position; }
    const Vector3& GetHomePosition() const { return mHomePosition; }
    void ResetAreaOfOperation();
    void SetVoiceID(int32_t voice) { mVoiceId = voice; }
    void SetFallbackVoiceID(int32_t voice) { mFallbackVoiceId = voice; }
    int32_t GetFallbackVoiceId() const { return mFallbackVoiceId; }
    // A name that finds no individual resource changes nothing.
    void SetIndividualResource(const String& name);
    void SetAllowedIdleObjects(const Array<String>& patterns) { mAllowedIdleObjects = patterns; }
    const Array<String>& GetAllowedIdleObjects() const { return mAllowedIdleObjects; }

    // What goals and actions read.
    const AIObjectRef& GetObjectRef() const { return mObjectRef; }
    AIIndividualResource* GetResource() const { return mResource.Get(); }
    AIIndividualConfig* GetConfiguration() const { return mConfiguration; }
    AIThreatKnowledge& GetThreats() { return mThreats; }
    const AIThreatKnowledge& GetThreats() const { return mThreats; }
    AIPerception* GetPerception() const { return mThreats.GetPerception(); }
    AIBodyGoalContainer& GetBody() { return mBody; }
    const AIBodyGoalContainer& GetBody() const { return mBody; }
    AIBodyInterface* GetBodyInterface() const { return mBody.GetBody(); }
    // The current weapon of the body, or null.
    AIWeaponInterface* GetCurrentWeapon() const;
    // The queue's first command, the order in force, or null.
    const AICommand* GetFrontOrder() const { return GetCurrentCommand(); }
    // The current target: the threat knowledge's pinned threat.
    const AIObjectRef& GetCurrentTarget() const { return mThreats.GetPinnedThreat(); }
    void SetCurrentTarget(const AIObjectRef& target) { mThreats.SetPinnedThreat(target); }
    // The own actor's health ratio (0 to 1, what the condition programs read as "HLTH") and its health.
    float GetHealthRatio() const;
    float GetHealth() const;
    Vector3 GetPosition() const;
    uint16_t GetOwnWaypoint() const;
    // The AI manager's game time (0 without a manager).
    static float GetGameTime();
    float GetCombatRadius() const { return mCombatRadius; }
    void SetCombatRadius(float radius) { mCombatRadius = radius; }
    float GetSightFactor() const { return mSightFactor; }
    float GetHearingFactor() const { return mHearingFactor; }
    // A condition record with the own health set.
    void FillHealthCondition(AIConditionContext& inputs) const;

    // Speech.
    const AISignal& GetPendingLine() const { return mPendingLine; }
    const AISignal& GetCurrentLine() const { return mCurrentLine; }
    int32_t GetSpeechState() const { return mSpeechState; }
    float GetSpeechStateTime() const { return mSpeechStateTime; }
    bool GetLookAtTalkPartners() const { return mLookAtTalkPartners; }
    void SetLookAtTalkPartners(bool look) { mLookAtTalkPartners = look; }
    const Array<AITalkPartner>& GetTalkPartners() const { return mTalkPartners; }
    Array<AITalkPartner>& EditTalkPartners() { return mTalkPartners; }
    // The speech step of the think and the speech body step of every frame.
    void UpdateSpeech();
    void UpdateSpeechBody();

    // The special object in use.
    AISpecialObject* GetSpecialObject() const { return mSpecialObject; }
    const String& GetSpecialObjectPoint() const { return mSpecialObjectPoint; }
    uint32_t GetSpecialObjectParam() const { return mSpecialObjectParam; }
    void SetSpecialObject(AISpecialObject* object, const String& point, uint32_t param);
    // The same with the entity that is the object (what ForgetEntity compares and checkpoints name).
    void SetSpecialObject(CoreObject* entity, AISpecialObject* object, const String& point, uint32_t param);
    CoreObject* GetSpecialObjectEntity() const { return mSpecialObjectEntity; }

    float GetCorpseScanTimer() const { return mCorpseScanTimer; }

protected:
    bool IsReadyToThink() const override;

private:
    struct LoadedRecord;
    static bool ReadRecord(CheckpointStream& stream, AIThreatKnowledge& threats, LoadedRecord& record);
    // The resource's perception for the alert level and the night flag; null (the threat knowledge then uses its
    // built-in one) when the resource names none.
    AIPerception* ChoosePerception() const;
    void SelectConfigurationForHealth();
    void ClaimNearestWaypoint();
    void FallAsleep();
    void BeginSpeaking();
    void EndCurrentLine();
    void AimListenAt(const AIObjectRef& object, bool withVelocity);
    bool IsTalkGoalActive() const;

    Counted<AIIndividualResource> mResource;
    AIIndividualConfig* mConfiguration = nullptr;
    AIObjectRef mObjectRef;
    AIThreatKnowledge mThreats;
    float mSightFactor = 1.0f;
    float mHearingFactor = 1.0f;
    AIBodyGoalContainer mBody;
    Counted<CoreObject> mReservedRef;
    Vector3 mMoveTargetPosition = Vector3(0.0f, 0.0f, 0.0f);
    uint16_t mMoveTargetWaypoint = kNoWaypoint;
    const AIPosture* mMoveTargetPosture;
    AISpecialObject* mSpecialObject = nullptr;
    CoreObject* mSpecialObjectEntity = nullptr;
    String mSpecialObjectPoint;
    uint32_t mSpecialObjectParam = 0;
    Vector3 mHomePosition = Vector3(0.0f, 0.0f, 0.0f);
    AIAgent* mSquad = nullptr;
    AIAgent* mPreferredSquad = nullptr;
    float mCombatRadius = kDefaultCombatRadius;
    int32_t mVoiceId = 0;
    int32_t mFallbackVoiceId = -1;
    bool mGoingToSleep = false;
    bool mSleeping = false;
    AISignal mPendingLine;
    AISignal mCurrentLine;
    int32_t mSpeechState = kSpeechIdle;
    float mSpeechStateTime = -1.0f;
    Array<AITalkPartner> mTalkPartners;
    // Talk states come with the conversations; until then they are kept as plain objects.
    CoreObject* mCurrentTalkState = nullptr;
    Array<CoreObject*> mTalkStates;
    bool mLookAtTalkPartners = true;
    float mCorpseScanTimer = 0.0f;
    Array<String> mAllowedIdleObjects;
};
