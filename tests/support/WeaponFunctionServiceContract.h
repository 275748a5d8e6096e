#pragma once

#include "entity/services/WeaponFunctionService.h"

#include <gtest/gtest.h>

#include <cstdint>

// What every fire mode behind WeaponFunctionService does alike, the recording fake of the entity tests and the real
// fire mode of weapons/: its counts, how it takes rounds, and the reloading state as the actors see it. A maker
// type M gives the implementation under test:
//
//     WeaponFunctionService* M::Make(int32_t clipSize, int32_t clips);  // empty clip and pool of clips x clipSize
//
// and keeps what it makes alive while it lives. Each test binary instantiates the suite with its maker.
template <typename Maker>
class WeaponFunctionServiceContract : public testing::Test
{
protected:
    Maker mMaker;
};

TYPED_TEST_SUITE_P(WeaponFunctionServiceContract);

TYPED_TEST_P(WeaponFunctionServiceContract, AddAmmoFillsTheClipThenTheSparePool)
{
    WeaponFunctionService* mode = this->mMaker.Make(10, 3);
    EXPECT_EQ(mode->AddAmmo(-3), 0);
    EXPECT_EQ(mode->GetClipCount(), 0);
    EXPECT_EQ(mode->GetClipSize(), 10);
    EXPECT_EQ(mode->GetSpareCapacity(), 30);
    EXPECT_EQ(mode->AddAmmo(4), 4);
    EXPECT_EQ(mode->GetClipCount(), 4);
    EXPECT_EQ(mode->GetSpareAmmo(), 0);
    EXPECT_EQ(mode->AddAmmo(50), 36);
    EXPECT_EQ(mode->GetClipCount(), 10);
    EXPECT_EQ(mode->GetSpareAmmo(), 30);
    EXPECT_EQ(mode->AddAmmo(1), 0);
}

TYPED_TEST_P(WeaponFunctionServiceContract, SpareAmmoStaysWithinItsCapacity)
{
    WeaponFunctionService* mode = this->mMaker.Make(10, 3);
    EXPECT_EQ(mode->AddSpareAmmo(-5), 0);
    EXPECT_EQ(mode->AddSpareAmmo(12), 12);
    EXPECT_EQ(mode->GetClipCount(), 0);
    EXPECT_EQ(mode->AddSpareAmmo(40), 18);
    EXPECT_EQ(mode->GetSpareAmmo(), 30);
    mode->SetClipCount(7);
    EXPECT_EQ(mode->GetClipCount(), 7);
}

TYPED_TEST_P(WeaponFunctionServiceContract, AReloadRunsFromStartToFinishOrActivation)
{
    WeaponFunctionService* mode = this->mMaker.Make(10, 3);
    (void)mode->AddAmmo(25);
    EXPECT_FALSE(mode->IsReloading());
    mode->StartReload();
    EXPECT_TRUE(mode->IsReloading());
    mode->StartReload();
    EXPECT_TRUE(mode->IsReloading());
    mode->FinishReload();
    EXPECT_FALSE(mode->IsReloading());
    mode->StartReload();
    mode->Activate(true);
    EXPECT_FALSE(mode->IsReloading());
    // Nothing is lost or made by a reload.
    EXPECT_EQ(mode->GetClipCount() + mode->GetSpareAmmo(), 25);
}

TYPED_TEST_P(WeaponFunctionServiceContract, AnEmptyClipNeverFires)
{
    WeaponFunctionService* mode = this->mMaker.Make(10, 3);
    (void)mode->AddSpareAmmo(20);
    mode->SetClipCount(0);
    mode->SetTrigger(true, true);
    mode->SetTrigger(true, true);
    EXPECT_FALSE(mode->IsFiring());
    EXPECT_EQ(mode->GetShotCount(), 0);
    mode->SetTrigger(false, true);
    EXPECT_FALSE(mode->IsFiring());
}

REGISTER_TYPED_TEST_SUITE_P(WeaponFunctionServiceContract, AddAmmoFillsTheClipThenTheSparePool,
                            SpareAmmoStaysWithinItsCapacity, AReloadRunsFromStartToFinishOrActivation,
                            AnEmptyClipNeverFires);
