#pragma once

#include "ai/agents/AIManager.h"
#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/ActorStatisticsService.h"

#include <cstdint>

// The game's AI manager, the one the level start makes by class name: it answers the engine AI's questions about
// world objects from the game's entities, and posts the engine's script events to the game's script message queue,
// with the agent as the message's object. The player-feedback settings are designers' attributes read from the
// level's files. Main thread only.
class MsgInit;

class AIManagerZor : public AIManager
{
    DROVMARK_DECLARE_CLASS(AIManagerZor)

public:
    AIManagerZor();
    ~AIManagerZor() override;

    // The bullet trails report this step's flight (their near misses in one pass), then the engine's step.
    void UpdateWorld(float time) override;
    // The engine's part, then every player's view drops the object's entity from its threat knowledge, and the
    // feedback stops following it as the buddy in view.
    void ForgetObject(const AIObjectRef& object) override;
    // The AI reference of the entity of that name in the entity manager; null when there is none.
    AIObjectRef GetObjectRefByName(const String& name) override;
    // The entity's own AI reference; null for anything else.
    AIObjectRef GetObjectRefOf(CoreObject* object) override;
    void SendScriptEvent(AIAgent* agent, const String& event) override;

    // The player as the feedback sees it at one update: the actor's reference, its first-person view (null: no
    // feedback at all), its statistics, its camera's field of view in degrees and how many shots a burst may take
    // before it counts as wasted.
    struct FeedbackPlayer
    {
        AIObjectRef mReference;
        CoreObject* mView = nullptr;
        Vector3 mPosition;
        Vector3 mViewPosition;
        Vector3 mViewDirection{0.0f, 1.0f, 0.0f};
        bool mAlive = false;
        ActorShotCounts mCounts;
        float mFieldOfView = 90.0f;
        int32_t mShotLimit = 10;
    };
    // One of the player's buddies as the feedback sees it.
    struct FeedbackBuddy
    {
        AIObjectRef mReference;
        Vector3 mPosition;
        Vector3 mViewPosition;
        bool mAlive = false;
        float mHealthFraction = 0.0f;
        // The first controller's agent; null when the actor has none.
        AIAgent* mAgent = nullptr;
    };
    // The player of the first entry of the game description and its buddies in the view's order; false when there is
    // no such player.
    virtual bool GetFeedbackPlayer(FeedbackPlayer& player, Array<FeedbackBuddy>& buddies);
    // Who says the line: among the living buddies nearer than the buddy range whose agent has the line in its voice,
    // the first, each further one taking its place when the top bit of the AI generator is clear (one draw each).
    // Null when none qualifies.
    AIAgent* FindBuddyForFeedback(const String& line);
    CoreObject* ScriptFindBuddyForFeedback(const String& line);

    // The feedback of one AI world update: the player's shooting, the hints and the buddies' health, in that order,
    // each only while the player lives.
    void UpdateFeedback(float now);
    // Level start: the counters as the player's statistics stand, every time and sum back to 0.
    void ResetFeedback();
    void OnInitZor(MsgInit& message);

    // Whether the player's threat knowledge holds a confirmed threat.
    virtual bool HasConfirmedThreat(const FeedbackPlayer& player);
    // A buddy's confirmed threat behind the player scores clearly above the player's own perceived ones.
    virtual bool IsThreatBehindPlayer(const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies);
    // The living buddy nearest the player inside the cone of the player's view, within the buddy range; null when none
    // is.
    const FeedbackBuddy* FindBuddyInView(const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies) const;

    // The feedback's state at the last update.
    struct FeedbackState
    {
        float mLastShotTime = 0.0f;
        float mLastKillTime = 0.0f;
        ActorShotCounts mSeen;
        int32_t mBurstShots = 0;
        int32_t mBurstEnemyHits = 0;
        int32_t mBurstFriendlyHits = 0;
        int32_t mBurstHeadShots = 0;
        int32_t mBurstKills = 0;
        int32_t mSpreeKills = 0;
        Vector3 mLastPlayerPosition;
        float mLastMoveTime = 0.0f;
        float mLastThreatTime = 0.0f;
        float mLastHintTime = 0.0f;
        AIObjectRef mBuddyInView;
        float mBuddyInViewSince = 0.0f;
        float mLastHealthReportTime = 0.0f;
    };
    const FeedbackState& GetFeedbackState() const { return mFeedback; }

    // "Player Feedback".
    float mBuddyRange = 20.0f;
    float mBurstTimeOut = 5.0f;
    float mBurstGreatScore = 0.6f;
    float mBurstGoodScore = 0.6f;
    float mBurstOkayScore = 0.2f;
    float mBurstPoorScore = 0.05f;
    float mSpreeTimeOut = 3.0f;
    int32_t mSmallSpreeSize = 3;
    int32_t mBigSpreeSize = 5;
    // "Hint Feedback".
    float mBehindThreat = 0.5f;
    float mBehindDifference = 0.2f;
    float mIdleTimeOut = 20.0f;
    // "Buddy Feedback".
    float mBuddyFovFactor = 0.3f;
    float mLowHealth = 0.4f;
    float mMedHealth = 0.8f;

private:
    void UpdatePlayerFeedback(float now, const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies);
    void UpdateHintFeedback(float now, const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies);
    void UpdateBuddyHealthFeedback(float now, const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies);
    // The speaker's line about the player: posted to the agent at once, or queued as a talk order. A stealthy agent,
    // or one that takes no orders, says nothing.
    AIAgent* FindBuddyForFeedback(const String& line, const FeedbackPlayer& player,
                                  const Array<FeedbackBuddy>& buddies);
    void Speak(AIAgent* speaker, const String& line, const FeedbackPlayer& player, bool asTalkOrder, float now);

    FeedbackState mFeedback;
};
