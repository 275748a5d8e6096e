#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIOrderedObject.h"
#include "entity/services/AIPeekArea.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/BulletTrailsService.h"
#include "entity/services/CameraManagerService.h"
#include "entity/services/ExplosionBlastService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/ImpactEffectsService.h"
#include "entity/services/InGameNotificationsService.h"
#include "entity/services/TriggerManagerService.h"
#include "tests/support/RecordingGameSoundPlayer.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/RecordingRumbleManager.h"
#include "tests/support/ServiceTranscript.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The recording fakes of the services that the entities call (entity/*Service.h, core/world/GameSoundPlayerService.h):
// each writes a line per call that changes something into one shared ServiceTranscript and answers questions from
// fields a test sets. RecordingServices installs them all and puts back what was installed before when it goes.

class PostProcessState;

class RecordingGameSystem : public GameSystemService
{
public:
    explicit RecordingGameSystem(ServiceTranscript& transcript) : mTranscript(transcript) {}

    float GetTime() override { return mTime; }
    bool IsInCheckpoint(CoreObject* object) override { return mInCheckpoint.count(object) != 0; }
    bool IsCheckpointClass(CoreObject* object) override { return mCheckpointClasses.count(object) != 0; }
    void ForgetParkedEntity(Entity* entity) override;
    EntityManager* GetEntityManager() override { return mEntityManager; }
    GameSoundPlayerService* GetSoundPlayer() override { return mSoundPlayer; }
    TriggerManagerService* GetTriggerManager() override { return mTriggerManager; }
    CoreScript* GetGameModeScript() override { return mGameModeScript; }
    CoreScript* GetMissionScript() override { return mMissionScript; }
    CoreObject* GetDeadObject() override { return mDeadObject; }
    ScriptMessageQueue* GetScriptMessageQueue() override { return mScriptMessageQueue; }
    int GetPlayerCount() override { return static_cast<int>(mPlayers.size()); }
    GamePlayerEntry GetPlayerEntry(int index) override { return mPlayers.at(static_cast<size_t>(index)); }
    // The name at the index of mPlayerNames, empty past its end.
    String GetPlayerName(int index) override
    {
        return static_cast<size_t>(index) < mPlayerNames.size() ? String(mPlayerNames[index].c_str()) : String();
    }
    bool IsAuthoritative() override { return mAuthoritative; }
    int GetGameType() const override { return mGameType; }
    DamageModifiers GetDamageModifiers() override { return mDamageModifiers; }
    int GetGameDifficulty() override { return mDifficulty; }
    PlayerProfileService* GetPlayerProfile(int index) override;
    float GetVolumeFactor(int index) override;
    // Writes "GameSystem.QueueMenu <player> <set> <argument>".
    void QueueMenu(int player, int menuSet, int argument) override;
    // Both recorded.
    void SetSubtitleText(const String& text) override;
    void AddUseButtonActor(Entity* actor) override;
    float GetEffectsVolume() override { return mEffectsVolume; }
    uint32_t GetDisplayMode() override { return mDisplayMode; }
    float GetBaseFieldOfView() override { return mBaseFieldOfView; }
    void SetBaseFieldOfView(float degrees) override { mBaseFieldOfView = degrees; }
    // The post-process state a test gives each view; null for a view not listed.
    PostProcessState* GetPostProcessState(CoreObject* view) override
    {
        auto found = mPostProcess.find(view);
        return found != mPostProcess.end() ? found->second : nullptr;
    }
    std::map<CoreObject*, PostProcessState*> mPostProcess;

    float mTime = 0.0f;
    // The objects the current checkpoint holds, and those whose class checkpoints save.
    std::set<CoreObject*> mInCheckpoint;
    std::set<CoreObject*> mCheckpointClasses;
    EntityManager* mEntityManager = nullptr;
    GameSoundPlayerService* mSoundPlayer = nullptr;
    TriggerManagerService* mTriggerManager = nullptr;
    CoreScript* mGameModeScript = nullptr;
    CoreScript* mMissionScript = nullptr;
    CoreObject* mDeadObject = nullptr;
    ScriptMessageQueue* mScriptMessageQueue = nullptr;
    std::vector<GamePlayerEntry> mPlayers;
    std::vector<std::string> mPlayerNames;
    bool mAuthoritative = true;
    int mGameType = 0;
    DamageModifiers mDamageModifiers;
    int mDifficulty = 0;
    // The profile of each player entry; none by default.
    std::map<int, PlayerProfileService*> mProfiles;
    float mVolumeFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mEffectsVolume = 1.0f;
    uint32_t mDisplayMode = 0;
    float mBaseFieldOfView = 75.0f;

private:
    ServiceTranscript& mTranscript;
};

class RecordingAIManager : public AIManagerService
{
public:
    explicit RecordingAIManager(ServiceTranscript& transcript) : mTranscript(transcript) {}

