/*
 * Binds a local player's view to its actor and keeps the references that the view works through.
 * SetOwner comes before OnInit, because OnInit derives the hands model, the character objects and
 * the standing pitch range from the owner and skips those steps without one. The owner's character
 * code selects the slot that GetPlayableCharacter reads, and weapon queries go to the actor on
 * each call, so neither is cached here. ReplaceReferences keeps the camera, owner, characters and
 * buddies in step when objects leave or are replaced.
 */
#include "entity/view/FirstPerson.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/AIThreatService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/ImpactEffectsService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/PlayableCharacter.h"
#include "entity/view/PlayableCharacterNames.h"

DROVMARK_DEFINE_CLASS(FirstPerson, CoreObject)
{
    DROVMARK_BASE(AnimationMsgHandler);
    DROVMARK_BASE(StateObject);
    DROVMARK_ATTRIBUTE_CATEGORY("Aim");
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "AimPitchRangeCrouched",
                       DROVMARK_ACCESSORS(GetPitchRangeCrouchedDegrees, SetPitchRangeCrouchedDegrees),
                       FloatRange(-60.0f, 60.0f));
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "AimPitchRangeProne",
                       DROVMARK_ACCESSORS(GetPitchRangeProneDegrees, SetPitchRangeProneDegrees),
                       FloatRange(-20.0f, 20.0f));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

namespace
{

// The attribute's degrees and the radians the view keeps.
constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kRadiansToDegrees = 57.295776f;

// The level's playable-character classes in the order of mCharacters.
const char* const kSlotClassNames[FirstPerson::kCharacterSlots] = {"Kovra", "Corwell", "Velnir", "Yrsel"};

// The slot of a character code; -1 for none.
int SlotOfCharacter(int character)
{
    // Codes and slots run in different orders, so a code cannot index mCharacters directly: Kovra
    // is code 2 but slot 0, while Corwell is code 1 and slot 1.
    switch (character)
    {
        case kCharacterKovra:
            return FirstPerson::kSlotKovra;
        case kCharacterCorwell:
            return FirstPerson::kSlotCorwell;
        case kCharacterVelnir:
            return FirstPerson::kSlotVelnir;
        case kCharacterYrsel:
            return FirstPerson::kSlotYrsel;
        default:
            return -1;
    }
}

} // namespace

FirstPerson::FirstPerson()
    : mHudState(std::make_unique<HudState>()), mDisplayState(std::make_unique<FirstPersonDisplayState>())
{
    // The two range arrays have no initialiser in the class, so these calls give them their first
    // values. They go through the degree setters, which store -60 as about -1.047 radians.
    SetPitchRangeCrouchedDegrees(FloatRange(-60.0f, 60.0f));
    SetPitchRangeProneDegrees(FloatRange(-20.0f, 20.0f));
    // The AI's humanoid body belongs to the view alone: it is made here, outside the level's database, and goes with
    // the view. Until the AI registers the class the player has none.
    if (ClassDescriptor* bodyClass = ClassRegistry::FindClass(String(kAIBodyClass)))
    {
        SendCreateCallback callback(gGlobalContext.mDatabase);
        mAIBody.Reset(ClassRegistry::CreateObject(bodyClass, callback));
    }
}

FirstPerson::~FirstPerson()
{
    mDisplayState.reset();
    // The body may outlive the view in an agent's hands; it must not point at the view's actor then.
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (mAIBody != nullptr && ai != nullptr)
    {
        // Unbinding has to come before the Reset below, which gives up the view's only pointer to
        // the body.
        ai->BindBodyOwner(mAIBody.Get(), nullptr);
    }
    mAIBody.Reset();
    mHudState.reset();
    ClearFlyBySounds();
    mControllers.PopAll();
    // The player's threat knowledge goes with the view.
    if (AIThreatService* ai = AIThreatService::Get())
    {
        ai->ForgetView(this);
    }
}

String FirstPerson::GetName() const
{
    // An empty name counts as no name, and the base class then supplies one.
    return mName.GetLength() != 0 ? mName : CoreObject::GetName();
}

bool FirstPerson::SetName(const String& name)
{
    mName = name;
    return true;
}

