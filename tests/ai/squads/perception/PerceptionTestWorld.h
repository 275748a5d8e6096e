#pragma once

#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIPerception.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "base/containers/Counted.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIObjectRef.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/squads/perception/ScriptedPerceiver.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace perception_test
{

// A perceiver of faction Blue among Red hostiles: the AI manager current and installed (its stimuli, danger areas and
// generator), the built-in perception, and the knowledge initialised with the owner and its eye.
class PerceptionWorld : public testing::Test
{
protected:
    PerceptionWorld();
    ~PerceptionWorld() override;

    // A Red (hostile) or Blue (friendly) humanoid at the position, alive.
    Thing& Add(const Vector3& position, bool hostile = true);
    // A sight stimulus of the thing at its position, identifiable, tested against its position.
    AIStimulus* PostSight(Thing& thing, uint8_t flags = AIStimulus::kFlagThird);
    AIStimulus* PostSound(Thing* thing, const Vector3& at, float loudness, float inner, float outer,
                          int32_t hostileLevel = 0, uint8_t flags = AIStimulus::kFlagThird);
    void Think(float dt = 0.2f);
    std::vector<std::string> Messages() const;

    AILevelDatabase mLevel;
    Counted<RecordingAIManagerBase> mManager;
    AIManagerService* mPreviousService = nullptr;
    Counted<AIFaction> mBlue;
    Counted<AIFaction> mRed;
    Counted<AIPerception> mPerception;
    std::deque<Thing> mThings;
    Thing mOwner;
    EyeBody mBody;
    AIThreatKnowledge mKnowledge;
    Counted<AIIndividualConfig> mConfiguration;
};

} // namespace perception_test
