/*
 * Mirrors one value of each registered level object, a pickup's amount or an objective's health,
 * through a replicated record with the entry index at byte 0 and the value's bits at byte 4.
 * AddInstance fills the list, and CreateAll makes the network objects, which needs the class id
 * from RegisterClass. On the host a new value goes through SetValueBits into the record and is
 * marked for sending. On the receiving side the created and changed handlers let FindReceived
 * check the record before the derived class's ApplyValue touches the object.
 */
#include "online/play/NetLevelObjectType.h"

#include "base/containers/String.h"
#include "base/system/Report.h"
#include "host/talvex/TalvexSession.h"
#include "online/session/NetworkSystem.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/pickups/Pickup.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kIntType = 4;
constexpr int32_t kFloatType = 6;
constexpr uint8_t kFieldFlag = 64;

// Copies the bit pattern without converting the number: 0x3F800000 becomes 1.0.
float BitsToFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint32_t FloatToBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A pickup taken here that the host says holds something comes back; one shown here that the host says is empty goes
// without a taker.
void FollowReceivedAmount(Pickup& pickup, bool holdsSome, bool empty)
{
    // When the pickup's visibility already agrees with the amount, neither branch runs, so a
    // repeated record causes no second respawn.
    if (!pickup.IsVisible() && holdsSome)
    {
        pickup.Respawn();
    }
    else if (pickup.IsVisible() && empty)
    {
        pickup.Withdraw();
    }
}

bool IsHost()
{
    const NetworkSystem* system = NetworkSystem::GetInstance();
    return system != nullptr && system->mIsHost;
}
} // namespace

NetLevelObjectType::NetLevelObjectType(const char* className, int32_t valueType, NetObjectCreatedCallback created,
                                       NetObjectChangedCallback changed, NetObjectDestroyedCallback destroyed)
    : mClassName(className), mValueType(valueType), mCreated(created), mChanged(changed), mDestroyed(destroyed)
{
}

bool NetLevelObjectType::RegisterClass()
{
    (void)NetObjectType::BeginClassDefinition();
    const TalvexFieldPolicy policy{0, 0, 0.0f, kFieldFlag};
    int32_t indexField = -1;
    (void)TalvexSessionAddClassField(&indexField, 0, 4, kIntType, 1, &policy);
    // This field's id is kept because SetValueBits marks the field by it and HandleChanged
    // recognises it by it. The index field's id is not needed later, as the index is written once,
    // at creation.
    mValueFieldId = -1;
    (void)TalvexSessionAddClassField(&mValueFieldId, 4, 4, mValueType, 1, &policy);
    mClassId = -1;
    return NetObjectType::RegisterClass(mClassId, String(mClassName), kRecordSize, mCreated, mChanged, mDestroyed);
}

// Forgets the class's ids alone; the entries stay until Clear.
void NetLevelObjectType::ResetClass()
{
    mClassId = -1;
    mValueFieldId = -1;
}

// The entry's position is the index the object stores and the record carries. Consoles must add
// their objects in the same order, or a received value would land on a different object.
void NetLevelObjectType::AddInstance(CoreObject* object)
{
    Entry entry;
    entry.mObject = object;
    mEntries.Add(entry);
    StoreEntryIndex(object, mEntries.GetCount() - 1);
}

void NetLevelObjectType::CreateAll()
{
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        Entry& entry = mEntries[i];
        uint8_t record[kRecordSize] = {};
        const int32_t index = i;
        // The record starts with the object's present value, so a receiver can apply it on
        // creation without waiting for a change.
        const uint32_t bits = entry.mObject != nullptr ? GetValueBits(entry.mObject) : 0;
        std::memcpy(record, &index, 4);
        std::memcpy(record + 4, &bits, 4);
        // A failure is reported and the loop goes on, so one failed object does not keep the later
        // ones from being created.
        if (!entry.Create(record, mClassId, kObjectKind, kTalvexOwnedByCreator))
        {
            ReportUnder("online", "The network object of %s %d could not be created", mClassName, i);
        }
    }
}

void NetLevelObjectType::Clear()
{
    mEntries.Clear(false);
}

// An index out of range gives null, which GetObject passes on; HandleChanged relies on this for
// its index of -1.
const NetLevelObjectType::Entry* NetLevelObjectType::GetEntry(int index) const
{
    return index >= 0 && index < mEntries.GetCount() ? &mEntries[index] : nullptr;
}

CoreObject* NetLevelObjectType::GetObject(int index) const
{
    const Entry* entry = GetEntry(index);
    return entry != nullptr ? entry->mObject : nullptr;
}

