// The actor's weapon list: adding, inserting, selecting and dropping weapons, ammunition, and the weapon state that
// checkpoints and online take-over copy between actors.

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/services/AIMountedWeaponService.h"

#include <algorithm>

namespace
{

// The class the list makes its weapons of, and the class of the resources it finds them by.
const char kWeaponClassName[] = "ActorWeaponInstance";
const char kWeaponResourceClassName[] = "WeaponResource";

// Adds up to the rounds to the fire mode's clip, never past its size and never a negative amount.
void AddClipRounds(WeaponFunctionService& mode, int32_t rounds)
{
    // With a clip size of 30, a count of 25 and 10 rounds to add, the room is 5, so the clip ends
    // at 30 and the other 5 rounds are dropped. A full clip gives a room of 0 and nothing is set.
    int32_t room = mode.GetClipSize() - mode.GetClipCount();
    int32_t added = std::min(rounds, room);
    if (added > 0)
    {
        mode.SetClipCount(mode.GetClipCount() + added);
    }
}

} // namespace

// Looks up the weapon's resource by name, builds an instance around it, gives the two fire modes
// their ammunition and appends the result to the list. Each failure returns false before
// InsertWeapon is reached, so the list is then unchanged. A weapon already carried is not looked
// for: adding the same name twice gives two entries.
bool Actor::AddWeapon(const String& name, int primaryAmmo, int secondaryAmmo)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ClassDescriptor* resourceClass = ClassRegistry::FindClass(String(kWeaponResourceClassName));
    if (database == nullptr || resourceClass == nullptr)
    {
        return false;
    }
    CoreObject* resource = database->FindObject(resourceClass, name, String(), true);
    if (resource == nullptr)
    {
        return false;
    }
    ClassDescriptor* weaponClass = ClassRegistry::FindClass(String(kWeaponClassName));
    WeaponInstanceService::EnsureClassRegistered();
    // The class was found by its name alone, so its kinship is tested before an object of it is
    // made and cast.
    if (weaponClass == nullptr || !weaponClass->IsKindOf(&WeaponInstanceService::StaticClassDescriptor))
    {
        ReportUnder("Actor", "No weapon class '%s'; weapon '%s' is not added", kWeaponClassName, name.GetText());
        return false;
    }
    AddToDatabaseInitCallback callback(database);
    // The handle holds the new weapon until the function ends. The list takes a handle of its own
    // in InsertWeapon, which is what keeps the weapon alive afterwards.
    Counted<WeaponInstanceService> weapon(
        RttiCast<WeaponInstanceService>(ClassRegistry::CreateObject(weaponClass, callback)));
    if (weapon == nullptr)
    {
        ReportUnder("Actor", "Weapon '%s' cannot be made", name.GetText());
        return false;
    }
    weapon->Setup(resource, this, database);
    weapon->SetName(name);
    // Either fire mode may be missing; the ammunition meant for a missing one is dropped without
    // failing the call.
    if (WeaponFunctionService* primary = weapon->FindFireMode(0))
    {
        primary->AddAmmo(primaryAmmo);
    }
    if (WeaponFunctionService* secondary = weapon->FindFireMode(1))
    {
        secondary->AddAmmo(secondaryAmmo);
    }
    return InsertWeapon(weapon.Get(), -1) != -1;
}

// Puts the weapon into the list for this actor and keeps the selection on the weapon it was on.
// The return value is the last index of the list after the call, not the place the weapon went to.
// A null weapon changes nothing and returns the last index as it stands, which is -1 for an empty
// list.
int Actor::InsertWeapon(WeaponInstanceService* weapon, int index)
{
    if (weapon == nullptr)
    {
        return mWeapons.GetCount() - 1;
    }
    // An index equal to the count is valid and means the end; a negative or larger one is turned
    // into the same thing.
    if (index < 0 || index > mWeapons.GetCount())
    {
        index = mWeapons.GetCount();
    }
    weapon->SetOwner(this);
    // The fire modes hold their own owner, so handing over the weapon alone would leave them with
    // the previous one.
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        WeaponFunctionService* mode = weapon->GetFireMode(i);
        mode->SetOwner(this);
        mode->Reset();
    }
    if (weapon->GetAnimationRecord(true) != nullptr)
    {
        PrepareWeapon(weapon);
    }
    // Asked before the weapon joins the list: a body made on this demand takes up the weapons carried so far.
    CoreObject* body = GetAIBody();
    mWeapons.Insert(index, Counted<WeaponInstanceService>(weapon));
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (body != nullptr && ai != nullptr)
    {
        // The second fire mode may be null here, as a weapon need not have one.
        ai->SetWeaponFireModes(body, weapon->FindFireMode(0), weapon->FindFireMode(1));
    }
    if (mCurrentWeapon == -1)
    {
        UpdateWeapons(0);
    }
    else if (mCurrentWeapon >= index)
    {
        // The insertion moved the selected weapon up by one place. With index 1 selected,
        // inserting at 0 or 1 makes the selection 2, while inserting at 2 leaves it at 1.
        ++mCurrentWeapon;
    }
    return mWeapons.GetCount() - 1;
}