void FirstPerson::OnRemovedFromDatabase(ObjectDatabase* database)
{
    CoreObject::OnRemovedFromDatabase(database);
    // A database that is clearing drops its objects by itself, so the view removes its dependants
    // only when it leaves on its own.
    if (database == nullptr || database->IsClearing())
    {
        return;
    }
    // The camera and the character objects are the player's: they go with the view.
    if (mCamera != nullptr)
    {
        database->RemoveObject(mCamera);
    }
    for (CharacterSlot slot : {kSlotCorwell, kSlotKovra, kSlotVelnir, kSlotYrsel})
    {
        if (mCharacters[slot] != nullptr)
        {
            database->RemoveObject(mCharacters[slot].Get());
        }
    }
}

void FirstPerson::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr || oldObject == newObject)
    {
        return;
    }
    // The camera pointer is not counted and would dangle if it were not updated here. A null
    // replacement leaves the view without a camera.
    if (mCamera == oldObject)
    {
        mCamera = newObject;
    }
    if (mOwner.Get() == oldObject)
    {
        // A replacement that is not an Actor leaves the view without an owner, which the owner
        // queries below answer with null, -1, 0 or false.
        mOwner.Reset(newObject != nullptr ? RttiCast<Actor>(newObject) : nullptr);
    }
    for (Counted<PlayableCharacter>& character : mCharacters)
    {
        if (character.Get() == oldObject)
        {
            character.Reset(newObject != nullptr ? RttiCast<PlayableCharacter>(newObject) : nullptr);
        }
    }
    // Walking backwards matters because RemoveBuddy moves the last buddy into the freed place:
    // that one has already been checked, so none is skipped. A buddy is taken out even when a
    // replacement exists.
    for (int i = mBuddies.GetCount() - 1; i >= 0; --i)
    {
        if (mBuddies[i] == oldObject)
        {
            RemoveBuddy(mBuddies[i]);
        }
    }
}

void FirstPerson::SetOwner(Actor* actor)
{
    mOwner.Reset(actor);
    // The AI sees the player through the view's body, which follows the view's actor.
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (mAIBody != nullptr && ai != nullptr)
    {
        ai->BindBodyOwner(mAIBody.Get(), actor);
    }
}

void FirstPerson::OnInit(MsgInit&)
{
    mStance = kStanceStanding;
    mTargetStance = kStanceStanding;
    Actor* owner = mOwner.Get();
    if (owner != nullptr)
    {
        // The hands are the actor's model seen from inside: the same name with "1st" for "3rd".
        String handsName = owner->GetResource() != nullptr ? owner->GetResource()->GetName() : String();
        // A name without "3rd" passes through unchanged, and an owner without a resource gives an
        // empty name.
        handsName.ReplaceAll(String("3rd"), String("1st"));
        LoadHandsModel(handsName);
    }
    // The index stays -1 when no player entry holds this view, and the pad controller is then set
    // with that value.
    int playerIndex = -1;
    if (GameSystemService* game = GameSystemService::Get())
    {
        for (int i = 0; i < game->GetPlayerCount(); ++i)
        {
            if (game->GetPlayerEntry(i).mView == this)
            {
                playerIndex = i;
                break;
            }
        }
    }
    (void)mControllers.SetController(ActorControllerImp::kKindPad, playerIndex, String());
    // The slots must be filled before GetPlayableCharacter is asked, since it only reads them. The
    // character needs its view from here on, for example when Corwell aims from the view matrix.
    FindPlayableCharacters();
    if (PlayableCharacter* character = GetPlayableCharacter())
    {
        character->SetView(this);
    }
    if (owner != nullptr)
    {
        // The hands' events drive the weapons; the actor's own would fire them twice.
        owner->SetAnimationEventsEnabled(false);
        owner->GetOwnAimPitchRange(mOwnerPitchRange[0], mOwnerPitchRange[1]);
    }
    mControllers.Init(this);
    (void)mControllers.SetController(ActorControllerImp::kKindPad, playerIndex, String());
    if (owner != nullptr)
    {
        (void)owner->GetControllers().SetController(ActorControllerImp::kKindPlayerGhost, -1, String());
    }
    mAimAssistTarget = 0;
    StartCharacter();
}

