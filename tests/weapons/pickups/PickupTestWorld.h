#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "tests/support/RecordingServices.h"
#include "weapons/triggers/TriggerManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// An actor that wants what the test says and writes what it is given into its log ("TakeAmmo 4 3"). Its weapon
// pickup decision is the test's, and TakeWeapon hands back the weapon the test says it dropped.
class CollectingActor : public Actor
{
    DROVMARK_DECLARE_CLASS(CollectingActor)

public:
    // A 1.8 m figure standing on its position.
    CollectingActor() { mLocalBounds = Box(Vector3(-0.3f, -0.3f, 0.0f), Vector3(0.3f, 0.3f, 1.8f)); }
    bool WantsHealth() override { return mWants && GetHealth() < GetMaxHealth(); }
    bool WantsAmmo(int) override { return mWants; }
    void TakeAmmo(int weaponType, int clips, CoreObject*) override
    {
        mLog.push_back("TakeAmmo " + std::to_string(weaponType) + " " + std::to_string(clips));
    }
    bool WantsHandGrenades() override { return mWants; }
    void TakeHandGrenades(int count, CoreObject*) override
    {
        mLog.push_back("TakeHandGrenades " + std::to_string(count));
    }
    bool EvaluateWeaponPickup(Entity*, const String&, const Array<int32_t>&, const ControlState&, int& reason) override
    {
        reason = mPickupResult;
        return reason != 3;
    }
    String TakeWeapon(const String& name, const Array<int32_t>& ammo, Array<int32_t>& droppedAmmo) override
    {
        std::string line = std::string("TakeWeapon ") + name.GetText();
        for (int32_t rounds : ammo)
        {
            line += " " + std::to_string(rounds);
        }
        mLog.push_back(line);
        droppedAmmo = mDroppedAmmo;
        return mDroppedWeapon;
    }

    void SetSize(float height, float radius)
    {
        mHeight = height;
        mRadius = radius;
    }

    bool mWants = true;
    int mPickupResult = 3;
    String mDroppedWeapon;
    Array<int32_t> mDroppedAmmo;
    std::vector<std::string> mLog;
};

// A level database with the weapons' classes, a trigger manager, the recording services and a player actor of 80
// of 100 health.
class PickupTestWorld : public testing::Test
{
protected:
    PickupTestWorld();
    ~PickupTestWorld() override;

    template <typename T>
    T* Make(const char* name)
    {
        AddToDatabaseCallback callback(mDatabase);
        T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        object->SetName(String(name));
        return object;
    }
    void Init(CoreObject* object)
    {
        MsgInit message(nullptr, mDatabase);
        (void)object->SendMessage(message);
    }
    // The lines of the transcript that begin with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const;

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    std::unique_ptr<TriggerManager> mManager;
    CollectingActor* mPlayer = nullptr;
};
