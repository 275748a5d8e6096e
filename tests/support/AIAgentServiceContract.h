#pragma once

#include "core/object/CheckpointStream.h"
#include "core/object/CoreObject.h"
#include "entity/control/AIAgentService.h"
#include "entity/core/HitInfo.h"

#include <gtest/gtest.h>

#include <memory>

// What every agent service behind the AI controllers does alike, the recording fake of the controller tests and the
// AI's own: an agent comes of a resource and none of nothing; an agent's record read back into another agent of the
// same resource is read whole, and one cut short is refused with the stream failed; a hit without an attacker and
// the removal of an agent that never thought are taken in stride. A maker type M gives the implementation under
// test:
//
//     AIAgentService& M::Service();
//     CoreObject* M::Resource();   // a resource the service makes agents of
//
// and keeps what it makes alive while it lives. Each test binary instantiates the suite with its maker.
template <typename Maker>
class AIAgentServiceContract : public testing::Test
{
protected:
    Maker mMaker;
};

TYPED_TEST_SUITE_P(AIAgentServiceContract);

TYPED_TEST_P(AIAgentServiceContract, AnAgentComesOfAResourceAndNoneOfNothing)
{
    AIAgentService& service = this->mMaker.Service();
    Counted<CoreObject> agent = service.CreateAgent(this->mMaker.Resource());
    EXPECT_NE(agent, nullptr);
    EXPECT_EQ(service.CreateAgent(nullptr), nullptr);
    service.RemoveAgent(agent.Get());
}

TYPED_TEST_P(AIAgentServiceContract, ARecordIsReadWholeAndOneCutShortIsRefused)
{
    AIAgentService& service = this->mMaker.Service();
    Counted<CoreObject> saved = service.CreateAgent(this->mMaker.Resource());
    Counted<CoreObject> loaded = service.CreateAgent(this->mMaker.Resource());
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(loaded, nullptr);
    CheckpointStream stream;
    service.SaveAgent(saved.Get(), stream);
    ASSERT_GT(stream.GetSize(), 1);
    stream.StartReading();
    EXPECT_TRUE(service.LoadAgent(loaded.Get(), stream));
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());

    std::unique_ptr<CheckpointStream> cut = stream.CopyWithBytes(stream.GetBytes(), stream.GetSize() / 2);
    EXPECT_FALSE(service.LoadAgent(loaded.Get(), *cut));
    EXPECT_TRUE(cut->HasReadFailed());
    service.RemoveAgent(saved.Get());
    service.RemoveAgent(loaded.Get());
}

TYPED_TEST_P(AIAgentServiceContract, AHitWithoutAttackerAndAnEarlyRemovalAreTakenInStride)
{
    AIAgentService& service = this->mMaker.Service();
    Counted<CoreObject> agent = service.CreateAgent(this->mMaker.Resource());
    ASSERT_NE(agent, nullptr);
    HitInfo hit;
    service.OnAgentHit(agent.Get(), hit);
    service.UpdateAgentBody(agent.Get(), 0.5f, 1.0f / 30.0f);
    service.RemoveAgent(agent.Get());
    service.RemoveAgent(agent.Get());
}

REGISTER_TYPED_TEST_SUITE_P(AIAgentServiceContract, AnAgentComesOfAResourceAndNoneOfNothing,
                            ARecordIsReadWholeAndOneCutShortIsRefused,
                            AHitWithoutAttackerAndAnEarlyRemovalAreTakenInStride);
