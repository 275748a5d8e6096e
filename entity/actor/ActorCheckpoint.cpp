// The actor's checkpoint record and its restore into the running level.
#include "entity/actor/Actor.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControlState.h"

#include <cmath>
#include <cstdint>

namespace
{

// What the actor's part of a record holds, read whole before any of it is applied.
struct ActorRecord
{
    Array<String> mNames;
    Array<Array<int32_t>> mAmmunition;
    int32_t mCurrentWeapon = -1;
    float mHealth[4] = {};
    uint8_t mImmortal = 0;
    float mAim[4] = {};
    float mRanges[4] = {};
    float mCollisionRadius = 0.0f;
    int32_t mPushPriority = 0;
};

int BytesLeft(const CheckpointStream& stream)
{
    return stream.GetSize() - stream.GetReadPosition();
}

// A count of records each of at least the bytes given: negative counts and more than the bytes left could hold are
// refused, so nothing is allocated for a count the stream cannot back.
bool ReadCount(CheckpointStream& stream, int leastBytesEach, const char* what, const String& actor, int32_t& count)
{
    if (!stream.ReadBytes(&count, sizeof count))
    {
        return false;
    }
    if (count < 0 || count > BytesLeft(stream) / leastBytesEach)
    {
        return stream.FailRead("Corrupt save game, actor '%s' has %d %s in the %d bytes left", actor.GetText(), count,
                               what, BytesLeft(stream));
    }
    return true;
}

bool ReadRecord(CheckpointStream& stream, const String& actor, ActorRecord& record)
{
    int32_t weapons = 0;
    int32_t names = 0;
    // A name is a 4-byte string reference and each weapon's ammunition list at least its 4-byte count.
    if (!ReadCount(stream, 4, "weapons", actor, weapons) || !ReadCount(stream, 4, "weapon names", actor, names))
    {
        return false;
    }
    if (weapons != names)
    {
        return stream.FailRead("Corrupt save game, actor '%s' has %d weapons and %d weapon names", actor.GetText(),
                               weapons, names);
    }
    for (int32_t i = 0; i < names; ++i)
    {
        String name;
        if (!stream.ReadString(name))
        {
            return false;
        }
        record.mNames.Add(name);
    }
    record.mAmmunition.Resize(weapons);
    for (int32_t i = 0; i < weapons; ++i)
    {
        int32_t numbers = 0;
        if (!ReadCount(stream, 4, "ammunition numbers", actor, numbers))
        {
            return false;
        }
        // Two numbers per fire mode: spare, then clip.
        if (numbers % 2 != 0)
        {
            return stream.FailRead("Corrupt save game, actor '%s' weapon %d has %d ammunition numbers", actor.GetText(),
                                   i, numbers);
        }
        Array<int32_t>& counts = record.mAmmunition[i];
        for (int32_t j = 0; j < numbers; ++j)
        {
            int32_t value = 0;
            if (!stream.ReadBytes(&value, sizeof value))
            {
                return false;
            }
            counts.Add(value);
        }
    }
    if (!stream.ReadBytes(&record.mCurrentWeapon, sizeof record.mCurrentWeapon) ||
        !stream.ReadBytes(record.mHealth, sizeof record.mHealth) ||
        !stream.ReadBytes(&record.mImmortal, sizeof record.mImmortal) ||
        !stream.ReadBytes(record.mAim, sizeof record.mAim) ||
        !stream.ReadBytes(record.mRanges, sizeof record.mRanges) ||
        !stream.ReadBytes(&record.mCollisionRadius, sizeof record.mCollisionRadius) ||
        !stream.ReadBytes(&record.mPushPriority, sizeof record.mPushPriority))
    {
        return false;
    }
    // A health, aim or radius that is not a number would spread into every hit, turn and push after the restore.
    const float* groups[] = {record.mHealth, record.mAim, record.mRanges, &record.mCollisionRadius};
    const int sizes[] = {4, 4, 4, 1};
    for (int group = 0; group < 4; ++group)
    {
        for (int i = 0; i < sizes[group]; ++i)
        {
            if (!std::isfinite(groups[group][i]))
            {
                return stream.FailRead("Corrupt save game, actor '%s' has a health, aim or radius that is not a number",
                                       actor.GetText());
            }
        }
    }
    return true;
}

} // namespace

