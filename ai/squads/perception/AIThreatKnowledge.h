#pragma once

#include "ai/squads/perception/AIPerception.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIObjectRef.h"
#include "entity/services/AIStimulus.h"

#include <cstdint>
#include <limits>

class AIBodyInterface;
class AIBodyLookFacet;
class AIIndividualConfig;
class AIManager;
class CheckpointStream;

// One threat a perceiver tracks: how well it is seen and heard now, how suspicious of it and how sure of it the
// perceiver is (confirmed at 1), where it was last seen and where it is believed to be, and the flag word: the
// prediction-ended byte (bits 0-7), in use (0x100), the threat's view of the perceiver (0x200 aware, 0x400 has seen it,
// 0x600 sees it now) and in sight (0x800). A new record is all zero with no waypoints and its estimate far away.
struct AIThreat
{
    static constexpr uint32_t kPredictionEnded = 0xff;
    static constexpr uint32_t kInUse = 0x100;
    static constexpr uint32_t kExposureAware = 0x200;
    static constexpr uint32_t kExposureHasSeen = 0x400;
    static constexpr uint32_t kExposureMask = 0x600;
    static constexpr uint32_t kInSight = 0x800;
    static constexpr uint16_t kNoWaypoint = 65535;

    AIObjectRef mObject;
    float mSightLevel = 0.0f;
    float mHearingLevel = 0.0f;
    float mSuspicion = 0.0f;
    float mConfirmation = 0.0f;
    float mSmoothedPerception = 0.0f;
    int32_t mTargetPointIndex = 0;
    float mTimeInSight = 0.0f;
    float mTimeOutOfSight = 0.0f;
    Vector3 mLastSeenPosition;
    uint16_t mLastSeenWaypoint = kNoWaypoint;
    float mUncertainty = 0.0f;
    float mHeading = 0.0f;
    float mSpeed = 0.0f;
    uint16_t mEstimatedWaypoint = kNoWaypoint;
    Vector3 mEstimatedPosition = Vector3(65535.0f, 65535.0f, 65535.0f);
    uint32_t mFlags = 0;

    bool IsInUse() const { return (mFlags & kInUse) != 0; }
    bool IsConfirmed() const { return mConfirmation >= 1.0f; }
    bool IsInSight() const { return (mFlags & kInSight) != 0; }
    bool IsPredictionEnded() const { return (mFlags & kPredictionEnded) != 0; }
};

// What one perceiving character knows of hostile objects: up to four threats, ranked most threatening first, and its
// alert level (1 "no threats" to 6 "getting hit") with the time spent in it. Its owner (an individual, or a player's
// view) runs Update once per think and then says the radio lines the update collected (Messages). Everything it
// learns of other objects comes through their AI-object references; the stimuli, the danger areas and the AI
// generator are the current AI manager's, the waypoints the current terrain manager's (each step that needs one
// does nothing without it).
//
// It holds its perception and the danger areas it knows of counted, owns its own near-miss sound (outside the pool)
// and its message texts; the records hold plain references. Init must come before the first Update. Checkpoints keep
// the alert state, the surprise and the stationary time, not the records. Main thread only.
class AIThreatKnowledge
{
public:
    static constexpr int32_t kMaxThreats = 4;
    static constexpr int32_t kSectorCount = 16;
    static constexpr int32_t kLevelInvalid = 0;
    static constexpr int32_t kLevelNoThreats = 1;
    static constexpr int32_t kLevelSuspected = 2;
    static constexpr int32_t kLevelConfirmed = 3;
    static constexpr int32_t kLevelCombat = 4;
    static constexpr int32_t kLevelUnderAttack = 5;
    static constexpr int32_t kLevelGettingHit = 6;
    static constexpr int32_t kHighestLevel = 6;
    static constexpr float kNothingHit = std::numeric_limits<float>::max();

    struct Sector
    {
        float mWatchedTime = 0.0f;
        float mUnwatchedTime = 0.0f;
        float mClearDistance = kNothingHit;
    };

    AIThreatKnowledge();
    ~AIThreatKnowledge();
    AIThreatKnowledge(const AIThreatKnowledge&) = delete;
    AIThreatKnowledge& operator=(const AIThreatKnowledge&) = delete;

    // A null perception is the built-in one (made for this knowledge, the same one while it stays null).
    void Init(AIPerception* perception, const AIObjectRef& owner, const AIBodyLookFacet* sensor);
    void SetPerception(AIPerception* perception);
    AIPerception* GetPerception() const { return mPerception.Get(); }
    const AIObjectRef& GetOwner() const { return mOwner; }
    const AIBodyLookFacet* GetSensor() const { return mSensor; }

    // One think: alert levels, surprise, danger areas, perception, records and ranking, exposure, sector watch and
    // stationary time. The configuration gives the "Alert Levels" times; without one no level falls back.
    void Update(const AIBodyInterface* body, const AIIndividualConfig* configuration, float dt, float sightFactor,
                float hearingFactor);
    // The records' share of the alert level: 2 while one is suspected, 3 while one is confirmed.
    void RaiseAlertLevelFromRecords();
    void DropDeadThreats();

    int32_t FindThreat(const AIObjectRef& object) const;
    AIThreat* NextConfirmedThreat(const AIThreat* after) const;
    AIThreat* NextUnconfirmedThreat(const AIThreat* after) const;
    AIThreat* NextThreat(const AIThreat* after) const;
    AIThreat* FindConfirmedThreatByName(const String& name) const;
    float GetNearestConfirmedDistanceSquared(const Vector3& position) const;
    float GetThreatScore(const AIObjectRef& object) const;
    // Whether the object is an enemy of the owner: it has a kind, its faction lists the owner's, and it is not the
    // owner.
    bool IsHostile(const AIObjectRef& object) const;

