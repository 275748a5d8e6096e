/*
 * Chooses a collectable worth fetching, reserves it and makes its centre the move target. Init
 * takes the object from the front command when that is a collect order, and otherwise runs the
 * search over the area from GatherSearchArea. The search first works out the individual's needs
 * from its health and weapons, then passes once over the candidates. The chosen object is stored
 * on the individual, where later actions find it.
 */
#include "ai/agents/actions/objects/AIActionPickCollectableObject.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/agents/goals/objects/AISpecialObjectAccess.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "base/system/Report.h"
#include "entity/services/AICollectableObject.h"

#include <limits>

DROVMARK_DEFINE_CLASS(AIActionPickCollectableObject, AIIndividualAction) {}

namespace
{

Vector3 CentreOf(AICollectableObject& object)
{
    Box box;
    object.GetCollectableBounds(box);
    return (box.mMin + box.mMax) * 0.5f;
}

// Compares squared lengths to spare the root. The test is strict: a waypoint exactly 2 m away
// gives 4 and does not count, one at 1.9 m gives 3.61 and does. An empty list reaches nothing.
bool NearReachable(const Vector3& point, const Array<Vector3>& reachable)
{
    for (const Vector3& waypoint : reachable)
    {
        if ((waypoint - point).LengthSquared() < 4.0f)
        {
            return true;
        }
    }
    return false;
}

bool Lists(const Array<String>& names, const String& name)
{
    for (const String& listed : names)
    {
        if (listed == name)
        {
            return true;
        }
    }
    return false;
}

} // namespace

AICollectableSearchArea GatherCollectableSearchArea(AIAgent& agent)
{
    (void)agent;
    return {};
}

// Returns a choice with a null object when the agent is not an individual or no candidate passes.
// An object has to meet a need first; then its urgency, its reach and its distance are tested in
// that order.
AICollectableChoice FindCollectableObject(AIAgent& agent, const AICollectableSearchArea& area)
{
    AICollectableChoice choice;
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual == nullptr)
    {
        return choice;
    }
    const AIConfigurationInForce inForce(agent);
    const AIIndividualConfig& configuration = inForce.Get();
    const float health = GetIndividualHealth(agent);
    const bool hurt = health < 1.0f;
    // Two thresholds on one value: with mCollectHealth at 0.3, a health of 0.5 makes health
    // objects worth considering, and 0.2 makes them urgent as well.
    const bool badlyHurt = health < configuration.mCollectHealth;
    const AIIndividualResource* resource = individual->GetResource();
    const AIBodyInterface* body = individual->GetBodyInterface();
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    // The weapons that can still fire: something in the clip or something to reload from.
    Array<AIWeaponInterface*> usable;
    // Despite the name this stays true while no usable weapon has a preference. A usable weapon
    // without one still goes into the list and can call for ammunition.
    bool noUsableWeapon = true;
    float best = 0.0f;
    for (int32_t i = 0; weapons != nullptr && i < weapons->GetWeaponCount(); ++i)
    {
        AIWeaponInterface* weapon = weapons->GetWeapon(i);
        if (weapon == nullptr || !(weapon->GetClipFraction() > 0.0f || weapon->HasSpareAmmo()))
        {
            continue;
        }
        usable.Add(weapon);
        if (const AIWeaponPreference* preference =
                resource != nullptr ? resource->FindWeaponPreference(weapon->GetName()) : nullptr)
        {
            // The first rated weapon replaces the starting 0 outright, so even a negative rating
            // sets the bar; later ones can only raise it. Ratings of 0.3 and then 0.7 leave 0.7.
            // With no rated weapon the bar stays 0 and an offered weapon needs a rating above
            // that.
            best = noUsableWeapon ? preference->mCollect : std::max(best, preference->mCollect);
            noUsableWeapon = false;
        }
    }
    float nearest2 = std::numeric_limits<float>::max();
    const Vector3 position = GetIndividualPosition(agent);
    Array<String> items;
    for (AICollectableObject* object : area.mCandidates)
    {
        // The individual's own reservation does not rule an object out, so a repeated search can
        // settle on the same object again.
        if (object == nullptr || (object->IsReserved() && !object->IsReservedBy(individual)))
        {
            continue;
        }
        bool considered = false;
        bool urgent = false;
        if (hurt && object->OffersHealth())
        {
            considered = true;
            urgent = badlyHurt;
        }
        // One list serves two tests: the ammunition test looks for the names of carried weapons in
        // it, the weapon test looks up a preference for its entries.
        object->GetFireModeNames(items);
        if (object->OffersAmmo())
        {
            for (AIWeaponInterface* weapon : usable)
            {
                if (Lists(items, weapon->GetName()))
                {
                    considered = true;
                    // Urgency already given by health is kept. With mCollectAmmunition at 0.25, a
                    // clip at 0.2 without spare ammunition is urgent; the same clip with spare
                    // ammunition is not, as the weapon can still be reloaded. The first listed
                    // weapon settles the matter.
                    if (!urgent)
                    {
                        urgent =
                            !weapon->HasSpareAmmo() && weapon->GetClipFraction() < configuration.mCollectAmmunition;
                    }
                    break;
                }
            }
        }
        if (object->OffersWeapon() && resource != nullptr)
        {
            for (const String& item : items)
            {
                const AIWeaponPreference* preference = resource->FindWeaponPreference(item);
                // Strictly above the bar: a weapon rated the same as the best usable one is not
                // worth the walk.
                if (preference != nullptr && preference->mCollect > best)
                {
                    considered = true;
                    urgent = urgent || noUsableWeapon;
                    break;
                }
            }
        }
        // Runs before the waypoint test, which may go through the whole reachable list, so objects
        // that cannot be chosen are dropped cheaply.
        if (!considered || (!urgent && choice.mUrgent))
        {
            continue;
        }
        const Vector3 centre = CentreOf(*object);
        if (!NearReachable(centre, area.mReachable))
        {
            continue;
        }
        const float distance2 = (centre - position).LengthSquared();
        // Nearness alone chooses: a farther urgent object leaves a nearer choice be, but once an urgent object is
        // chosen no other kind is looked at.
        if (distance2 < nearest2)
        {
            nearest2 = distance2;
            choice.mObject = object;
            choice.mUrgent = urgent;
        }
    }
    return choice;
}

