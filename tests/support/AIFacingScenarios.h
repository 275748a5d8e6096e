#pragma once

#include "core/object/ObjectDatabase.h"
#include "entity/services/AIStimulus.h"
#include "weapons/objects/DestructibleObjective.h"

#include <gtest/gtest.h>

#include <cstddef>

// What the weapons' objects do to the AI, written once for every AI behind AIManagerService: the entity tests run
// them on the recording fake, the AI tests on the real manager. The caller makes the objects in its own level and
// passes how its AI counts what it was given:
//
//     size_t posted(int kind);  // the stimuli of the kind (1 sight, 2 sound) posted to the AI so far
namespace ai_facing
{

// An objective made of a resource with visual and aural stimuli, placed and not yet updated: it posts one sight and one
// sound at its first update and no more, keeps them while destroyed, and gives both back when it leaves the database.
template <typename Posted>
void ObjectiveStimuliArePostedOnceAndGivenBackAtRemoval(DestructibleObjectiveInstance& objective,
                                                        ObjectDatabase& database, Posted posted)
{
    EXPECT_EQ(objective.GetVisualStimulus(), nullptr) << "nothing before the first update";
    const size_t sightsBefore = posted(1);
    const size_t soundsBefore = posted(2);
    objective.Update(0.02f);
    objective.Update(0.02f);
    EXPECT_EQ(posted(1), sightsBefore + 1);
    EXPECT_EQ(posted(2), soundsBefore + 1);
    AIStimulus* visual = objective.GetVisualStimulus();
    AIStimulus* aural = objective.GetAuralStimulus();
    ASSERT_NE(visual, nullptr);
    ASSERT_NE(aural, nullptr);
    EXPECT_NE(visual, aural);
    EXPECT_TRUE(visual->mInUse);
    EXPECT_TRUE(aural->mInUse);
    EXPECT_EQ(visual->mKind, 1);
    EXPECT_EQ(aural->mKind, 2);
    EXPECT_EQ(objective.GetAIObjectRef().mObject, &objective);
    EXPECT_EQ(objective.GetAIObjectRef().mInterface, &ObjectiveAIInterface::Instance());

    // A destroyed objective keeps what it posted and posts nothing new.
    objective.Destruct();
    objective.Update(0.02f);
    EXPECT_EQ(objective.GetVisualStimulus(), visual);
    EXPECT_EQ(posted(1), sightsBefore + 1);
    EXPECT_EQ(ObjectiveAIInterface::Instance().GetHealth(&objective), 0.0f);

    database.RemoveObject(&objective);
    EXPECT_FALSE(visual->mInUse);
    EXPECT_FALSE(aural->mInUse);
    EXPECT_EQ(objective.GetVisualStimulus(), nullptr);
}

} // namespace ai_facing