void FirstPerson::LoadHandsModel(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return;
    }
    auto* resource = static_cast<EntityResource*>(
        database->FindObject(&EntityResource::StaticClassDescriptor, name, String(), false));
    // Returning before anything is touched keeps the previous hands model and binding in use when
    // the name finds nothing.
    if (resource == nullptr)
    {
        return;
    }
    mHandsResource.Reset(resource);
    // Installed before it binds: the first state's animation starts through this view's handler, which hands it to
    // the installed binding.
    SetBinding(nullptr);
    SetBinding(std::make_unique<ModelSetBinding>(this));
    ModelSetBinding* hands = GetBinding();
    hands->SetResource(resource);
    hands->ResetPose();
    // The bone index belongs to the skeleton just bound, so it is looked up again after each model
    // change.
    FindCameraBone();
}

void FirstPerson::FindPlayableCharacters()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    const int character = GetOwnerCharacterId();
    // The range test also guards the index below, because code 0 would start the loop at -1. Slots
    // keep what they held when it fails.
    if (database == nullptr || character < kCharacterCorwell || character > kCharacterYrsel)
    {
        return;
    }
    // A player knows the characters from its own on, in the order Corwell, Kovra, Velnir, Yrsel.
    static const CharacterSlot kOrder[] = {kSlotCorwell, kSlotKovra, kSlotVelnir, kSlotYrsel};
    // The codes from 1 to 4 follow kOrder, so code minus one is the starting place: Velnir, code
    // 3, starts at 2 and fills the Velnir and Yrsel slots. Slots of earlier characters are not
    // touched.
    for (int i = character - 1; i < kCharacterSlots; ++i)
    {
        const CharacterSlot slot = kOrder[i];
        ClassDescriptor* characterClass = ClassRegistry::FindClass(String(kSlotClassNames[slot]));
        CoreObject* found = characterClass != nullptr ? database->FindFirstObjectOfClass(characterClass) : nullptr;
        // A class that is not registered, or has no object in the level, sets its slot to null, so
        // callers test the result of GetPlayableCharacter.
        mCharacters[slot].Reset(found != nullptr ? RttiCast<PlayableCharacter>(found) : nullptr);
    }
}

PlayableCharacter* FirstPerson::GetPlayableCharacter() const
{
    const int slot = SlotOfCharacter(GetOwnerCharacterId());
    return slot >= 0 ? mCharacters[slot].Get() : nullptr;
}

int FirstPerson::GetOwnerCharacterId() const
{
    return mOwner != nullptr ? mOwner->GetCharacter() : kCharacterNone;
}

void FirstPerson::StartCharacter()
{
    if (PlayableCharacter* character = GetPlayableCharacter())
    {
        character->RegisterSounds();
    }
    // The materials' footstep and impact sounds are registered with the view's own actor: it is the listener whose
    // sound list the player keeps for the level.
    if (ImpactEffectsService* impacts = ImpactEffectsService::Get(); impacts != nullptr && mOwner != nullptr)
    {
        impacts->RegisterSounds(mOwner.Get());
    }
}

WeaponInstanceService* FirstPerson::GetCurrentWeapon() const
{
    return mOwner != nullptr ? mOwner->GetCurrentWeapon() : nullptr;
}

int FirstPerson::GetOwnerWeaponIndex() const
{
    return mOwner != nullptr ? mOwner->GetCurrentWeaponIndex() : -1;
}

int FirstPerson::GetWeaponCount() const
{
    return mOwner != nullptr ? mOwner->GetWeaponCount() : 0;
}

WeaponInstanceService* FirstPerson::GetWeapon(int index) const
{
    // An index outside the actor's list answers null, so the -1 that GetOwnerWeaponIndex gives
    // without an owner can be passed in directly.
    return mOwner != nullptr && index >= 0 && index < mOwner->GetWeaponCount() ? mOwner->GetWeapon(index) : nullptr;
}

WeaponFunctionService* FirstPerson::GetFireMode(int index) const
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    return weapon != nullptr ? weapon->FindFireMode(index) : nullptr;
}

bool FirstPerson::IsOwnerAlive() const
{
    return mOwner != nullptr && mOwner->IsAlive();
}

FirstPerson* FirstPerson::FindForActor(CoreObject* actor)
{
    auto* entity = actor != nullptr ? RttiCast<Entity>(actor) : nullptr;
    GameSystemService* game = GameSystemService::Get();
    // The player flag is tested first, so other entities are turned away without a walk over the
    // player entries.
    if (entity == nullptr || (entity->GetFlags() & kEntityPlayer) == 0 || game == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < game->GetPlayerCount(); ++i)
    {
        CoreObject* viewObject = game->GetPlayerEntry(i).mView;
        auto* view = viewObject != nullptr ? RttiCast<FirstPerson>(viewObject) : nullptr;
        if (view != nullptr && view->GetOwner() == actor)
        {
            return view;
        }
    }
    return nullptr;
}

