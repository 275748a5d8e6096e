/*
 * Fires when somebody close to an object, and looking at it, presses the action button.
 * CanActivate is the one test of who may do so, checking faction, character, distance, view cone
 * and line of sight in turn. EvaluateInput uses it twice: for nearby players, to show the prompt,
 * and for the entities in the trigger manager's press list, to pick the instigator. The scheduling
 * methods set the time to the next check from how soon an entity could arrive within
 * mTriggerDistance.
 */
#include "level/triggers/ActionButtonTrigger.h"

#include "base/math/Box.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeTypes.h"
#include "core/world/WorldNode.h"
#include "entity/actor/Actor.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "mesh/drawable/DrawableObject.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/TriggerManager.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(ActionButtonTrigger, Trigger)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Trigger Options");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Object", WorldNode, DROVMARK_ACCESSORS(GetObject, SetObject));
    DROVMARK_BOOL_ATTRIBUTE("LineOfSightCheck", mLineOfSightCheck, true);
    DROVMARK_FLOAT_ATTRIBUTE("Trigger Distance", mTriggerDistance, 1.0f);
    // The four faction attributes are bits of one mask, which is tested directly against an
    // entity's flags; by default only the player's bit is set.
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByPlayer", DROVMARK_MEMBER(mTriggeredBy), kByPlayer, kByPlayer);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByFriendly", DROVMARK_MEMBER(mTriggeredBy), kByFriendly, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByEnemy", DROVMARK_MEMBER(mTriggeredBy), kByEnemy, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("TriggeredByNeutral", DROVMARK_MEMBER(mTriggeredBy), kByNeutral, 0);
    DROVMARK_BOOL_ATTRIBUTE("Corwell", mCorwell, true);
    DROVMARK_BOOL_ATTRIBUTE("Kovra", mKovra, false);
    DROVMARK_BOOL_ATTRIBUTE("Velnir", mVelnir, false);
    DROVMARK_BOOL_ATTRIBUTE("Yrsel", mYrsel, false);
}

ActionButtonTrigger::ActionButtonTrigger() = default;
ActionButtonTrigger::~ActionButtonTrigger() = default;

int ActionButtonTrigger::CharacterNumber(uint32_t flags)
{
    // The first matching flag decides, in this fixed order; 0 means none of the four.
    if ((flags & kEntityCorwell) != 0)
    {
        return 1;
    }
    if ((flags & kEntityKovra) != 0)
    {
        return 2;
    }
    if ((flags & kEntityVelnir) != 0)
    {
        return 3;
    }
    if ((flags & kEntityYrsel) != 0)
    {
        return 4;
    }
    return 0;
}

bool ActionButtonTrigger::AllowsCharacter(int number) const
{
    switch (number)
    {
        case 1:
            return mCorwell;
        case 2:
            return mKovra;
        case 3:
            return mVelnir;
        case 4:
            return mYrsel;
        default:
            // Number 0 passes, so an actor with no character flag is not held back by the four
            // switches.
            return true;
    }
}

Vector3 ActionButtonTrigger::GetObjectPosition() const
{
    // Needs mObject to be set; the callers test it first.
    return mObject->GetWorldTransform().GetTranslation();
}

void ActionButtonTrigger::OnTriggered(Entity*, Trigger*, int) {}

