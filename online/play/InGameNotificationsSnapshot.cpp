/*
 * Puts the states of the objects in the networked-object table into one message and applies such a
 * message on the receiving side, where an index stands for the object. The stream holds the live
 * count, an index and a state for each live object, then the free count and the free indexes. A
 * state has no length or type tag: the class of the object at that index decides its layout on
 * both sides. WriteObjectState and ReadObjectState must therefore change together, field by field.
 * The faction choice at the end is separate and uses the player entries alone.
 */
#include "base/math/Random.h"
#include "base/system/Report.h"
#include "core/object/ObjectDatabase.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "online/play/GameEvent.h"
#include "online/play/InGameNotifications.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"

// The world snapshot with which the host brings a joining client's objects up to date, and the faction a joining
// player is given.

namespace
{
// Matches the class descriptor itself, so an object of a derived class gives null, as a null
// object does. Such an object then takes no branch in either state function and both sides agree
// that it has no state bytes.
template <typename T>
T* Exactly(CoreObject* object)
{
    return object != nullptr && object->GetClassDescriptor() == &T::StaticClassDescriptor ? static_cast<T*>(object)
                                                                                          : nullptr;
}
} // namespace

// An object of a class not listed here adds nothing, so its snapshot entry is its index alone.
void InGameNotifications::WriteObjectState(CoreObject* object, MessageStream& stream) const
{
    if (auto* grenades = Exactly<PickupHandGrenades>(object))
    {
        stream.AppendInt32(grenades->GetAmount());
    }
    else if (auto* health = Exactly<PickupHealth>(object))
    {
        stream.AppendFloat(health->GetAmount());
    }
    else if (auto* ammo = Exactly<PickupAmmo>(object))
    {
        stream.AppendInt32(ammo->GetAmount());
    }
    else if (auto* weapon = Exactly<WeaponPickupInstance>(object))
    {
        const WeaponPickupResource* resource = weapon->GetResource();
        // A pickup without a resource still sends a name, because the reader expects one before
        // the ammo count.
        stream.AppendString(resource != nullptr ? resource->GetName().GetText() : "");
        stream.AppendInt32(weapon->GetAmmo().GetCount());
        for (const int32_t rounds : weapon->GetAmmo())
        {
            stream.AppendInt32(rounds);
        }
    }
    else if (auto* base = Exactly<HomeBaseInstance>(object))
    {
        // The held flag travels as its table index, since a pointer means nothing on another
        // console.
        stream.AppendInt32(mObjects.GetIndex(base->GetHeldFlag()));
    }
    else if (auto* flag = Exactly<FlagInstance>(object))
    {
        // The state is one byte here, not four, and the reader takes it with ReadU8 to match.
        const uint8_t state = uint8_t(flag->GetState());
        stream.AppendBytes(&state, 1);
    }
    else if (auto* dominationSwitch = Exactly<DominationSwitchInstance>(object))
    {
        stream.AppendInt32(int32_t(dominationSwitch->GetSide()));
    }
}

// Each setter runs only after its own value was read, so a message that ends early leaves that
// object as it was. The result is false for a short or malformed state.
bool InGameNotifications::ReadObjectState(CoreObject* object, GameEventReader& reader)
{
    if (auto* grenades = Exactly<PickupHandGrenades>(object))
    {
        int32_t amount = 0;
        if (reader.ReadI32(amount))
        {
            grenades->SetAmount(amount);
        }
    }
    else if (auto* health = Exactly<PickupHealth>(object))
    {
        float amount = 0.0f;
        if (reader.ReadFloat(amount))
        {
            health->SetAmount(amount);
        }
    }
    else if (auto* ammo = Exactly<PickupAmmo>(object))
    {
        int32_t amount = 0;
        if (reader.ReadI32(amount))
        {
            ammo->SetAmount(amount);
        }
    }
    else if (auto* weapon = Exactly<WeaponPickupInstance>(object))
    {
        String name;
        uint32_t count = 0;
        if (!reader.ReadString(name) || !reader.ReadCount(count, kMaxEventWeapons, 4))
        {
            return false;
        }
        // The rounds are read and dropped, but they must be consumed or the next entry's index
        // would be read from the middle of this list. A failed read here is caught by the Failed
        // checks below.
        for (uint32_t i = 0; i < count; ++i)
        {
            int32_t rounds = 0;
            (void)reader.ReadI32(rounds);
        }
        // A name that finds no resource leaves the pickup with the one it has and does not fail
        // the snapshot.
        WeaponPickupResource* resource = name.GetLength() == 0 ? nullptr : FindWeaponPickupResource(name);
        if (resource != nullptr && !reader.Failed())
        {
            weapon->SetResource(resource);
        }
    }
    else if (auto* base = Exactly<HomeBaseInstance>(object))
    {
        int32_t index = -1;
        if (reader.ReadI32(index))
        {
            // An index that leads to an object other than a flag becomes null in the cast.
            base->SetHeldFlag(RttiCast<FlagInstance>(mObjects.GetObject(index)));
        }
    }
    else if (auto* flag = Exactly<FlagInstance>(object))
    {
        uint8_t state = 0;
        // The range is checked before the byte is cast to the enumeration. A value past Lying is
        // refused in the second branch, because the read itself succeeded and the final Failed
        // check would let it through.
        if (reader.ReadU8(state) && state <= uint8_t(FlagState::Lying))
        {
            flag->SetState(FlagState(state));
        }
        else if (!reader.Failed())
        {
            return false;
        }
    }
    else if (auto* dominationSwitch = Exactly<DominationSwitchInstance>(object))
    {
        int32_t owner = 0;
        if (reader.ReadI32(owner))
        {
            (void)dominationSwitch->SetSide(uint32_t(owner));
        }
    }
    return !reader.Failed();
}