int FirstPerson::AddBuddy(Actor* buddy)
{
    // An index is only good until the next removal, which may move the last buddy to another
    // place.
    int index = mBuddies.Find(buddy);
    if (index < 0)
    {
        index = mBuddies.GetCount();
        mBuddies.Add(buddy);
    }
    return index;
}

void FirstPerson::RemoveBuddy(Actor* buddy)
{
    const int index = mBuddies.Find(buddy);
    if (index < 0)
    {
        return;
    }
    // Order is not kept: removing A from A, B, C leaves C, B. When the buddy is itself the last,
    // it is copied onto itself and the count drops by one.
    mBuddies[index] = mBuddies.GetLast();
    mBuddies.SetCount(mBuddies.GetCount() - 1);
}

void FirstPerson::AddNotification(const String& text, float a, float b, float c)
{
    HudState::Notification notification;
    notification.mText = text;
    notification.mValues[0] = a;
    notification.mValues[1] = b;
    notification.mValues[2] = c;
    mHudState->mNotifications.Add(notification);
}

void FirstPerson::ResetState()
{
    // Pending events go together with the mask that would clear them; a leftover bit in
    // mFlags2Clear could otherwise drop an event raised after the reset.
    mFlags = 0;
    mFlags2 = 0;
    mFlags2Clear = 0;
    mFiringAllowed = 1;
    mFiringNext = 1;
    mFiringCountdown = 0;
    // The stance goes through SetStance so that a change still running ends too, instead of
    // finishing after the reset.
    SetStance(kStanceStanding);
    ClearFlyBySounds();
    mFlyBySpeeds.Clear(false);
    mRestrictCamera = 0;
    mAimAssistTarget = 0;
    mHandsPitch = 0.0f;
    mHandsYaw = 0.0f;
    mReloadStage = 0;
    mViewKicks.Clear(false);
}

ControlState& FirstPerson::GetControlState()
{
    if (ActorControllerImp* top = mControllers.GetTop())
    {
        return top->GetControlState();
    }
    ControlState& shared = ActorControllerImp::GetSharedControlState();
    // The fallback state is shared and reset on each call, so what a caller writes into it while
    // the stack is empty does not last until the next call.
    shared.Reset();
    return shared;
}

FloatRange FirstPerson::GetPitchRangeCrouchedDegrees() const
{
    // Converting back from radians can differ from the degrees that were set in the last digits,
    // so compare with a tolerance.
    return FloatRange(mPitchRangeCrouched[0] * kRadiansToDegrees, mPitchRangeCrouched[1] * kRadiansToDegrees);
}

void FirstPerson::SetPitchRangeCrouchedDegrees(const FloatRange& degrees)
{
    mPitchRangeCrouched[0] = degrees.mMinimum * kDegreesToRadians;
    mPitchRangeCrouched[1] = degrees.mMaximum * kDegreesToRadians;
}

FloatRange FirstPerson::GetPitchRangeProneDegrees() const
{
    return FloatRange(mPitchRangeProne[0] * kRadiansToDegrees, mPitchRangeProne[1] * kRadiansToDegrees);
}

void FirstPerson::SetPitchRangeProneDegrees(const FloatRange& degrees)
{
    mPitchRangeProne[0] = degrees.mMinimum * kDegreesToRadians;
    mPitchRangeProne[1] = degrees.mMaximum * kDegreesToRadians;
}

void FirstPerson::SetCamera(CoreObject* camera, float fieldOfViewDegrees, float aspect)
{
    // Only the pointer is stored, without a count; ReplaceReferences and OnRemovedFromDatabase
    // rely on it being current.
    mCamera = camera;
    mCameraFieldOfView = fieldOfViewDegrees;
    mCameraAspect = aspect;
}

float AngleDifference(float a, float b)
{
    // Headings in [0, 360) differ by less than a full turn, so one correction is enough: from 350
    // to 10 the difference is -340, which becomes 20, and from 10 to 350 it is 340, which becomes
    // -20. Headings outside that range could need more than one.
    float turn = b - a;
    if (turn >= 180.0f)
    {
        turn -= 360.0f;
    }
    else if (turn <= -180.0f)
    {
        turn += 360.0f;
    }
    return turn;
}