void Actor::PrepareWeapon(WeaponInstanceService* weapon)
{
    BindWeaponAnimationSets(GetResource(), GetBinding(), weapon, true);
    RefreshAimLimits(weapon);
}

// Fills the weapon's aim limits from the seven angles of its body animation record, whose order is
// fixed: two top speeds, the lowest speed, the heading range, then the pitch range. The record
// holds degrees and the limits radians, so 90 becomes about 1.571. Without a record the limits
// keep their values.
void Actor::RefreshAimLimits(WeaponInstanceService* weapon)
{
    const WeaponAnimationRecord* record = weapon->GetAnimationRecord(true);
    if (record == nullptr)
    {
        return;
    }
    const float* degrees = record->mAnglesDegrees;
    WeaponAimLimits& limits = weapon->GetAimLimits();
    limits.mMaxHeadingSpeed = degrees[0] * kDegreesToRadians;
    limits.mMaxPitchSpeed = degrees[1] * kDegreesToRadians;
    limits.mMinSpeed = degrees[2] * kDegreesToRadians;
    limits.mHeadingRange[0] = degrees[3] * kDegreesToRadians;
    limits.mHeadingRange[1] = degrees[4] * kDegreesToRadians;
    limits.mPitchRange[0] = degrees[5] * kDegreesToRadians;
    limits.mPitchRange[1] = degrees[6] * kDegreesToRadians;
}

// Adds the weapon's model sets, one for each animation mode it supports, to the entity's resource.
// Does nothing if an argument is null or the weapon has no record for the requested kind.
void Actor::BindWeaponAnimationSets(EntityResource* resource, ModelSetBinding* binding, WeaponInstanceService* weapon,
                                    bool body)
{
    if (resource == nullptr || binding == nullptr || weapon == nullptr)
    {
        return;
    }
    const WeaponAnimationRecord* record = weapon->GetAnimationRecord(body);
    String weaponName = weapon->GetResourceName();
    // The binding already knowing the weapon's name means the sets were added before, for example
    // by another weapon of the same resource, and they are not added twice.
    if (record == nullptr || binding->HasModelSet(weaponName, false))
    {
        return;
    }
    for (int mode = 0; mode < WeaponAnimationRecord::kModeCount; ++mode)
    {
        // Mode 0 gets a set even without an animation manager; the other modes are skipped when
        // they have none.
        if (mode != 0 && record->mManagers[mode] == nullptr)
        {
            continue;
        }
        ModelSet set;
        set.mName = LookupKindName(mode) + weaponName;
        set.mModel = record->mModel;
        set.mAuxiliary = record->mAuxiliary;
        set.mAnimationManager = record->mManagers[mode];
        std::copy(std::begin(record->mFlags), std::end(record->mFlags), std::begin(set.mFlags));
        set.SetModelSetMode(mode, body);
        (void)resource->AddModelSet(set); // false only for a set without a name, which this one has
    }
}

// Only queues the weapon. The list keeps its order and indices until ProcessDroppedWeapons runs,
// so several weapons can be dropped by index in one loop.
void Actor::DropWeapon(int index)
{
    if (index < 0 || index >= mWeapons.GetCount())
    {
        return;
    }
    mDroppedWeapons.Add(mWeapons[index]);
}

void Actor::ProcessDroppedWeapons()
{
    while (!mDroppedWeapons.IsEmpty())
    {
        // This handle keeps the weapon alive after the queue and the list have let go of it, as
        // the AI and the database still need it below.
        Counted<WeaponInstanceService> weapon = mDroppedWeapons[mDroppedWeapons.GetCount() - 1];
        mDroppedWeapons.RemoveAt(mDroppedWeapons.GetCount() - 1);
        int index = IndexOfWeapon(weapon.Get());
        // A weapon queued twice is removed the first time and is no longer found the second time.
        if (index < 0)
        {
            continue;
        }
        mWeapons.RemoveAt(index);
        if (mWeapons.IsEmpty())
        {
            mWeapons.Clear(false);
        }
        ForgetAIFireModes(weapon.Get());
        // Without a database that may be changed, the weapon only leaves the list.
        if (ObjectDatabase* database = ChangeableLevelDatabase())
        {
            database->RemoveObject(weapon.Get());
        }
    }
}