    AIThreat* AddThreat(const AIObjectRef& object);
    void RemoveThreat(const AIObjectRef& object);
    void ConfirmThreat(const AIObjectRef& object);
    void ReceiveThreat(const AIThreat& record);
    void ForgetIfNotHostile(const AIObjectRef& object);
    void OnHit(const AIObjectRef& attacker);

    int32_t GetAlertLevel() const { return mAlertLevel; }
    int32_t GetRequestedLevel() const { return mRequestedLevel; }
    float GetTimeInLevel() const { return mTimeInLevel; }
    void SetAlertLevel(int32_t level);
    // Asks for the level when it is not below the one asked for (so asking again restarts its time); true when it was
    // above the level asked for before.
    bool RaiseAlertLevel(int32_t level);
    void RaiseAlertLevelByName(const String& name);
    // 1 for a name that is none of the seven (compared without regard to case).
    static int32_t ParseAlertLevel(const String& name);
    // Null outside 0 to 6.
    static const char* AlertLevelName(int32_t level);

    void AddSurprise(float amount);
    bool IsSurprised() const { return mSurprise > 0.25f; }
    float GetSurprise() const { return mSurprise; }
    void AddNearMiss() { ++mNearMissCount; }
    int32_t GetNearMissCount() const { return mNearMissCount; }

    const Array<String>& GetMessages() const { return mMessages; }
    bool IsInsideDangerArea() const { return mInsideDangerArea; }
    const Array<Counted<AIDangerArea>>& GetKnownDangerAreas() const { return mKnownDangerAreas; }
    bool IsExposed() const { return mExposed; }
    const Vector3& GetAnchorPosition() const { return mAnchorPosition; }
    float GetStationaryTime() const { return mStationaryTime; }
    const AIThreat& GetThreat(int32_t index) const { return mThreats[index]; }
    AIThreat& EditThreat(int32_t index) { return mThreats[index]; }
    const AIHeardList& GetHeardList() const { return mHeard; }
    const AIObjectRef& GetPinnedThreat() const { return mPinnedThreat; }
    void SetPinnedThreat(const AIObjectRef& object) { mPinnedThreat = object; }

    static int32_t SectorCount() { return kSectorCount; }
    static int32_t GetHeadingSector(float heading);
    static float SectorHeading(int32_t sector);
    const Sector& GetSector(int32_t sector) const { return mSectors[sector]; }
    int32_t GetScanCursor() const { return mScanCursor; }
    void ScanSurroundings();

    // The alert state, surprise and stationary time as raw bytes.
    void Save(CheckpointStream& stream) const;
    // Reads the same; a short record or values no save holds (a level outside 0 to 6, a number that is not finite)
    // fail the stream ("Corrupt save game") and nothing is applied.
    bool Load(CheckpointStream& stream);

private:
    void UpdateAlertLevels(const AIIndividualConfig* configuration, float dt);
    void UpdateDangerAreas(AIManager* manager);
    void PerceptionPass(AIManager* manager, float dt, float sightFactor, float hearingFactor);
    void PerceiveSight(AIManager& manager, const AIStimulus& stimulus, float (&suspicion)[kMaxThreats],
                       float (&confirmation)[kMaxThreats], float sightFactor);
    int32_t PerceiveHeard(const AIStimulus& stimulus, float loudness);
    void OnStimulusPerceived(const AIStimulus& stimulus, bool hostile);
    void UpdateRecords(float dt);
    void Predict(AIThreat& record, float dt);
    bool Exposure(const AIBodyInterface* body) const;
    void WatchSectors(const AIBodyInterface* body, float dt);
    void Rank();
    void Announce(AIThreat& record);
    void Identified(const AIThreat& record);
    void AddMessage(const char* name);
    void AddToLevels(AIThreat& record, float suspicion, float confirmation, bool announceCrossing);
    void TrackFromObject(AIThreat& record);
    int32_t CountConfirmed() const;

    AIThreat mThreats[kMaxThreats];
    AIThreat* mRanking[kMaxThreats + 1] = {};
    AIObjectRef mPinnedThreat;
    int32_t mAlertLevel = kLevelNoThreats;
    int32_t mRequestedLevel = kLevelNoThreats;
    float mTimeInLevel = 0.0f;
    bool mInsideDangerArea = false;
    Array<Counted<AIDangerArea>> mKnownDangerAreas;
    Array<String> mMessages;
    float mSurprise = 0.0f;
    int32_t mNearMissCount = 0;
    AIStimulus mOwnStimulus;
    bool mHasOwnStimulus = false;
    float mSmoothing = 0.7f;
    float mInSightThreshold = 0.5f;
    float mOutOfSightThreshold = 0.2f;
    Counted<AIPerception> mPerception;
    bool mHoldsBuiltIn = false;
    float mMaxUncertainty = 20.0f;
    float mUncertaintyShrinkRate = 100.0f;
    float mUncertaintyGrowRate = 1.0f;
    Sector mSectors[kSectorCount];
    int32_t mScanCursor = 0;
    AIObjectRef mOwner;
    const AIBodyLookFacet* mSensor = nullptr;
    Vector3 mAnchorPosition;
    float mStationaryTime = 0.0f;
    bool mExposed = false;
    AIHeardList mHeard;
    // The score of the last ranked record while the ranking stands, for the sightings weighed against it.
    float mLastRankedScore = 0.0f;
    bool mLastRankedScoreValid = false;
};