// With five slots of which slot 3 is empty, this writes 4, the entries 0, 1, 2 and 4 with their
// states, then 1 and the index 3. GetLiveCount must agree with the number of slots that give an
// object, as the reader trusts the count to find the second list.
void InGameNotifications::WriteWorldSnapshot(MessageStream& stream) const
{
    stream.AppendInt32(mObjects.GetLiveCount());
    for (int i = 0; i < mObjects.GetCount(); ++i)
    {
        if (CoreObject* object = mObjects.GetObject(i))
        {
            stream.AppendInt32(i);
            WriteObjectState(object, stream);
        }
    }
    stream.AppendInt32(mObjects.GetCount() - mObjects.GetLiveCount());
    for (int i = 0; i < mObjects.GetCount(); ++i)
    {
        if (mObjects.GetObject(i) == nullptr)
        {
            stream.AppendInt32(i);
        }
    }
}

bool InGameNotifications::ReadWorldSnapshot(int32_t sender, GameEventReader& reader)
{
    uint32_t live = 0;
    // An entry is at least its index.
    if (!reader.ReadCount(live, uint32_t(mObjects.GetCount()), 4))
    {
        return false;
    }
    for (uint32_t i = 0; i < live; ++i)
    {
        uint32_t index = 0;
        if (!reader.ReadU32(index))
        {
            return false;
        }
        CoreObject* object = FindIndexedObject(index);
        if (object == nullptr)
        {
            // The state's size goes by the object's class: past an object this console does not hold, the rest
            // cannot be read in step.
            ReportUnder("online",
                        "A world snapshot from client %d names object %u, which is not here: the rest is "
                        "passed over",
                        sender, index);
            // True, since the message is not malformed. The free list is not reached either, so
            // nothing is removed.
            return true;
        }
        if (!ReadObjectState(object, reader))
        {
            return false;
        }
    }
    uint32_t free = 0;
    if (!reader.ReadCount(free, uint32_t(mObjects.GetCount()), 4))
    {
        return false;
    }
    // The objects are gathered first and removed after the list was read to its end, so a list cut
    // short removes none of them.
    Array<CoreObject*> removed;
    for (uint32_t i = 0; i < free; ++i)
    {
        uint32_t index = 0;
        if (!reader.ReadU32(index))
        {
            return false;
        }
        // An index whose slot is already empty here needs no work.
        if (CoreObject* object = FindIndexedObject(index))
        {
            removed.Add(object);
        }
    }
    ObjectDatabase* database = mDatabase;
    for (CoreObject* object : removed)
    {
        // The table lets go first, so no index still leads to the object when the database removes
        // it.
        mObjects.Remove(object);
        if (database != nullptr)
        {
            database->RemoveObject(object);
        }
    }
    return true;
}

String InGameNotifications::PickStartingFaction() const
{
    GamePlayInfo* players = GetPlayers();
    const bool deathmatch = players != nullptr && players->GetGameMode() == kGameModeDeathmatch;
    if (!deathmatch && players != nullptr)
    {
        int ucf = 0;
        int others = 0;
        // The walk ends at the first index without an entry.
        for (int32_t i = 0; const PlayerEntry* entry = players->GetPlayer(i); ++i)
        {
            // A player with any faction other than UCF counts for the other side. With three UCF
            // players and two others the result is DRASKARI; with two and two the random choice
            // below decides.
            ++(entry->mFaction == String("UCF") ? ucf : others);
        }
        if (ucf != others)
        {
            return String(ucf < others ? "UCF" : "DRASKARI");
        }
    }
    // The second-lowest bit decides: draws of 2, 3, 6 or 7 give UCF, and 0, 1, 4 or 5 give
    // DRASKARI.
    return String((Random() & 2) != 0 ? "UCF" : "DRASKARI");
}