void Actor::ForgetAIFireModes(WeaponInstanceService* weapon)
{
    CoreObject* body = GetAIBody();
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (body == nullptr || ai == nullptr)
    {
        return;
    }
    for (int mode = 0; mode < weapon->GetFireModeCount(); ++mode)
    {
        ai->RemoveFireMode(body, weapon->GetFireMode(mode));
    }
}

// Drops the whole list at once instead of leaving the queue for later. ProcessDroppedWeapons does
// not touch the selection, so it is cleared here.
void Actor::DropAllWeapons()
{
    for (int i = mWeapons.GetCount() - 1; i >= 0; --i)
    {
        DropWeapon(i);
    }
    ProcessDroppedWeapons();
    mCurrentWeapon = -1;
}

// Stops what the old weapon is doing and makes another one current. The index is clamped: with
// three weapons, 7 selects index 2 and -4 selects index 0, so this method cannot be used to select
// nothing.
void Actor::SelectWeapon(int index)
{
    if (mWeapons.IsEmpty() || index == mCurrentWeapon)
    {
        return;
    }
    int selected = std::clamp(index, 0, mWeapons.GetCount() - 1);
    ResetWeaponFunctions();
    // The selection still names the old weapon here. It is changed on the last line, after the old
    // weapon's sounds and reloads have been ended.
    if (WeaponInstanceService* old = GetCurrentWeapon())
    {
        if (WeaponFunctionService* primary = old->FindFireMode(0))
        {
            CancelSound(primary->GetGrabSound());
            CancelSound(primary->GetStowSound());
            if (primary->IsReloading())
            {
                primary->FinishReload();
            }
        }
        if (WeaponFunctionService* secondary = old->FindFireMode(1); secondary != nullptr && secondary->IsReloading())
        {
            secondary->FinishReload();
        }
    }
    mCurrentWeapon = selected;
}

WeaponInstanceService* Actor::FindWeapon(const String& name) const
{
    for (const Counted<WeaponInstanceService>& weapon : mWeapons)
    {
        if (weapon->GetResourceName() == name)
        {
            return weapon.Get();
        }
    }
    return nullptr;
}

// Gives ammunition to the first carried weapon with this resource name. It never adds a weapon;
// false means none by that name is carried.
bool Actor::AddAmmo(const char* name, int primaryAmmo, int secondaryAmmo)
{
    WeaponInstanceService* weapon = FindWeapon(String(name));
    if (weapon == nullptr)
    {
        return false;
    }
    if (WeaponFunctionService* primary = weapon->FindFireMode(0))
    {
        primary->AddAmmo(primaryAmmo);
    }
    if (WeaponFunctionService* secondary = weapon->FindFireMode(1))
    {
        secondary->AddAmmo(secondaryAmmo);
    }
    return true;
}

void Actor::AddWeaponScript(const char* name, int primaryAmmo, int secondaryAmmo)
{
    (void)AddWeapon(String(name), primaryAmmo, secondaryAmmo); // the script is not told
}

bool Actor::FirstWeaponIsType13() const
{
    return !mWeapons.IsEmpty() && mWeapons[0]->GetWeaponType() == 13;
}

// Rounds of the first weapon, clip and spare together: 5 in the clip and 20 spare give 25. The
// answer is 0 for an empty list, a weapon of another type or one without a first fire mode.
int Actor::FirstWeaponAmmo() const
{
    if (!FirstWeaponIsType13())
    {
        return 0;
    }
    WeaponFunctionService* primary = mWeapons[0]->FindFireMode(0);
    return primary != nullptr ? primary->GetClipCount() + primary->GetSpareAmmo() : 0;
}

// Goes through every carried weapon, not just the selected one, and ends firing and reloading in
// all their fire modes.
void Actor::ResetWeaponFunctions()
{
    for (const Counted<WeaponInstanceService>& weapon : mWeapons)
    {
        for (int i = 0; i < weapon->GetFireModeCount(); ++i)
        {
            WeaponFunctionService* mode = weapon->GetFireMode(i);
            if (mode->IsReloading())
            {
                mode->Activate(true);
            }
            if (mode->IsFiring())
            {
                mode->StopFiring();
            }
        }
    }
}