void Actor::SaveState(CheckpointStream& stream)
{
    AnimatedEntity::SaveState(stream);
    Array<String> names;
    Array<Array<int32_t>> ammunition;
    GetWeaponState(names, ammunition);
    const int32_t count = names.GetCount();
    stream.WriteBytes(&count, sizeof count);
    stream.WriteBytes(&count, sizeof count);
    for (const String& name : names)
    {
        stream.WriteString(name);
    }
    for (const Array<int32_t>& counts : ammunition)
    {
        const int32_t numbers = counts.GetCount();
        stream.WriteBytes(&numbers, sizeof numbers);
        for (int32_t value : counts)
        {
            stream.WriteBytes(&value, sizeof value);
        }
    }
    stream.WriteBytes(&mCurrentWeapon, sizeof mCurrentWeapon);
    stream.WriteBytes(&mHealthStatic, sizeof mHealthStatic);
    stream.WriteBytes(&mHealthStaticMax, sizeof mHealthStaticMax);
    stream.WriteBytes(&mHealthDynamic, sizeof mHealthDynamic);
    stream.WriteBytes(&mHealthDynamicMax, sizeof mHealthDynamicMax);
    const uint8_t immortal = mImmortal ? 1 : 0;
    stream.WriteBytes(&immortal, sizeof immortal);
    stream.WriteBytes(&mAimHeading, sizeof mAimHeading);
    stream.WriteBytes(&mAimPitch, sizeof mAimPitch);
    stream.WriteBytes(&mMaxAimHeadingSpeed, sizeof mMaxAimHeadingSpeed);
    stream.WriteBytes(&mMaxAimPitchSpeed, sizeof mMaxAimPitchSpeed);
    stream.WriteBytes(mAimHeadingRange, sizeof mAimHeadingRange);
    stream.WriteBytes(mAimPitchRange, sizeof mAimPitchRange);
    stream.WriteBytes(&mCollisionRadius, sizeof mCollisionRadius);
    stream.WriteBytes(&mPushPriority, sizeof mPushPriority);
    mControllers.Save(stream);
}

void Actor::LoadState(CheckpointStream& stream)
{
    // The animated entity's part is applied as it is read; a spoilt rest puts it back, so the record is taken whole
    // or not at all.
    CheckpointStream before;
    AnimatedEntity::SaveState(before);
    AnimatedEntity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    ActorRecord record;
    if (!ReadRecord(stream, GetName(), record))
    {
        AnimatedEntity::LoadState(before);
        return;
    }

    // The weapons are made afresh beside the old ones, which are put aside until the whole record has been taken:
    // a list that does not fit its weapons' fire modes, or a controller record that is refused, gives them back.
    Array<Counted<WeaponInstanceService>> oldWeapons(mWeapons);
    Array<Counted<WeaponInstanceService>> oldDropped(mDroppedWeapons);
    const int32_t oldCurrent = mCurrentWeapon;
    mWeapons.Clear(false);
    mDroppedWeapons.Clear(false);
    mCurrentWeapon = -1;
    auto giveBack = [&]()
    {
        DropAllWeapons();
        mWeapons = oldWeapons;
        mDroppedWeapons = oldDropped;
        UpdateWeapons(oldCurrent);
        mCurrentWeapon = oldCurrent;
    };
    if (!SetWeaponState(record.mNames, record.mAmmunition))
    {
        giveBack();
        AnimatedEntity::LoadState(before);
        (void)stream.FailRead("Corrupt save game, the weapons of actor '%s' do not fit their fire modes",
                              GetName().GetText());
        return;
    }
    if (!mControllers.Load(stream))
    {
        giveBack();
        AnimatedEntity::LoadState(before);
        return;
    }
    if (ObjectDatabase* database = ChangeableLevelDatabase())
    {
        for (Counted<WeaponInstanceService>& weapon : oldWeapons)
        {
            database->RemoveObject(weapon.Get());
        }
    }

    // The reset runs on the restored stack: its top's state starts afresh, as a reset before the load would leave it.
    StopAllSounds();
    UpdateWeapons(record.mCurrentWeapon);
    mHealthStatic = record.mHealth[0];
    mHealthStaticMax = record.mHealth[1];
    mHealthDynamic = record.mHealth[2];
    mHealthDynamicMax = record.mHealth[3];
    mImmortal = record.mImmortal != 0;
    mAimHeading = record.mAim[0];
    mAimPitch = record.mAim[1];
    mMaxAimHeadingSpeed = record.mAim[2];
    mMaxAimPitchSpeed = record.mAim[3];
    mAimHeadingRange[0] = record.mRanges[0];
    mAimHeadingRange[1] = record.mRanges[1];
    mAimPitchRange[0] = record.mRanges[2];
    mAimPitchRange[1] = record.mRanges[3];
    mCollisionRadius = record.mCollisionRadius;
    mPushPriority = record.mPushPriority;
    // The next frame keeps the restored weapon.
    ControlState& control =
        mControllers.IsEmpty() ? ActorControllerImp::GetSharedControlState() : mControllers.GetTop()->GetControlState();
    if (mControllers.IsEmpty())
    {
        control.Reset();
    }
    control.mWeaponIndex = mCurrentWeapon;
}