    // Recorded too: which faction names are asked for matters.
    CoreObject* FindFaction(const String& name) override;
    void OnObjectFactionChanged(const AIObjectRef& object) override;
    void RemoveObject(const AIObjectRef& object) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // Hand out the records of mStimuli not in use, in order; null once all are.
    AIStimulus* PostStimulusKind1(const Vector3& position, const Vector3& velocity, const AIObjectRef& source,
                                  int32_t first, int32_t second, uint8_t flags, float lifetime, float strength,
                                  float weight) override;
    AIStimulus* PostStimulusKind2(const Vector3& position, const AIObjectRef& source, int32_t first, int32_t second,
                                  uint8_t flags, float lifetime, float radius, float inner, float outer) override;

    // "AIManager.AddDangerArea <name>" and "AIManager.RemoveDangerArea" (", unknown" for an area not listed, which
    // stays unfreed); the listed areas are mDangerAreas. "AIManager.ResetDirectedSquad <agent>" and
    // "AIManager.ForgetEntity <entity>".
    AIDangerArea* AddDangerArea(const String& name) override;
    void RemoveDangerArea(AIDangerArea* area) override;
    void ResetDirectedSquad(CoreObject* agent) override;
    void ForgetEntity(Entity* entity) override;
    // The unnamed areas that charges and projectiles place, in order, never expiring: mCreatedAreas.
    void CreateDangerArea(const Vector3& position, float radius, float expiry) override;

    struct CreatedArea
    {
        Vector3 mPosition;
        float mRadius = 0.0f;
        float mExpiry = 0.0f;
    };
    std::vector<CreatedArea> mCreatedAreas;

    std::vector<Counted<AIDangerArea>> mDangerAreas;
    // The factions by name (found ignoring case); a name not listed has none.
    std::map<std::string, CoreObject*> mFactions;
    // Which faction counts which as an enemy (first, second); none by default.
    std::set<std::pair<const CoreObject*, const CoreObject*>> mHostile;
    bool IsHostileTo(const CoreObject* faction, const CoreObject* other) override
    {
        return mHostile.count({faction, other}) != 0;
    }
    // The stimulus pool.
    std::array<AIStimulus, 8> mStimuli{};

private:
    ServiceTranscript& mTranscript;
};

// An ordered object as a play-animation area stands in for it: "AIOrderedObject.Reserve <agent>" (", refused" when
// another holds it) and "AIOrderedObject.Release <agent>"; its name, bounds, heading, use state (0 idle, 1 starting,
// 2 in use) and entity are fields a test sets.
class RecordingOrderedObject : public AIOrderedObject
{
public:
    explicit RecordingOrderedObject(ServiceTranscript& transcript) : mTranscript(transcript) {}

    String GetOrderedName() override { return mName; }
    void GetOrderedBounds(Box& bounds) override { bounds = mBounds; }
    bool Reserve(CoreObject* agent) override;
    CoreObject* Release(CoreObject* agent) override;
    bool IsReserved() override { return mHolder != nullptr; }
    bool IsReservedBy(CoreObject* agent) override { return mHolder != nullptr && mHolder == agent; }
    float GetOrderedHeading() override { return mHeading; }
    bool IsStarting() override { return mUseState == 1; }
    bool IsInUse() override { return mUseState == 2; }
    bool IsIdle() override { return mUseState == 0; }
    Entity* GetOrderedEntity() override { return mEntity; }

    String mName;
    Box mBounds;
    float mHeading = 0.0f;
    int32_t mUseState = 0;
    Entity* mEntity = nullptr;
    CoreObject* mHolder = nullptr;

private:
    ServiceTranscript& mTranscript;
};

// A peek area as the AI's peek body asks it: every answer is a field a test sets.
class RecordingPeekArea : public AIPeekArea
{
public:
    Vector3 GetPeekStandPosition() override { return mStandPosition; }
    float GetPeekHeading() override { return mHeading; }
    bool AllowsPeekPosition(int32_t position) override
    {
        return position >= 0 && position < kPeekPositionCount && mAllowed[size_t(position)];
    }

    Vector3 mStandPosition;
    float mHeading = 0.0f;
    std::array<bool, kPeekPositionCount> mAllowed{};
};

class RecordingInGameNotifications : public InGameNotificationsService
{
public:
    explicit RecordingInGameNotifications(ServiceTranscript& transcript) : mTranscript(transcript) {}