// Writes one name and one list of counts per weapon, in list order. The names are appended while
// the ammunition is resized to the weapon count, so the caller passes an empty name array to keep
// the two in step.
void Actor::GetWeaponState(Array<String>& names, Array<Array<int32_t>>& ammunition) const
{
    ammunition.Resize(mWeapons.GetCount());
    for (int i = 0; i < mWeapons.GetCount(); ++i)
    {
        WeaponInstanceService* weapon = mWeapons[i].Get();
        names.Add(weapon->GetResourceName());
        Array<int32_t>& counts = ammunition[i];
        counts.Clear(true);
        for (int j = 0; j < weapon->GetFireModeCount(); ++j)
        {
            WeaponFunctionService* mode = weapon->GetFireMode(j);
            // A mode that draws on the first mode's ammunition is written as zeros, or the same
            // rounds would be restored twice. A weapon with 60 spare and 20 in the clip and a
            // sharing second mode gives 60, 20, 0, 0.
            bool shared = j > 0 && mode->SharesPrimaryAmmo();
            counts.Add(shared ? 0 : mode->GetSpareAmmo());
            counts.Add(shared ? 0 : mode->GetClipCount());
        }
    }
}

// Adds the weapons of a saved state behind those already carried; it does not replace them. The
// state must have the layout GetWeaponState writes: spare count, then clip count, for each fire
// mode. A weapon that cannot be made is skipped, while a wrong number of counts undoes the whole
// call.
bool Actor::SetWeaponState(const Array<String>& names, const Array<Array<int32_t>>& ammunition)
{
    if (names.GetCount() != ammunition.GetCount())
    {
        ReportUnder("Actor", "Weapon state of %d names and %d ammunition lists is corrupt; nothing is applied",
                    names.GetCount(), ammunition.GetCount());
        return false;
    }
    // Entries from this index on belong to the state being applied, which is what the undo below
    // relies on.
    int firstNew = mWeapons.GetCount();
    int oldCurrent = mCurrentWeapon;
    for (int i = 0; i < names.GetCount(); ++i)
    {
        // Added with no ammunition, so that the saved counts are not put on top of a starting
        // amount.
        if (!AddWeapon(names[i], 0, 0))
        {
            continue;
        }
        WeaponInstanceService* weapon = mWeapons[mWeapons.GetCount() - 1].Get();
        // Two counts belong to each fire mode, so a weapon with two modes needs exactly four.
        if (ammunition[i].GetCount() != 2 * weapon->GetFireModeCount())
        {
            ReportUnder("Actor",
                        "Weapon state of '%s' holds %d counts for %d fire modes; it is corrupt, nothing is "
                        "applied",
                        names[i].GetText(), ammunition[i].GetCount(), weapon->GetFireModeCount());
            // Take back what this state added, so that a corrupt state leaves the list as it was.
            for (int j = mWeapons.GetCount() - 1; j >= firstNew; --j)
            {
                DropWeapon(j);
            }
            ProcessDroppedWeapons();
            // Adding the first weapon to an actor without a selection may have selected it; that
            // is undone as well.
            mCurrentWeapon = oldCurrent;
            return false;
        }
        for (int j = 0; j < weapon->GetFireModeCount(); ++j)
        {
            WeaponFunctionService* mode = weapon->GetFireMode(j);
            int32_t spare = ammunition[i][2 * j];
            int32_t clip = ammunition[i][2 * j + 1];
            if (spare > 0)
            {
                (void)mode->AddSpareAmmo(spare); // takes what fits
            }
            AddClipRounds(*mode, clip);
        }
    }
    return true;
}

// Null when nothing is selected, and also when the index lies past the end, as it can after
// weapons were removed.
WeaponInstanceService* Actor::GetCurrentWeapon() const
{
    return mCurrentWeapon >= 0 && mCurrentWeapon < mWeapons.GetCount() ? mWeapons[mCurrentWeapon].Get() : nullptr;
}

// Compares by identity, not by name, so two weapons of the same resource are told apart.
int Actor::IndexOfWeapon(const WeaponInstanceService* weapon) const
{
    for (int i = 0; i < mWeapons.GetCount(); ++i)
    {
        if (mWeapons[i].Get() == weapon)
        {
            return i;
        }
    }
    return -1;
}
