// The view's checkpoint record and what a restore brings back into line: the control state, the wanted weapon and
// the hands' animations.

#include "core/object/CheckpointStream.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/PlayableCharacter.h"

#include <cmath>
#include <cstdint>

namespace
{

// The fields after the character's record, as they stand in it.
struct ViewRecord
{
    float mStamina = 0.0f;
    float mSprintBlend = 0.0f;
    uint32_t mViewFlags = 0;
    int32_t mStance = 0;
    int32_t mTargetStance = 0;
    int32_t mGrenadesThrown = 0;
    int32_t mFiredBullets = 0;
    int32_t mFiredGrenades = 0;
    int32_t mFiredMissiles = 0;
};

bool IsStance(int32_t stance)
{
    return stance == FirstPerson::kStanceProne || stance == FirstPerson::kStanceCrouched ||
           stance == FirstPerson::kStanceStanding;
}

} // namespace

void FirstPerson::SaveState(CheckpointStream& stream)
{
    // A level without the character's object writes no character record, and its load reads none.
    if (PlayableCharacter* character = GetPlayableCharacter())
    {
        character->SaveState(stream);
    }
    stream.WriteBytes(&mStamina, 4);
    stream.WriteBytes(&mSprintBlend, 4);
    stream.WriteBytes(&mViewFlags, 4);
    stream.WriteBytes(&mStance, 4);
    stream.WriteBytes(&mTargetStance, 4);
    stream.WriteBytes(&mGrenadesThrown, 4);
    stream.WriteBytes(&mFiredBullets, 4);
    stream.WriteBytes(&mFiredGrenades, 4);
    stream.WriteBytes(&mFiredMissiles, 4);
    mControllers.Save(stream);
}

void FirstPerson::LoadState(CheckpointStream& stream)
{
    ResetState();
    if (PlayableCharacter* character = GetPlayableCharacter())
    {
        character->LoadState(stream);
    }
    ViewRecord record;
    const bool read = stream.ReadBytes(&record.mStamina, 4) && stream.ReadBytes(&record.mSprintBlend, 4) &&
                      stream.ReadBytes(&record.mViewFlags, 4) && stream.ReadBytes(&record.mStance, 4) &&
                      stream.ReadBytes(&record.mTargetStance, 4) && stream.ReadBytes(&record.mGrenadesThrown, 4) &&
                      stream.ReadBytes(&record.mFiredBullets, 4) && stream.ReadBytes(&record.mFiredGrenades, 4) &&
                      stream.ReadBytes(&record.mFiredMissiles, 4);
    if (!read || stream.HasReadFailed())
    {
        return;
    }
    // A stamina or sprint blend that is not a number would spread into the view's every step.
    if (!std::isfinite(record.mStamina) || !std::isfinite(record.mSprintBlend))
    {
        (void)stream.FailRead("Corrupt save game, view '%s' has a stamina or sprint blend that is not a number",
                              GetName().GetText());
        return;
    }
    if (!IsStance(record.mStance) || !IsStance(record.mTargetStance))
    {
        (void)stream.FailRead("Corrupt save game, view '%s' has stance %d and target stance %d", GetName().GetText(),
                              int(record.mStance), int(record.mTargetStance));
        return;
    }
    // The controllers come last in the record and are checked whole before any of the record is applied.
    if (!mControllers.Load(stream))
    {
        return;
    }
    mStamina = record.mStamina;
    mSprintBlend = record.mSprintBlend;
    mViewFlags = record.mViewFlags;
    // A record taken while a stance change ran holds the change's target, but not its timer: the change would never
    // end, and no other could start. The restored view stands in the stance the change was going to.
    mStance = record.mTargetStance;
    mTargetStance = record.mTargetStance;
    mGrenadesThrown = record.mGrenadesThrown;
    mFiredBullets = record.mFiredBullets;
    mFiredGrenades = record.mFiredGrenades;
    mFiredMissiles = record.mFiredMissiles;
    GetControlState().Reset();
    // The first weapon after the grenade, or the first weapon of a player without hand grenades.
    GetControlState().mWeaponIndex = OwnerCarriesGrenades() ? 1 : 0;
    ModelSetBinding* body = mOwner != nullptr ? mOwner->GetBinding() : nullptr;
    const bool bodyHasSet = body != nullptr && body->GetCurrentIndex() >= 0;
    ChooseWeaponAnimations(nullptr, bodyHasSet ? &body->GetCurrentSet().mName : nullptr);
}