    void ForgetEntity(Entity* entity) override;
    bool IsActive() override { return mActive; }
    bool IsApplyingRemoteEvent() override { return mApplyingRemoteEvent; }
    // Recorded with the text and the three values.
    void AddNotice(const char* text, float first, float second, float third) override;
    // Recorded with the names and both health values.
    void OnActorKilled(Entity* victim, Entity* attacker, float staticHealth, float dynamicHealth) override;
    // The pickups' events, each recorded with its names and numbers ("InGameNotifications.SendHealthPickupEvent Bob
    // Medkit").
    void SendHealthPickupEvent(Entity* actor, Entity* pickup) override;
    void SendAmmoPickupEvent(Entity* actor, Entity* pickup) override;
    void SendGrenadePickupEvent(Entity* actor, Entity* pickup) override;
    void SendWeaponPickupEvent(Entity* actor, Entity* pickup, int result) override;
    void SendSpawnEvent(Entity* pickup) override;
    void QueueHealthPickupEvent(Entity* pickup, Entity* actor, float amount) override;
    void QueueAmmoPickupEvent(Entity* pickup, Entity* actor, int amount) override;
    void QueueGrenadePickupEvent(Entity* pickup, Entity* actor, int amount) override;
    void QueueWeaponPickupEvent(Entity* pickup, Entity* actor, int result) override;
    void SetHealthPickupAmount(int networkIndex, float amount) override;
    // The objectives' events, each recorded with its names ("InGameNotifications.SendFlagTakenEvent Flag1 Bob").
    void SendDominationSwitchEvent(CoreObject* dominationSwitch) override;
    void SendFlagTakenEvent(Entity* flag, Entity* actor) override;
    void SendFlagDroppedEvent(Entity* flag) override;
    void SendFlagCapturedEvent(Entity* flag, CoreObject* base) override;
    void SendFlagReturnedEvent(Entity* flag) override;

    bool mActive = false;
    bool mApplyingRemoteEvent = false;

private:
    ServiceTranscript& mTranscript;
};

class RecordingTriggerManager : public TriggerManagerService
{
public:
    explicit RecordingTriggerManager(ServiceTranscript& transcript) : mTranscript(transcript) {}

    void AddNewEntity(Entity* entity) override;
    void ReplaceReference(CoreObject* oldObject, CoreObject* newObject) override;

private:
    ServiceTranscript& mTranscript;
};

class RecordingBulletTrails : public BulletTrailsService
{
public:
    explicit RecordingBulletTrails(ServiceTranscript& transcript) : mTranscript(transcript) {}

    void ReplaceReference(CoreObject* oldObject, CoreObject* newObject) override;
    // Answers the points and velocities set below, whatever the eye.
    void CollectPassingBullets(Entity* owner, const Vector3& eye, Array<Vector3>& points, Array<Vector3>& velocities,
                               float dt, float radius, float sphereSquared) override;

    Array<Vector3> mPassingPoints;
    Array<Vector3> mPassingVelocities;

private:
    ServiceTranscript& mTranscript;
};

class RecordingImpactEffects : public ImpactEffectsService
{
public:
    explicit RecordingImpactEffects(ServiceTranscript& transcript) : mTranscript(transcript) {}

    void RemoveDecalsOf(Entity* entity) override;
    void RegisterSounds(Entity* owner) override;

private:
    ServiceTranscript& mTranscript;
};

class RecordingExplosionBlast : public ExplosionBlastService
{
public:
    explicit RecordingExplosionBlast(ServiceTranscript& transcript) : mTranscript(transcript) {}

    void ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject) override;

private:
    ServiceTranscript& mTranscript;
};

class RecordingCameraManager : public CameraManagerService
{
public:
    explicit RecordingCameraManager(ServiceTranscript& transcript) : mTranscript(transcript) {}

    void GetActiveCameras(Array<WorldNode*>& out) override;

    // The active cameras, in list order.
    std::vector<WorldNode*> mCameras;

private:
    ServiceTranscript& mTranscript;
};

// Every fake above, sharing one transcript, installed for the fixture's lifetime: the game system answers the sound
// player and trigger manager fakes. What was installed before comes back when it goes, so tests stay independent of
// their order. A test that wants a service missing installs null in its slot (Install(nullptr)) while it runs.
class RecordingServices
{
public:
    RecordingServices();
    ~RecordingServices();

    RecordingServices(const RecordingServices&) = delete;
    RecordingServices& operator=(const RecordingServices&) = delete;

    ServiceTranscript mTranscript;
    RecordingGameSoundPlayer mSoundPlayer{mTranscript};
    RecordingGameSystem mGameSystem{mTranscript};
    RecordingAIManager mAIManager{mTranscript};
    RecordingInGameNotifications mNotifications{mTranscript};
    RecordingTriggerManager mTriggerManager{mTranscript};
    RecordingBulletTrails mBulletTrails{mTranscript};
    RecordingImpactEffects mImpactEffects{mTranscript};
    RecordingExplosionBlast mExplosionBlast{mTranscript};
    RecordingCameraManager mCameraManager{mTranscript};
    RecordingPadManager mPadManager{mTranscript};
    RecordingRumbleManager mRumbleManager{mTranscript};

private:
    GameSoundPlayerService* mPreviousSoundPlayer;
    GameSystemService* mPreviousGameSystem;
    AIManagerService* mPreviousAIManager;
    InGameNotificationsService* mPreviousNotifications;
    TriggerManagerService* mPreviousTriggerManager;
    BulletTrailsService* mPreviousBulletTrails;
    ImpactEffectsService* mPreviousImpactEffects;
    ExplosionBlastService* mPreviousExplosionBlast;
    CameraManagerService* mPreviousCameraManager;
    PadManagerService* mPreviousPadManager;
    RumbleManagerService* mPreviousRumbleManager;
};
