/*
 * Offers a box in the level as a place to crawl. OnInit builds the crawl box from the world
 * transform, and InteractionHook3 hands it out in a placement. InteractionHook4 uses that
 * placement to tell whether the user could crawl now, and InteractionHook5 starts a CrawlAction on
 * a press of the use button. ChooseCrawlWeapon serves the check, FindCrawlState and the action
 * alike, so that they agree on the weapon.
 */
#include "level/use/CrawlAreaInstance.h"

#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSet.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "level/use/CrawlAction.h"
#include "level/use/CrawlAreaResource.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"

namespace
{

// The crawl box reaches this far above the area's own.
constexpr float kHeadroom = 0.1f;

} // namespace

bool IsCrawlWeaponType(int32_t type)
{
    return type == 15 || type == 4 || type == 16 || type == 17 || type == 5;
}

DROVMARK_DEFINE_CLASS(CrawlAreaInstance, UseArea)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", CrawlAreaResource, DROVMARK_MEMBER(mResource));
}

CrawlAreaInstance::CrawlAreaInstance()
{
    SetUsableAs(kUsableAsCrawl);
}

CrawlAreaInstance::~CrawlAreaInstance() = default;

void CrawlAreaInstance::SetResource(CrawlAreaResource* resource)
{
    mResource.Reset(resource);
}

void CrawlAreaInstance::OnInit(MsgInit& message)
{
    UseArea::OnInit(message);
    // The transform is read once here and nothing below refreshes the box, so a later move of the
    // area does not reach it.
    const Matrix4x4 placement = GetWorldTransform();
    for (int row = 0; row < 3; ++row)
    {
        mCrawlBox.mAxes[row] = placement.GetRow3(row);
    }
    mCrawlBox.mCentre = placement.GetTranslation();
    // The centre stays where it is, so the box grows at both ends of its third axis: a half extent
    // of 0.5 becomes 0.6, and the box is 1.2 high instead of 1.0.
    mCrawlBox.mHalfExtents = mExtents + Vector3(0.0f, 0.0f, kHeadroom);
}

void CrawlAreaInstance::Precache(StreamingRequest* request)
{
    if (request != nullptr && mResource)
    {
        request->Submit(mResource.Get());
    }
}

bool CrawlAreaInstance::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (user == nullptr || (user->GetCanUse() & kUsableAsCrawl) == 0)
    {
        return false;
    }
    placement.mPrompt = kUseKind;
    placement.mUseBox = mCrawlBox;
    placement.mRequiredHeading = 0.0f;
    placement.mHeadingTolerance = UsePlacement::kAnyHeading;
    // InteractionHook4 reads this as a mask: the actor's stance must share a bit with it.
    placement.mUseCode = kCrouchedOrStanding;
    return true;
}

bool CrawlAreaInstance::InteractionHook4(Entity* user, int)
{
    auto* actor = user != nullptr ? RttiCast<Actor>(user) : nullptr;
    if (!IsAlive() || !mEnabled || actor == nullptr || actor->GetCharacter() != kKovra)
    {
        return false;
    }
    WeaponInstanceService* first = actor->GetWeaponCount() > 0 ? actor->GetWeapon(0) : nullptr;
    // A hand grenade refuses the crawl only when it is at index 0 and that index is current; one
    // that is merely carried does not.
    if (first != nullptr && first->GetWeaponType() == kHandGrenade && actor->GetCurrentWeaponIndex() == 0)
    {
        return false;
    }
    UsePlacement placement;
    if (!InteractionHook3(user, placement))
    {
        return false;
    }
    auto* humanoid = RttiCast<HumanoidActor>(actor);
    // An actor that is not a humanoid gets stance 0, which shares no bit with any mask and so is
    // refused below.
    const int32_t stance = humanoid != nullptr ? humanoid->GetStance() : 0;
    if ((stance & placement.mUseCode) == 0 ||
        !(HeadingGap(actor->GetYaw(), placement.mRequiredHeading) < placement.mHeadingTolerance) ||
        !OrientedBox::Contains(placement.mUseBox, actor->GetPosition()))
    {
        return false;
    }
    if (ChooseCrawlWeapon(*actor) != -1)
    {
        return true;
    }
    String name;
    int weapon = -1;
    // Without a crawl weapon the hands alone must do: FindCrawlState has to find their model set,
    // and it refuses an actor that lacks the local player flag.
    return FindCrawlState(*actor, kCrawlKind, name, weapon) && UseHandsAnimation::Get().HasModelSet(*actor, name, true);
}

ActorAction* CrawlAreaInstance::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    auto* humanoid = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    UsePlacement placement;
    // The button must be down now and up before, so holding it does not start one crawl after
    // another. The null test of the humanoid has to stay ahead of the calls on it. Stance, heading
    // and position are not tested here but in InteractionHook4.
    if (kind == 0 || state.mUseButton.mDown == 0 || state.mUseButton.mWasDown != 0 || humanoid == nullptr ||
        (humanoid->GetFlags() & kEntityPlayer) == 0 || static_cast<uint32_t>(kind) != kUsableAsCrawl ||
        humanoid->GetCharacter() != kKovra || !InteractionHook3(user, placement) || humanoid->GetBinding() == nullptr)
    {
        return nullptr;
    }
    // The constructor changes stance and animation state at once, so every refusal has to come
    // before this line.
    return new CrawlAction(humanoid, this);
}

int CrawlAreaInstance::ChooseCrawlWeapon(Actor& actor)
{
    // An empty hand also returns the current index, so a result other than -1 does not promise a
    // weapon there; FindCrawlState checks for null for that reason.
    WeaponInstanceService* current = actor.GetCurrentWeapon();
    if (current == nullptr || IsCrawlWeaponType(current->GetWeaponType()))
    {
        return actor.GetCurrentWeaponIndex();
    }
    // Searched from the end, so the highest index wins: with suitable weapons at 1 and 3 and
    // neither in hand, 3 is chosen.
    for (int index = actor.GetWeaponCount() - 1; index >= 0; --index)
    {
        WeaponInstanceService* weapon = actor.GetWeapon(index);
        if (weapon != nullptr && IsCrawlWeaponType(weapon->GetWeaponType()))
        {
            return index;
        }
    }
    return -1;
}

bool CrawlAreaInstance::FindCrawlState(Actor& actor, int kind, String& name, int& weaponIndex)
{
    // Both outputs are reset first, so a refusal leaves an empty name and -1.
    name = String();
    weaponIndex = -1;
    if ((actor.GetFlags() & kEntityLocalPlayer) == 0)
    {
        return false;
    }
    const String prefix = LookupKindName(kind);
    const int weapon = ChooseCrawlWeapon(actor);
    weaponIndex = weapon;
    String wanted;
    if (weapon == -1)
    {
        wanted = prefix + String("Hands");
        weaponIndex = actor.GetCurrentWeaponIndex();
    }
    else
    {
        WeaponInstanceService* held = actor.GetWeapon(weapon);
        wanted = prefix + (held != nullptr ? held->GetResourceName() : String());
    }
    if (!UseHandsAnimation::Get().HasModelSet(actor, wanted, false))
    {
        // The index was already written above and has to be taken back; the name is still empty,
        // because the wanted one stays local until its model set is found.
        weaponIndex = -1;
        return false;
    }
    name = wanted;
    return true;
}
