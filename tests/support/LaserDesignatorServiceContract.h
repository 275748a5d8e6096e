#pragma once

#include "entity/services/LaserDesignatorService.h"

#include <gtest/gtest.h>

#include <cstdint>

class CoreObject;
class Entity;
class Resource;

// What every laser designator behind LaserDesignatorService does alike, the recording fake of the entity tests and
// the real designator of weapons/: the rules of calling the missile (one charge each, never while designating) and
// how long a designation lasts, as the characters see them. A maker type M gives the implementation under test:
//
//     LaserDesignatorService& M::Service();
//     CoreObject* M::MakeDesignator(float designationTime);  // made through the service
//     Resource* M::Missile();                                // a missile the service launches
//     Entity* M::Owner();                                    // the character's actor
//
// and keeps what it makes alive while it lives. Each test binary instantiates the suite with its maker.
template <typename Maker>
class LaserDesignatorServiceContract : public testing::Test
{
protected:
    bool Call(CoreObject* designator, Entity* owner, Resource* missile, int32_t& charges)
    {
        return mMaker.Service().CallMissile(designator, owner, missile, Vector3(0.0f, 0.0f, 50.0f),
                                            Vector3(0.0f, 0.0f, 1.0f), 1.0f, charges);
    }

    Maker mMaker;
};

TYPED_TEST_SUITE_P(LaserDesignatorServiceContract);

TYPED_TEST_P(LaserDesignatorServiceContract, EachMissileCostsOneChargeAndStartsTheDesignation)
{
    CoreObject* designator = this->mMaker.MakeDesignator(4.0f);
    ASSERT_NE(designator, nullptr);
    LaserDesignatorService& service = this->mMaker.Service();
    EXPECT_EQ(service.GetRemainingTime(designator), 0.0f);
    int32_t charges = 2;
    EXPECT_TRUE(this->Call(designator, this->mMaker.Owner(), this->mMaker.Missile(), charges));
    EXPECT_EQ(charges, 1);
    EXPECT_EQ(service.GetRemainingTime(designator), 4.0f);
    // While it designates the missile cannot be called and the charge stays.
    EXPECT_FALSE(this->Call(designator, this->mMaker.Owner(), this->mMaker.Missile(), charges));
    EXPECT_EQ(charges, 1);
}

TYPED_TEST_P(LaserDesignatorServiceContract, WithoutAChargeAnOwnerAMissileOrADesignatorNothingIsCalled)
{
    CoreObject* designator = this->mMaker.MakeDesignator(4.0f);
    int32_t none = 0;
    EXPECT_FALSE(this->Call(designator, this->mMaker.Owner(), this->mMaker.Missile(), none));
    EXPECT_EQ(none, 0);
    int32_t charges = 3;
    EXPECT_FALSE(this->Call(designator, nullptr, this->mMaker.Missile(), charges));
    EXPECT_FALSE(this->Call(designator, this->mMaker.Owner(), nullptr, charges));
    EXPECT_FALSE(this->Call(nullptr, this->mMaker.Owner(), this->mMaker.Missile(), charges));
    EXPECT_EQ(charges, 3);
    EXPECT_EQ(this->mMaker.Service().GetRemainingTime(designator), 0.0f);
    EXPECT_EQ(this->mMaker.Service().GetRemainingTime(nullptr), 0.0f);
}

TYPED_TEST_P(LaserDesignatorServiceContract, TheDesignationEndsWhenItsTimeIsUpOrOnStop)
{
    CoreObject* designator = this->mMaker.MakeDesignator(2.0f);
    LaserDesignatorService& service = this->mMaker.Service();
    int32_t charges = 2;
    ASSERT_TRUE(this->Call(designator, this->mMaker.Owner(), this->mMaker.Missile(), charges));
    const Vector3 eye(0.0f, 0.0f, 10.0f);
    const Vector3 down(0.0f, 0.0f, -1.0f);
    // 2.0 - 4 x 0.5 is not above 0: the fourth update ends it.
    for (int update = 1; update <= 4; ++update)
    {
        SCOPED_TRACE(update);
        service.Update(designator, this->mMaker.Owner(), eye, eye, down, 0.5f);
        EXPECT_EQ(service.GetRemainingTime(designator) > 0.0f, update < 4);
    }
    ASSERT_TRUE(this->Call(designator, this->mMaker.Owner(), this->mMaker.Missile(), charges));
    EXPECT_EQ(charges, 0);
    service.Stop(designator);
    EXPECT_EQ(service.GetRemainingTime(designator), 0.0f);
}

REGISTER_TYPED_TEST_SUITE_P(LaserDesignatorServiceContract, EachMissileCostsOneChargeAndStartsTheDesignation,
                            WithoutAChargeAnOwnerAMissileOrADesignatorNothingIsCalled,
                            TheDesignationEndsWhenItsTimeIsUpOrOnStop);