// Init gets its area through this virtual method, so a derived class can supply candidates. The
// area passed on here is empty, and the search then chooses nothing.
AICollectableSearchArea AIActionPickCollectableObject::GatherSearchArea(AIAgent& agent)
{
    return GatherCollectableSearchArea(agent);
}

int32_t AIActionPickCollectableObject::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual == nullptr)
    {
        return kFailed;
    }
    AICollectableObject* object = nullptr;
    const AICommand* order = GetFrontCommand(agent);
    // A collect order replaces the search altogether: when it names no collectable object the
    // action reports that and fails, without looking for another one.
    if (order != nullptr && order->mType == AICommand::kCollectObject)
    {
        AISpecialObject* special = AISpecialObjectAccess::Of(order->mSpecialObject);
        object = special != nullptr ? special->AsCollectableObject() : nullptr;
        if (object == nullptr)
        {
            ReportUnder("AI", "%s: the collect order names no collectable object", individual->GetName().GetText());
        }
    }
    else
    {
        object = FindCollectableObject(agent, GatherSearchArea(agent)).mObject;
    }
    // Stored before the null test, so a pick that finds nothing also clears whatever object the
    // individual held before.
    individual->SetSpecialObject(object, String(), 0);
    if (object == nullptr)
    {
        return kFailed;
    }
    individual->SetMovePosition(CentreOf(*object), object->GetNearestWaypoint(String()), AIPosture::Any());
    // Reserve can refuse. The link stored above is then taken back, so that later steps do not
    // work on an object this individual has not reserved.
    if (!object->Reserve(individual))
    {
        individual->SetSpecialObject(nullptr, String(), 0);
        return kFailed;
    }
    return kDone;
}

int32_t AIActionPickCollectableObject::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    // Init does all the work and returns either done or failed, so nothing is left to run here.
    return kDone;
}