// Does nothing on a console that is not the host, so callers need not test for that themselves.
void NetLevelObjectType::SetValueBits(int32_t index, uint32_t bits)
{
    if (!IsHost() || index < 0 || index >= mEntries.GetCount())
    {
        return;
    }
    Entry& entry = mEntries[index];
    // Without a bound network object there is no record to write into.
    if (entry.mData == nullptr)
    {
        return;
    }
    // The bits go into the record before the field is marked, so that the marked field already
    // holds the new value.
    std::memcpy(static_cast<uint8_t*>(entry.mData) + 4, &bits, 4);
    if (const int32_t error = TalvexSessionMarkFieldDirty(entry.mHandle, mValueFieldId))
    {
        if (NetworkSystem* system = NetworkSystem::GetInstance())
        {
            system->NoteError(error);
        }
    }
}

// Index and value come from another console, so both are checked before use: the index must name
// an entry here and the derived class must accept the value. The bits are written even when the
// value is refused, so a caller may use them only when the result is not null.
NetLevelObjectType::Entry* NetLevelObjectType::FindReceived(int32_t handle, uint32_t& bits)
{
    const auto* record = static_cast<const uint8_t*>(NetObjectType::GetObjectData(handle));
    if (record == nullptr)
    {
        return nullptr;
    }
    int32_t index = 0;
    std::memcpy(&index, record, 4);
    std::memcpy(&bits, record + 4, 4);
    if (index < 0 || index >= mEntries.GetCount())
    {
        ReportUnder("online", "A %s record names entry %d of %d; it is ignored", mClassName, index,
                    mEntries.GetCount());
        return nullptr;
    }
    if (!IsSoundValue(bits))
    {
        ReportUnder("online", "A %s record for entry %d holds a value out of range; it is ignored", mClassName, index);
        return nullptr;
    }
    return &mEntries[index];
}

int32_t NetLevelObjectType::HandleCreated(int32_t handle)
{
    uint32_t bits = 0;
    Entry* entry = FindReceived(handle, bits);
    if (entry == nullptr)
    {
        return 0;
    }
    // The entry is bound even when it has no object, so that HandleDestroyed can still find it by
    // its handle.
    entry->Bind(NetObjectType::GetObjectData(handle), handle);
    if (entry->mObject != nullptr)
    {
        ApplyValue(entry->mObject, bits);
    }
    return 0;
}

// Serves two kinds of report: a change of owner, where the second argument is the new owner, and a
// change of a field.
int32_t NetLevelObjectType::HandleChanged(int32_t who, int32_t handle, int32_t field)
{
    if (field == kTalvexOwnerChangedField)
    {
        NetworkSystem* system = NetworkSystem::GetInstance();
        if (system == nullptr)
        {
            return 0;
        }
        // An object left without an owner is claimed by the host, whose values are the ones sent.
        if (who == -1 && system->mIsHost)
        {
            if (const int32_t error = TalvexSessionRequestOwnership(handle))
            {
                system->NoteError(error);
            }
        }
        else if (who == system->mLocalClientId)
        {
            // The new owner writes its own view into the record.
            const auto* record = static_cast<const uint8_t*>(NetObjectType::GetObjectData(handle));
            int32_t index = -1;
            if (record != nullptr)
            {
                std::memcpy(&index, record, 4);
            }
            if (CoreObject* object = GetObject(index))
            {
                // SetValueBits checks for the host again, so a new owner that is not the host
                // leaves the record as it is.
                SetValueBits(index, GetValueBits(object));
            }
        }
        return 0;
    }
    if (field != mValueFieldId)
    {
        return 0;
    }
    uint32_t bits = 0;
    // The record is checked anew at each change, because the value accepted at creation says
    // nothing about later ones.
    if (Entry* entry = FindReceived(handle, bits); entry != nullptr && entry->mObject != nullptr)
    {
        ApplyValue(entry->mObject, bits);
    }
    return 0;
}

int32_t NetLevelObjectType::HandleDestroyed(int32_t handle)
{
    for (Entry& entry : mEntries)
    {
        // An unbound entry has the handle 0, so the data pointer tells it apart from one whose
        // object really has that handle. The entry itself stays in the list, which keeps the
        // indexes of the others unchanged.
        if (entry.mData != nullptr && entry.mHandle == handle)
        {
            entry.Bind(nullptr, 0);
        }
    }
    return 0;
}

// NetPickupHealth.

