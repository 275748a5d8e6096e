/*
 * Answers the engine's queries about pickups, emplaced guns and ordered-use objects from public
 * fields, which a test sets before it runs a goal or step and reads back afterwards. The gun and
 * the ordered object each keep a holder and a use state that are independent: claiming, reserving
 * or releasing leaves the state alone, so a test that wants a manned gun must set both. Their
 * holders are plain pointers that keep nothing alive, so a test must keep the holding agent alive
 * for as long as it is compared.
 */
#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/object/CoreObject.h"
#include "entity/services/AICollectableObject.h"
#include "entity/services/AIEmplacedWeapon.h"
#include "entity/services/AIOrderedObject.h"

#include <string>
#include <vector>

// Special objects answered from plain fields, for the object goals and steps; world objects, as the level's are, so
// that orders can name them.
namespace special_test
{

class Collectable : public CoreObject, public AICollectableObject
{
public:
    Collectable() = default;
    // The bounds are a cube of side 0.5 around the centre: centre (0, 2, 0) spans y from 1.75 to
    // 2.25. No argument sets the weapon flag, so a weapon pickup needs mWeapon set afterwards.
    Collectable(const Vector3& centre, bool health, bool ammo, std::vector<std::string> items = {})
        : mBox(centre - Vector3(0.25f, 0.25f, 0.25f), centre + Vector3(0.25f, 0.25f, 0.25f)), mHealth(health),
          mAmmo(ammo), mItems(std::move(items))
    {
    }

    String GetCollectableName() override { return String("pickup"); }
    void GetCollectableBounds(Box& bounds) override { bounds = mBox; }
    Entity* GetCollectableEntity() override { return nullptr; }
    bool OffersHealth() override { return mHealth; }
    bool OffersAmmo() override { return mAmmo; }
    bool OffersWeapon() override { return mWeapon; }
    void GetFireModeNames(Array<String>& names) override
    {
        // Names left in the caller's array by an earlier query would otherwise be mixed with this
        // pickup's; with no items the result is an empty list.
        names.Clear(false);
        for (const std::string& item : mItems)
        {
            names.Add(String(item.c_str()));
        }
    }
    uint16_t GetNearestWaypoint(const String&) override { return 7; }
    CoreObject* Holder() const { return mHolder; }
    // Overwrites the holder, which is inherited here, without looking at the previous one; null
    // frees the pickup.
    void HoldFor(CoreObject* holder) { mHolder = holder; }

    Box mBox;
    bool mHealth = false;
    bool mAmmo = false;
    bool mWeapon = false;
    std::vector<std::string> mItems;
};

// A gun with a claim and a use state (0 free, 1 being mounted, 2 manned).
class Gun : public CoreObject, public AIEmplacedWeapon
{
public:
    String GetEmplacedName() override { return String("gun"); }
    void GetEmplacedBounds(Box& bounds) override { bounds = mBox; }
    // Refuses even the agent that already holds the claim, so a repeated call by the same agent
    // returns false, unlike Reserve below.
    bool Claim(CoreObject* agent) override
    {
        if (mHolder != nullptr)
        {
            return false;
        }
        mHolder = agent;
        return true;
    }
    // Takes no agent and so drops the claim whoever holds it; a caller that must spare another's
    // claim has to ask IsClaimedBy first.
    void ReleaseClaim() override { mHolder = nullptr; }
    bool IsClaimed() override { return mHolder != nullptr; }
    // Without the null test, asking about a null agent on an unclaimed gun would answer true.
    bool IsClaimedBy(CoreObject* agent) override { return mHolder != nullptr && mHolder == agent; }
    int32_t GetUseStance() override { return 4; }
    float GetUseHeading() override { return 0.0f; }
    bool CanBeUsedByAgent(CoreObject*) override { return true; }
    bool IsBeingMounted() override { return mState == 1; }
    bool IsManned() override { return mState == 2; }
    bool IsFree() override { return mState == 0; }
    Entity* GetEmplacedEntity() override { return nullptr; }
    CoreObject* GetEmplacedAIBody() override { return nullptr; }
    Array<Counted<CoreObject>> GetWeaponInterfaces() override { return {}; }
    uint16_t GetNearestWaypoint(const String&) override { return 3; }

    Box mBox{Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)};
    CoreObject* mHolder = nullptr;
    int32_t mState = 0;
};

// A place for an ordered use with a reservation and a use state (0 idle, 1 starting, 2 in use).
class Ordered : public CoreObject, public AIOrderedObject
{
public:
    String GetOrderedName() override { return String("lever"); }
    void GetOrderedBounds(Box& bounds) override { bounds = mBox; }
    bool Reserve(CoreObject* agent) override
    {
        if (mHolder != nullptr && mHolder != agent)
        {
            return false;
        }
        mHolder = agent;
        return true;
    }
    // Returns the holder from before the call, whether or not it was let go: with A holding,
    // Release(B) returns A and keeps the reservation, while Release(A) returns A and clears it.
    CoreObject* Release(CoreObject* agent) override
    {
        CoreObject* held = mHolder;
        if (mHolder == agent)
        {
            mHolder = nullptr;
        }
        return held;
    }
    bool IsReserved() override { return mHolder != nullptr; }
    bool IsReservedBy(CoreObject* agent) override { return mHolder != nullptr && mHolder == agent; }
    float GetOrderedHeading() override { return 0.0f; }
    uint16_t GetNearestWaypoint() override { return 5; }
    bool IsStarting() override { return mState == 1; }
    bool IsInUse() override { return mState == 2; }
    bool IsIdle() override { return mState == 0; }
    Entity* GetOrderedEntity() override { return nullptr; }

    Box mBox{Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 2.0f)};
    CoreObject* mHolder = nullptr;
    int32_t mState = 0;
};

} // namespace special_test
