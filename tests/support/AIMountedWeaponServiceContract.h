#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "entity/services/AIMountedWeaponService.h"

#include <gtest/gtest.h>

// What every implementation behind AIMountedWeaponService does alike, the recording fake of the entity tests and the
// real service of ai/: an agent's body set and taken back, its skills appended, copied in order, found by their class
// name and cleared. A maker type M gives the implementation under test:
//
//     AIMountedWeaponService& M::Service();
//     CoreObject* M::Agent();                       // an agent whose goal container the service reaches
//     Counted<CoreObject> M::MakeSkill(int index);  // index 0 or 1: skills of two classes
//     const char* M::SkillName(int index);          // the class name FindSkill knows each of them by
//     Counted<CoreObject> M::MakeBody();            // a body the agent's container can hold
//
// and keeps what it makes alive while it lives. Each test binary instantiates the suite with its maker.
template <typename Maker>
class AIMountedWeaponServiceContract : public testing::Test
{
protected:
    Maker mMaker;
};

TYPED_TEST_SUITE_P(AIMountedWeaponServiceContract);

TYPED_TEST_P(AIMountedWeaponServiceContract, AnAgentsBodyIsSetAndTakenBack)
{
    AIMountedWeaponService& service = this->mMaker.Service();
    CoreObject* agent = this->mMaker.Agent();
    Counted<CoreObject> body = this->mMaker.MakeBody();
    EXPECT_EQ(service.GetBody(agent), nullptr);
    service.SetBody(agent, body.Get());
    EXPECT_EQ(service.GetBody(agent), body.Get());
    service.SetBody(agent, nullptr);
    EXPECT_EQ(service.GetBody(agent), nullptr);
}

TYPED_TEST_P(AIMountedWeaponServiceContract, SkillsAreAppendedCopiedInOrderFoundByClassAndCleared)
{
    AIMountedWeaponService& service = this->mMaker.Service();
    CoreObject* agent = this->mMaker.Agent();
    Counted<CoreObject> first = this->mMaker.MakeSkill(0);
    Counted<CoreObject> second = this->mMaker.MakeSkill(1);
    Array<Counted<CoreObject>> skills;
    skills.Add(first);
    service.AddSkills(agent, skills);
    skills.Clear(false);
    skills.Add(second);
    service.AddSkills(agent, skills);

    EXPECT_EQ(service.FindSkill(agent, String(this->mMaker.SkillName(0))), first.Get());
    EXPECT_EQ(service.FindSkill(agent, String(this->mMaker.SkillName(1))), second.Get());
    EXPECT_EQ(service.FindSkill(agent, String("NoSuchSkillClass")), nullptr);

    // A copy is appended to what the list held.
    Array<Counted<CoreObject>> copy;
    copy.Add(second);
    service.CopySkills(agent, copy);
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy[1].Get(), first.Get());
    EXPECT_EQ(copy[2].Get(), second.Get());

    service.ClearSkills(agent);
    Array<Counted<CoreObject>> empty;
    service.CopySkills(agent, empty);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(service.FindSkill(agent, String(this->mMaker.SkillName(0))), nullptr);
    // The skills the copy holds outlive the agent's list.
    EXPECT_EQ(copy[1].Get(), first.Get());
}

REGISTER_TYPED_TEST_SUITE_P(AIMountedWeaponServiceContract, AnAgentsBodyIsSetAndTakenBack,
                            SkillsAreAppendedCopiedInOrderFoundByClassAndCleared);
