/*
 * Models laser designators as a countdown per designator object, held in mRemaining.
 * CreateDesignator adds an entry at zero, Fire sets it to mDesignationTime, Update counts it down
 * and Stop clears it. CallMissile is the guarded way to Fire, and spends a charge. A designator
 * that was not made here has no entry, and the methods do nothing for it.
 */
#include "tests/support/RecordingLaserDesignator.h"

#include "core/streaming/Resource.h"
#include "entity/core/Entity.h"

namespace
{

std::string NameOf(CoreObject* object)
{
    return object != nullptr ? std::string(object->GetName().GetText()) : std::string("null");
}

} // namespace

CoreObject* RecordingLaserDesignator::CreateDesignator(Resource* resource, ObjectDatabase*)
{
    if (resource == nullptr)
    {
        return nullptr;
    }
    mCalls.push_back("Create " + NameOf(resource));
    mDesignators.emplace_back(new CoreObject());
    CoreObject* designator = mDesignators.back().Get();
    // The map is keyed by the bare pointer; the counted reference in mDesignators keeps the object
    // alive, so the key stays valid.
    mRemaining[designator] = 0.0f;
    return designator;
}

void RecordingLaserDesignator::Fire(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3&,
                                    const Vector3&, float)
{
    const auto found = mRemaining.find(designator);
    if (found == mRemaining.end() || projectile == nullptr)
    {
        return;
    }
    mCalls.push_back("Fire " + NameOf(owner) + " " + NameOf(projectile));
    found->second = mDesignationTime;
}

bool RecordingLaserDesignator::CallMissile(CoreObject* designator, Entity* owner, Resource* projectile,
                                           const Vector3& start, const Vector3& direction, float speed,
                                           int32_t& charges)
{
    // GetRemainingTime gives 0 for an unknown designator as well as an idle one, hence the
    // separate count test. These tests cover those in Fire, so a spent charge always has its Fire
    // line. With 2 charges and the default 10 seconds, the first call leaves 1 charge, and a
    // second call before the time has run out returns false and leaves it at 1.
    if (mRemaining.count(designator) == 0 || GetRemainingTime(designator) > 0.0f || charges <= 0 || owner == nullptr ||
        projectile == nullptr)
    {
        return false;
    }
    Fire(designator, owner, projectile, start, direction, speed);
    --charges;
    return true;
}

void RecordingLaserDesignator::Update(CoreObject* designator, Entity*, const Vector3&, const Vector3&, const Vector3&,
                                      float dt)
{
    const auto found = mRemaining.find(designator);
    if (found == mRemaining.end())
    {
        return;
    }
    ++mUpdates;
    if (found->second > 0.0f)
    {
        found->second -= dt;
        // Overshoot is cut to zero: 0.05 seconds left and a step of 0.1 end at 0, not -0.05.
        if (!(found->second > 0.0f))
        {
            found->second = 0.0f;
        }
    }
}

void RecordingLaserDesignator::Stop(CoreObject* designator)
{
    const auto found = mRemaining.find(designator);
    if (found != mRemaining.end())
    {
        mCalls.push_back("Stop");
        found->second = 0.0f;
    }
}

float RecordingLaserDesignator::GetRemainingTime(CoreObject* designator)
{
    const auto found = mRemaining.find(designator);
    return found != mRemaining.end() ? found->second : 0.0f;
}