bool ActionButtonTrigger::CanActivate(Entity* entity)
{
    if (entity == nullptr || !mObject || (mTriggeredBy & entity->GetFlags()) == 0)
    {
        return false;
    }
    auto* actor = RttiCast<Actor>(entity);
    // The four character switches apply only to an actor with a first-person view; other entities
    // are judged by faction alone.
    if ((mTriggeredBy & kByPlayer) != 0 && actor != nullptr && FirstPerson::FindForActor(actor) != nullptr &&
        !AllowsCharacter(CharacterNumber(entity->GetFlags())))
    {
        return false;
    }
    Box box;
    if (auto* drawable = RttiCast<DrawableObject>(mObject.Get()))
    {
        drawable->GetBounds(box);
    }
    else
    {
        const Vector3 position = GetObjectPosition();
        const Vector3 half(kPlainObjectHalfSize, kPlainObjectHalfSize, kPlainObjectHalfSize);
        box = Box(position - half, position + half);
    }
    // Only an actor has a view cone to look along.
    if (actor == nullptr)
    {
        return false;
    }
    const ActorEyeInfo& eye = actor->GetEyeInfo();
    // Measured from the eye to the nearest point of the box, less the entity's radius: with a
    // distance of 1.0 and a radius of 0.5, an eye 1.4 away gives 0.9 and passes.
    if (std::sqrt(box.DistanceSquared(eye.mPosition)) - entity->GetRadius() > mTriggerDistance)
    {
        return false;
    }
    const Vector3 centre = (box.mMin + box.mMax) * 0.5f;
    // A quarter of the diagonal, half the radius of a sphere around the whole box, so the view
    // must come nearer the middle. A box of 2 by 2 by 1 has a diagonal of 3 and gives 0.75.
    const float radius = (box.mMax - box.mMin).Length() * 0.25f;
    const Vector3 v = centre - eye.mPosition;
    const float along = Vector3::Dot(v, eye.mDirection);
    if (along < 0.0f)
    {
        return false;
    }
    // Rounding can push the difference slightly below 0 when the centre lies straight ahead; the
    // max keeps the root from giving NaN.
    const float across = std::sqrt(std::max(Vector3::Dot(v, v) - along * along, 0.0f));
    // The left side is the signed distance from the centre to the cone's surface, negative inside.
    // With a half angle of 30 degrees, a centre 2 ahead and 1.5 aside gives about 1.3 - 1.0 = 0.3,
    // which passes for a radius of 0.75.
    if (across * eye.mHalfAngleCos - along * eye.mHalfAngleSin > radius)
    {
        return false;
    }
    if (mLineOfSightCheck)
    {
        if (CollisionWorld* world = CollisionWorld::GetCurrent())
        {
            HitResultLine hit;
            const CollisionFilter filter(kSightBlockers);
            // One hit is enough to refuse, so there is room for just one. With no collision world
            // the sight check is passed.
            if (world->QueryLine(Segment(eye.mPosition, centre), &hit, 1, filter) > 0)
            {
                return false;
            }
        }
    }
    return true;
}

bool ActionButtonTrigger::EvaluateInput()
{
    if (!mObject || !mEnabled)
    {
        mInstigator = nullptr;
        return false;
    }
    Array<Entity*> players;
    TriggerManager::QueryEntitiesForTrigger(Sphere(GetObjectPosition(), mTriggerDistance), players, kByPlayer, true);
    for (Entity* player : players)
    {
        FirstPerson* view = FirstPerson::FindForActor(player);
        const int number = CharacterNumber(player->GetFlags());
        // Number 0 is refused here by itself, because AllowsCharacter would let it through. The
        // query asks for players whatever the mask says; CanActivate then applies the mask.
        if (view == nullptr || number == 0 || !AllowsCharacter(number) || !CanActivate(player))
        {
            continue;
        }
        if (HudState* hud = view->GetHudState())
        {
            (void)hud->SetActionPrompt(kActionPrompt);
        }
    }
    if (TriggerManager* manager = TriggerManager::GetCurrent())
    {
        for (const Counted<Entity>& press : manager->GetPressList())
        {
            if (CanActivate(press.Get()))
            {
                // The first press in list order that passes becomes the instigator, and later ones
                // are not looked at.
                mInstigator = press.Get();
                return true;
            }
        }
    }
    return false;
}

void ActionButtonTrigger::ScheduleNextCheck()
{
    if (mCheckNow)
    {
        mCheckTimer = 0.0f;
        return;
    }
    if (!mObject)
    {
        // With no object there is no place to arrive at.
        mCheckTimer = kNeverDue;
        return;
    }
    const Vector3 position = GetObjectPosition();
    const Sphere reach(position, mTriggerDistance);
    Array<Entity*> nearby;
    // Somebody already in reach makes the wait 0 whoever else is about: the small query answers it without the wide
    // one, which would only add entities to a minimum that cannot go below 0.
    TriggerManager::QueryEntitiesForTrigger(reach, nearby, mTriggeredBy, true);
    if (nearby.GetCount() != 0 && AreaTrigger::ArrivalTime(reach, nearby) <= 0.0f)
    {
        mCheckTimer = 0.0f;
        return;
    }
    TriggerManager::QueryEntitiesForTrigger(Sphere(position, kEstimateRadius), nearby, mTriggeredBy, true);
    mCheckTimer = AreaTrigger::ArrivalTime(reach, nearby);
}

void ActionButtonTrigger::ScheduleForEntities(float& timer, const Array<Entity*>& entities)
{
    // With no entities or no object, the caller's timer keeps its value.
    if (entities.GetCount() != 0 && mObject)
    {
        timer = AreaTrigger::ArrivalTime(Sphere(GetObjectPosition(), mTriggerDistance), entities);
    }
}

void ActionButtonTrigger::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Trigger::ReplaceReferences(oldObject, newObject);
    // The null test keeps an unset mObject from matching. A replacement that is no WorldNode
    // empties the reference, and the trigger can then no longer fire.
    if (oldObject != nullptr && static_cast<CoreObject*>(mObject.Get()) == oldObject)
    {
        mObject.Reset(RttiCast<WorldNode>(newObject));
    }
}