NetPickupHealth::NetPickupHealth() : NetLevelObjectKind("NetPickupHealth", kFloatType) {}

void NetPickupHealth::SetValue(int32_t index, float amount)
{
    SetValueBits(index, FloatToBits(amount));
}

void NetPickupHealth::StoreEntryIndex(CoreObject* object, int32_t index)
{
    if (auto* pickup = RttiCast<Pickup>(object))
    {
        pickup->SetNetworkIndex(index);
    }
}

// An object that is not a health pickup counts as holding 0.
uint32_t NetPickupHealth::GetValueBits(CoreObject* object)
{
    auto* pickup = RttiCast<PickupHealth>(object);
    return FloatToBits(pickup != nullptr ? pickup->GetAmount() : 0.0f);
}

bool NetPickupHealth::IsSoundValue(uint32_t bits) const
{
    const float amount = BitsToFloat(bits);
    // Both ends of the range are accepted. The finite test comes first and refuses NaN and the
    // infinities.
    return std::isfinite(amount) && amount >= 0.0f && amount <= PickupHealth::kMaxRestoredAmount;
}

void NetPickupHealth::ApplyValue(CoreObject* object, uint32_t bits)
{
    auto* pickup = RttiCast<PickupHealth>(object);
    if (pickup == nullptr)
    {
        return;
    }
    const float amount = BitsToFloat(bits);
    // The amount is set last, so the received one stands whatever Respawn or Withdraw did to it.
    FollowReceivedAmount(*pickup, amount > 0.0f, amount == 0.0f);
    pickup->SetAmount(amount);
}

// NetPickupAmmo.

NetPickupAmmo::NetPickupAmmo() : NetLevelObjectKind("NetPickupAmmo", kIntType) {}

void NetPickupAmmo::SetValue(int32_t index, int32_t amount)
{
    SetValueBits(index, uint32_t(amount));
}

void NetPickupAmmo::StoreEntryIndex(CoreObject* object, int32_t index)
{
    if (auto* pickup = RttiCast<Pickup>(object))
    {
        pickup->SetNetworkIndex(index);
    }
}

uint32_t NetPickupAmmo::GetValueBits(CoreObject* object)
{
    auto* pickup = RttiCast<PickupAmmo>(object);
    return uint32_t(pickup != nullptr ? pickup->GetAmount() : 0);
}

bool NetPickupAmmo::IsSoundValue(uint32_t bits) const
{
    // Read as signed, so the bits 0xFFFFFFFF are -1 and are refused instead of passing for a huge
    // amount.
    const auto amount = int32_t(bits);
    return amount >= 0 && amount <= PickupAmmo::kMaxRestoredAmount;
}

void NetPickupAmmo::ApplyValue(CoreObject* object, uint32_t bits)
{
    auto* pickup = RttiCast<PickupAmmo>(object);
    if (pickup == nullptr)
    {
        return;
    }
    const auto amount = int32_t(bits);
    // IsSoundValue has already refused negative amounts, so exactly one of the two conditions
    // holds.
    FollowReceivedAmount(*pickup, amount > 0, amount == 0);
    pickup->SetAmount(amount);
}

// NetDestructibleObjective.

NetDestructibleObjective::NetDestructibleObjective() : NetLevelObjectKind("NetDestructibleObjective", kFloatType) {}

void NetDestructibleObjective::SetValue(int32_t index, float health)
{
    SetValueBits(index, FloatToBits(health));
}

void NetDestructibleObjective::StoreEntryIndex(CoreObject* object, int32_t index)
{
    if (auto* objective = RttiCast<DestructibleObjectiveInstance>(object))
    {
        objective->SetNetworkIndex(index);
    }
}

uint32_t NetDestructibleObjective::GetValueBits(CoreObject* object)
{
    auto* objective = RttiCast<DestructibleObjectiveInstance>(object);
    return FloatToBits(objective != nullptr ? objective->GetHealth() : 0.0f);
}

bool NetDestructibleObjective::IsSoundValue(uint32_t bits) const
{
    // Unlike the pickups' amounts, health has no range here: a negative value passes, and only NaN
    // and the infinities are refused.
    return std::isfinite(BitsToFloat(bits));
}

void NetDestructibleObjective::ApplyValue(CoreObject* object, uint32_t bits)
{
    if (auto* objective = RttiCast<DestructibleObjectiveInstance>(object))
    {
        // An objective is not shown or withdrawn here as a pickup is; what the new health brings
        // about is left to SetHealth.
        objective->SetHealth(BitsToFloat(bits));
    }
}
