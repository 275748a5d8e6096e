#pragma once

#include "ai/agents/AIManager.h"
#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

// The game's AI manager, the one the level start makes by class name: it answers the engine AI's questions about
// world objects from the game's entities, and posts the engine's script events to the game's script message queue,
// with the agent as the message's object. The player-feedback settings are designers' attributes read from the
// level's files. Main thread only.
class AIManagerZor : public AIManager
{
    DROVMARK_DECLARE_CLASS(AIManagerZor)

public:
    AIManagerZor();
    ~AIManagerZor() override;

    // The bullet trails report this step's flight (their near misses in one pass), then the engine's step.
    void UpdateWorld(float time) override;
    // The engine's part, then every player's view drops the object's entity from its threat knowledge.
    void ForgetObject(const AIObjectRef& object) override;
    // The AI reference of the entity of that name in the entity manager; null when there is none.
    AIObjectRef GetObjectRefByName(const String& name) override;
    // The entity's own AI reference; null for anything else.
    AIObjectRef GetObjectRefOf(CoreObject* object) override;
    void SendScriptEvent(AIAgent* agent, const String& event) override;

    // One of the player's buddies as the feedback sees it.
    struct FeedbackBuddy
    {
        Vector3 mPosition;
        bool mAlive = false;
        // The first controller's agent; null when the actor has none.
        AIAgent* mAgent = nullptr;
    };
    // The player of the first entry of the game description and its buddies in the view's order; false when there is
    // no such player.
    virtual bool GetFeedbackPlayer(Vector3& position, Array<FeedbackBuddy>& buddies);
    // Who says the line: among the living buddies nearer than the buddy range whose agent has the line in its voice,
    // the first, each further one taking its place when the top bit of the AI generator is clear (one draw each).
    // Null when none qualifies.
    AIAgent* FindBuddyForFeedback(const String& line);
    CoreObject* ScriptFindBuddyForFeedback(const String& line);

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
};
