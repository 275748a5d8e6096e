#pragma once

#include "base/containers/String.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIStimulus.h"

#include <gtest/gtest.h>

#include <vector>

class CoreObject;

// What every AI manager behind AIManagerService does alike, the recording fake of the entity tests and the real
// manager of ai/: the named danger areas that their makers place and hand back, and the factions found by name
// ignoring case, the stimuli handed out of the pool. A maker type M gives the implementation under test:
//
//     AIManagerService& M::Service();
//     CoreObject* M::AddFaction(const char* name);  // a faction the service then finds
//     int M::kStimulusPool;                         // how many stimuli its pool holds
//     int M::DangerAreaCount();                     // the named danger areas listed
//     void M::Step();                               // one AI step long enough for the stimuli to update
//
// and keeps what it makes alive while it lives. Each test binary instantiates the suite with its maker.
template <typename Maker>
class AIManagerServiceContract : public testing::Test
{
protected:
    Maker mMaker;
};

TYPED_TEST_SUITE_P(AIManagerServiceContract);

TYPED_TEST_P(AIManagerServiceContract, ANamedDangerAreaStartsAtTheOriginForItsMakerToPlace)
{
    AIManagerService& service = this->mMaker.Service();
    AIDangerArea* area = service.AddDangerArea(String("Wake"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->mName, String("Wake"));
    EXPECT_EQ(area->mRadius, 0.0f);
    EXPECT_EQ(area->mPosition.x, 0.0f);
    EXPECT_FALSE(area->mSource.IsValid());
    AIDangerArea* other = service.AddDangerArea(String());
    EXPECT_NE(other, area);
    service.RemoveDangerArea(area);
    service.RemoveDangerArea(other);
    // An area handed back twice, or none, is no one's.
    service.RemoveDangerArea(nullptr);
}

TYPED_TEST_P(AIManagerServiceContract, FactionsAreFoundByNameIgnoringCase)
{
    CoreObject* blue = this->mMaker.AddFaction("Blue");
    ASSERT_NE(blue, nullptr);
    AIManagerService& service = this->mMaker.Service();
    EXPECT_EQ(service.FindFaction(String("Blue")), blue);
    EXPECT_EQ(service.FindFaction(String("BLUE")), blue);
    EXPECT_EQ(service.FindFaction(String("Red")), nullptr);
    EXPECT_EQ(service.FindFaction(String()), nullptr);
}

TYPED_TEST_P(AIManagerServiceContract, PostedStimuliAreRecordsInUseOfTheirKind)
{
    AIManagerService& service = this->mMaker.Service();
    const Vector3 where(1.0f, 2.0f, 3.0f);
    AIStimulus* sight = service.PostStimulusKind1(where, Vector3(0.0f, 1.0f, 0.0f), AIObjectRef(), 0, 0,
                                                  AIStimulus::kFlagSecond, -1.0f, 1.0f, 1.0f);
    AIStimulus* sound =
        service.PostStimulusKind2(where, AIObjectRef(), 4, 4, AIStimulus::kFlagGunfire, 2.0f, 3.0f, 5.0f, 100.0f);
    ASSERT_NE(sight, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(sight, sound);
    EXPECT_EQ(sight->mKind, 1);
    EXPECT_TRUE(sight->mInUse);
    EXPECT_EQ(sight->mPosition.z, 3.0f);
    EXPECT_EQ(sight->mVelocity.y, 1.0f);
    EXPECT_EQ(sight->mFlags, AIStimulus::kFlagSecond);
    EXPECT_EQ(sight->mLifetime, -1.0f);
    EXPECT_EQ(sound->mKind, 2);
    EXPECT_EQ(sound->mInnerRadius, 5.0f);
    EXPECT_EQ(sound->mOuterRadius, 100.0f);
    EXPECT_EQ(sound->mLifetime, 2.0f);
    // Given back by its poster.
    sight->mInUse = false;
    sound->mInUse = false;
}

// Both forms draw on one pool: once it is full a post gets nothing, and a record its poster gave back is handed out
// again after the AI's next stimulus update (the real pool takes records back there).
TYPED_TEST_P(AIManagerServiceContract, AFullPoolPostsNothingUntilARecordIsGivenBack)
{
    AIManagerService& service = this->mMaker.Service();
    std::vector<AIStimulus*> posted;
    for (int i = 0; i < TypeParam::kStimulusPool; ++i)
    {
        AIStimulus* stimulus =
            (i % 2) == 0 ? service.PostStimulusKind1(Vector3(), Vector3(), AIObjectRef(), 0, 0, 0, -1.0f, 1.0f, 1.0f)
                         : service.PostStimulusKind2(Vector3(), AIObjectRef(), 0, 0, 0, -1.0f, 1.0f, 1.0f, 2.0f);
        ASSERT_NE(stimulus, nullptr) << "post " << i;
        posted.push_back(stimulus);
    }
    EXPECT_EQ(service.PostStimulusKind1(Vector3(), Vector3(), AIObjectRef(), 0, 0, 0, -1.0f, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(service.PostStimulusKind2(Vector3(), AIObjectRef(), 0, 0, 0, -1.0f, 1.0f, 1.0f, 2.0f), nullptr);
    AIStimulus* freed = posted[posted.size() / 2];
    freed->mInUse = false;
    this->mMaker.Step();
    AIStimulus* again =
        service.PostStimulusKind2(Vector3(0.0f, 0.0f, 7.0f), AIObjectRef(), 0, 0, 0, 1.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(again, freed);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mKind, 2);
    EXPECT_EQ(again->mPosition.z, 7.0f);
    for (AIStimulus* stimulus : posted)
    {
        stimulus->mInUse = false;
    }
}

// Only the areas handed out are listed; one handed back leaves the list, and handing back one not listed (again, or
// none) changes nothing.
TYPED_TEST_P(AIManagerServiceContract, AnAreaHandedBackLeavesTheList)
{
    AIManagerService& service = this->mMaker.Service();
    const int before = this->mMaker.DangerAreaCount();
    AIDangerArea* first = service.AddDangerArea(String("First"));
    AIDangerArea* second = service.AddDangerArea(String("Second"));
    EXPECT_EQ(this->mMaker.DangerAreaCount(), before + 2);
    service.RemoveDangerArea(first);
    EXPECT_EQ(this->mMaker.DangerAreaCount(), before + 1);
    service.RemoveDangerArea(nullptr);
    EXPECT_EQ(this->mMaker.DangerAreaCount(), before + 1);
    EXPECT_EQ(second->mName, String("Second"));
    service.RemoveDangerArea(second);
    EXPECT_EQ(this->mMaker.DangerAreaCount(), before);
}

// What the entities tell the AI about objects it does not know, or about none, leaves factions, areas and the pool as
// they were; factions that are not the AI's are hostile to nothing.
TYPED_TEST_P(AIManagerServiceContract, NewsOfUnknownObjectsChangesNothing)
{
    CoreObject* blue = this->mMaker.AddFaction("Blue");
    AIManagerService& service = this->mMaker.Service();
    AIDangerArea* area = service.AddDangerArea(String("Kept"));
    CoreObject stranger;
    service.OnObjectFactionChanged(AIObjectRef());
    service.RemoveObject(AIObjectRef());
    service.ReplaceReferences(&stranger, nullptr);
    service.ResetDirectedSquad(nullptr);
    service.ResetDirectedSquad(&stranger);
    service.CountNearMisses(AIObjectRef(), Vector3(), Vector3(0.0f, 10.0f, 0.0f), 1.0f);
    EXPECT_EQ(service.FindFaction(String("blue")), blue);
    EXPECT_FALSE(service.IsHostileTo(&stranger, blue));
    EXPECT_FALSE(service.IsHostileTo(nullptr, nullptr));
    EXPECT_EQ(this->mMaker.DangerAreaCount(), 1);
    EXPECT_EQ(area->mName, String("Kept"));
    AIStimulus* stimulus = service.PostStimulusKind1(Vector3(), Vector3(), AIObjectRef(), 0, 0, 0, -1.0f, 1.0f, 1.0f);
    ASSERT_NE(stimulus, nullptr);
    stimulus->mInUse = false;
    service.RemoveDangerArea(area);
}

REGISTER_TYPED_TEST_SUITE_P(AIManagerServiceContract, ANamedDangerAreaStartsAtTheOriginForItsMakerToPlace,
                            FactionsAreFoundByNameIgnoringCase, PostedStimuliAreRecordsInUseOfTheirKind,
                            AFullPoolPostsNothingUntilARecordIsGivenBack, AnAreaHandedBackLeavesTheList,
                            NewsOfUnknownObjectsChangesNothing);
