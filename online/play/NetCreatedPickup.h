#pragma once

#include "base/containers/Array.h"
#include "online/session/NetObjectType.h"

#include <cstdint>
#include <limits>

class Entity;

// A pickup made during the game and known to every console through a replicated object: the classes are registered
// and their objects handled everywhere, but no console of this game makes one, and an arriving object spawns nothing
// (its pickup stays null and its creation time the largest float, so it never expires). The records of each class are
// kept in its own list until their object goes. Main thread only.
struct NetCreatedPickup : NetObjectType
{
    Entity* mPickup = nullptr;
    float mCreationTime = std::numeric_limits<float>::max();
};

// The shared part of the two classes: the list and what happens when a record goes.
class NetCreatedPickupList
{
public:
    static constexpr int32_t kRecordSize = 48;
    static constexpr float kLifetime = 20.0f;

    explicit NetCreatedPickupList(const char* className) : mClassName(className) {}
    ~NetCreatedPickupList();
    NetCreatedPickupList(const NetCreatedPickupList&) = delete;
    NetCreatedPickupList& operator=(const NetCreatedPickupList&) = delete;

    // Position (12 bytes), rotation (four floats) and the value field at 32 (type 4 or 6), sent with the whole record.
    bool RegisterClass(int32_t valueType, NetObjectCreatedCallback created, NetObjectDestroyedCallback destroyed);
    int32_t OnCreated();
    int32_t OnDestroyed(int32_t handle);
    // Every record older than the lifetime goes, its network object with it.
    void ExpireOld(float gameTime);
    int GetCount() const { return mRecords.GetCount(); }
    const NetCreatedPickup* GetRecord(int index) const { return mRecords[index]; }
    int32_t GetClassId() const { return mClassId; }
    void Clear();

private:
    void Remove(int index);

    const char* mClassName;
    int32_t mClassId = -1;
    Array<NetCreatedPickup*> mRecords;
};

// One class's list and the callbacks that reach it: Kind names the class (kClassName) and its value field's type
// (kValueType).
template <typename Kind>
class NetCreatableClass
{
public:
    static bool RegisterClass() { return List().RegisterClass(Kind::kValueType, &OnCreated, &OnDestroyed); }
    static int32_t OnCreated(int32_t, int32_t) { return List().OnCreated(); }
    static int32_t OnDestroyed(int32_t, int32_t handle) { return List().OnDestroyed(handle); }
    static void ExpireOld(float gameTime) { List().ExpireOld(gameTime); }
    static NetCreatedPickupList& List()
    {
        static NetCreatedPickupList list(Kind::kClassName);
        return list;
    }
};

// A health pickup made during the game: its amount (float) at 32.
class NetCreatablePickupHealth : public NetCreatableClass<NetCreatablePickupHealth>
{
public:
    static constexpr const char* kClassName = "NetCreatablePickupHealth";
    static constexpr int32_t kValueType = 6;
};

// A weapon pickup made during the game: its weapon value (int32) at 32.
class NetCreatableWeaponPickup : public NetCreatableClass<NetCreatableWeaponPickup>
{
public:
    static constexpr const char* kClassName = "NetCreatableWeaponPickup";
    static constexpr int32_t kValueType = 4;
};
