#pragma once

#include "base/containers/Array.h"
#include "online/session/NetObjectType.h"
#include "weapons/objects/NetworkObjectiveManagerService.h"

#include <cstdint>

class CoreObject;

// One replicated object per level object of a kind whose state must agree between the consoles of a game: how much a
// health or ammunition pickup still holds, how much health an objective has left. Every console adds the level's
// objects in database order, so an entry's index names the same object everywhere; the host creates the network
// objects, owns them and writes each new value, and the others apply every value they receive (a console that joins
// later gets the current state with the objects' creation). The record is 8 bytes: the entry index (int32) and the
// value (its 4 bytes, a float or an int32 by kind). Received records pass a check of the index and the value before
// anything is applied. One instance per kind, for the program's life; main thread only, the callbacks come from
// inside the session component's update.
class NetLevelObjectType
{
public:
    struct Entry : NetObjectType
    {
        // Not counted: the entries go with the game (Clear) before the level's objects do.
        CoreObject* mObject = nullptr;
    };

    static constexpr int32_t kRecordSize = 8;
    static constexpr int32_t kObjectKind = 4;

    NetLevelObjectType(const NetLevelObjectType&) = delete;
    NetLevelObjectType& operator=(const NetLevelObjectType&) = delete;

    // Defines the class (the index and value fields, sent when marked dirty and with the whole record) and registers
    // it with its callbacks; true when the registration and the callbacks were taken.
    bool RegisterClass();
    // Appends an entry for the object and stores the entry's index in it.
    void AddInstance(CoreObject* object);
    // The host's network objects, one per entry in order, each owned by the host; a failed creation leaves its entry
    // without a record.
    void CreateAll();
    // Forgets the entries at a game's end; the network objects are the world's and go with it.
    void Clear();
    int GetCount() const { return mEntries.GetCount(); }
    const Entry* GetEntry(int index) const;
    CoreObject* GetObject(int index) const;
    int32_t GetClassId() const { return mClassId; }
    int32_t GetValueFieldId() const { return mValueFieldId; }
    // No class registered any more (a program's end, or a test's).
    void ResetClass();

protected:
    NetLevelObjectType(const char* className, int32_t valueType, NetObjectCreatedCallback created,
                       NetObjectChangedCallback changed, NetObjectDestroyedCallback destroyed);
    virtual ~NetLevelObjectType() = default;

    // The host's write path: the value into the entry's record, its field marked dirty. Nothing elsewhere, nor for an
    // entry outside the list or without a record.
    void SetValueBits(int32_t index, uint32_t bits);
    int32_t HandleCreated(int32_t handle);
    int32_t HandleChanged(int32_t who, int32_t handle, int32_t field);
    // The record is the component's and goes with its object: the entry bound to it is not written again.
    int32_t HandleDestroyed(int32_t handle);

    virtual void StoreEntryIndex(CoreObject* object, int32_t index) = 0;
    virtual uint32_t GetValueBits(CoreObject* object) = 0;
    // Whether a received value may be applied; a refused one is reported by the caller.
    virtual bool IsSoundValue(uint32_t bits) const = 0;
    virtual void ApplyValue(CoreObject* object, uint32_t bits) = 0;

private:
    // The entry a received record names, or null (with a report for a bad index or value).
    Entry* FindReceived(int32_t handle, uint32_t& bits);

    const char* mClassName;
    int32_t mValueType;
    NetObjectCreatedCallback mCreated;
    NetObjectChangedCallback mChanged;
    NetObjectDestroyedCallback mDestroyed;
    int32_t mClassId = -1;
    int32_t mValueFieldId = -1;
    Array<Entry> mEntries;
};

// One kind's instance and the class callbacks that reach it.
template <typename Kind>
class NetLevelObjectKind : public NetLevelObjectType
{
public:
    static Kind& Instance()
    {
        static Kind instance;
        return instance;
    }
    static int32_t OnCreated(int32_t, int32_t handle) { return Instance().HandleCreated(handle); }
    static int32_t OnChanged(int32_t who, int32_t handle, int32_t field)
    {
        return Instance().HandleChanged(who, handle, field);
    }
    static int32_t OnDestroyed(int32_t, int32_t handle) { return Instance().HandleDestroyed(handle); }

protected:
    NetLevelObjectKind(const char* className, int32_t valueType)
        : NetLevelObjectType(className, valueType, &OnCreated, &OnChanged, &OnDestroyed)
    {
    }
};

// The level's health pickups: the amount (float, per cent) still in each. The position in the list is the
// health-pickup index of the pickup events.
class NetPickupHealth : public NetLevelObjectKind<NetPickupHealth>
{
public:
    void SetValue(int32_t index, float amount);

private:
    friend class NetLevelObjectKind<NetPickupHealth>;
    NetPickupHealth();
    void StoreEntryIndex(CoreObject* object, int32_t index) override;
    uint32_t GetValueBits(CoreObject* object) override;
    bool IsSoundValue(uint32_t bits) const override;
    void ApplyValue(CoreObject* object, uint32_t bits) override;
};

// The level's ammunition pickups: the rounds (int32) still in each.
class NetPickupAmmo : public NetLevelObjectKind<NetPickupAmmo>
{
public:
    void SetValue(int32_t index, int32_t amount);

private:
    friend class NetLevelObjectKind<NetPickupAmmo>;
    NetPickupAmmo();
    void StoreEntryIndex(CoreObject* object, int32_t index) override;
    uint32_t GetValueBits(CoreObject* object) override;
    bool IsSoundValue(uint32_t bits) const override;
    void ApplyValue(CoreObject* object, uint32_t bits) override;
};

// The level's destructible objectives: the health (float) each has left. It is also the objectives' network list,
// which the start-up installs as their NetworkObjectiveManagerService.
class NetDestructibleObjective : public NetLevelObjectKind<NetDestructibleObjective>,
                                 public NetworkObjectiveManagerService
{
public:
    void SetValue(int32_t index, float health);
    void SetObjectiveHealth(int32_t networkIndex, float health) override { SetValue(networkIndex, health); }

private:
    friend class NetLevelObjectKind<NetDestructibleObjective>;
    NetDestructibleObjective();
    void StoreEntryIndex(CoreObject* object, int32_t index) override;
    uint32_t GetValueBits(CoreObject* object) override;
    bool IsSoundValue(uint32_t bits) const override;
    void ApplyValue(CoreObject* object, uint32_t bits) override;
};
