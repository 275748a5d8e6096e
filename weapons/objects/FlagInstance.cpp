/*
 * Runs a capture-the-flag objective: an actor takes the flag, it follows the carrier's body, and
 * it ends up lying on the ground or held by a home base. An interaction leads to a grab, which
 * builds a carry record that the flag owns and updates each frame until the record reports that it
 * is finished. State, faction bits and the link between flag and base are shared by both sides,
 * and the mesh depends on them, so faction bits are usually set before the state. Authoritative
 * machines decide and send events; others replay those events through the remote entry points.
 */
#include "weapons/objects/FlagInstance.h"

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/ActorStatisticsService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/InGameNotificationsService.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/DrawList.h"
#include "sound/SoundResource.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/objects/GamePlayInfoService.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/objects/ObjectiveNotice.h"
#include "weapons/objects/QJLocalizerService.h"

#include <cfloat>
#include <cmath>

DROVMARK_DEFINE_CLASS(FlagResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Neutral Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh", StaticMeshResource, DROVMARK_MEMBER(mNeutralMesh));
    DROVMARK_ATTRIBUTE_CATEGORY("UCF Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh Standing", StaticMeshResource, DROVMARK_MEMBER(mUcfStandingMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh Carried", StaticMeshResource, DROVMARK_MEMBER(mUcfCarriedMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("GrabSound", SoundResource, DROVMARK_MEMBER(mUcfGrabSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("DropSound", SoundResource, DROVMARK_MEMBER(mUcfDropSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("WinSound", SoundResource, DROVMARK_MEMBER(mUcfWinSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Draskari Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh Standing", StaticMeshResource, DROVMARK_MEMBER(mDraskariStandingMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh Carried", StaticMeshResource, DROVMARK_MEMBER(mDraskariCarriedMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("GrabSound", SoundResource, DROVMARK_MEMBER(mDraskariGrabSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("DropSound", SoundResource, DROVMARK_MEMBER(mDraskariDropSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("WinSound", SoundResource, DROVMARK_MEMBER(mDraskariWinSound));
}

DROVMARK_DEFINE_CLASS(FlagInstance, UseArea)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // Goes through accessors because the setter only stores the resource; the faction bits stay
    // untouched until OnInit makes the flag neutral.
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", FlagResource,
                                          DROVMARK_ACCESSORS(GetResourceAttribute, SetResourceAttribute));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_SCRIPT_METHOD(IsCarriedBy, "o{Actor}", "b");
    DROVMARK_SCRIPT_METHOD(CanBeCollected, "o{Actor}", "b");
    DROVMARK_SCRIPT_METHOD(SetDescription, "s", "");
    DROVMARK_SCRIPT_METHOD(GetDescription, "", "s");
}

namespace
{

// Offline every machine decides: only a running game system can say otherwise.
bool IsAuthoritative()
{
    GameSystemService* game = GameSystemService::Get();
    return game == nullptr || game->IsAuthoritative();
}

// Lets Grab tell a replayed event from a local request. Without a notification service nothing can
// be replayed, so the answer is false.
bool IsApplyingRemoteEvent()
{
    InGameNotificationsService* notifications = InGameNotificationsService::Get();
    return notifications != nullptr && notifications->IsApplyingRemoteEvent();
}

GameSoundPlayerService* SoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

// The count may be negative: a capture adds 1 and a grab out of a base takes 1 away again. Without
// a game info service the change is dropped.
void AddObjectives(uint32_t faction, int32_t count)
{
    if (GamePlayInfoService* game = GamePlayInfoService::Get())
    {
        (void)game->AddObjectives(faction, count);
    }
}

uint32_t FactionOf(const Entity* entity)
{
    return entity->GetFlags() & kEntityFactionMask;
}

HumanoidActor* AsHumanoid(Entity* entity)
{
    return RttiCast<HumanoidActor>(entity);
}

void PlayOn(Actor* actor, SoundResource* sound)
{
    // Either pointer may be null: neutral sides have no sounds and a resource may leave one unset,
    // so callers pass lookup results straight in.
    if (actor != nullptr && sound != nullptr)
    {
        actor->PlaySound(sound, FlagInstance::kSoundGroup);
    }
}

// Both boxes filled and meeting on all three axes, bounds included.
bool BoxesMeet(const Box& a, const Box& b)
{
    // Touching counts as meeting. On x, a box from 0 to 1 and one from 1 to 2 pass because 1 <= 1,
    // while one starting at 1.5 fails. One separated axis is enough to refuse.
    return a.mMin.x <= b.mMax.x && b.mMin.x <= a.mMax.x && a.mMin.y <= b.mMax.y && b.mMin.y <= a.mMax.y &&
           a.mMin.z <= b.mMax.z && b.mMin.z <= a.mMax.z;
}

Quaternion OrientationOf(const Matrix4x4& matrix)
{
    Quaternion orientation;
    orientation.FromMatrix4x4(matrix);
    return orientation;
}

} // namespace

// FlagResource.

CoreObject* FlagResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* flag = RttiCast<FlagInstance>(ClassRegistry::CreateObject(&FlagInstance::StaticClassDescriptor, callback));
    if (flag == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(flag);
    }
    // The resource is handed over here because the new object starts without one; the same call
    // makes the flag neutral. With addToDatabase false or no database, the flag is returned
    // without being added here.
    flag->SetResource(this);
    return flag;
}

StaticMeshResource* FlagResource::GetMesh(uint32_t faction, bool carried) const
{
    // The mask allows callers to pass a whole flag word, as GetCurrentMesh does. The carried
    // argument has no effect on a neutral flag, which has a single mesh. The result can be null
    // when the chosen reference is unset.
    switch (faction & kEntityFactionMask)
    {
        case kEntityUCF:
            return carried ? mUcfCarriedMesh.Get() : mUcfStandingMesh.Get();
        case kEntityDraskari:
            return carried ? mDraskariCarriedMesh.Get() : mDraskariStandingMesh.Get();
        default:
            return mNeutralMesh.Get();
    }
}

SoundResource* FlagResource::GetGrabSound(uint32_t faction) const
{
    // Accepts a whole flag word as well. A side other than UCF or Draskari gives null, which
    // PlayOn ignores.
    const uint32_t side = faction & kEntityFactionMask;
    return side == kEntityUCF ? mUcfGrabSound.Get() : side == kEntityDraskari ? mDraskariGrabSound.Get() : nullptr;
}

SoundResource* FlagResource::GetDroppedSound(uint32_t faction) const
{
    const uint32_t side = faction & kEntityFactionMask;
    return side == kEntityUCF ? mUcfDropSound.Get() : side == kEntityDraskari ? mDraskariDropSound.Get() : nullptr;
}

SoundResource* FlagResource::GetWinSound(uint32_t faction) const
{
    const uint32_t side = faction & kEntityFactionMask;
    return side == kEntityUCF ? mUcfWinSound.Get() : side == kEntityDraskari ? mDraskariWinSound.Get() : nullptr;
}

void FlagResource::RequestStreaming(StreamingRequest* request, const Matrix4x4&, const Box&)
{
    if (request == nullptr)
    {
        return;
    }
    // The transform and bounds take no part, so the same meshes are requested wherever the flag
    // stands. References left unset are skipped.
    for (StaticMeshResource* mesh : {mNeutralMesh.Get(), mUcfStandingMesh.Get(), mUcfCarriedMesh.Get(),
                                     mDraskariStandingMesh.Get(), mDraskariCarriedMesh.Get()})
    {
        if (mesh != nullptr)
        {
            request->Submit(mesh);
        }
    }
}

// FlagCarrier.

FlagCarrier::FlagCarrier(FlagInstance* flag, Actor* carrier) : mFlag(flag), mCarrier(carrier) {}

FlagCarrier::~FlagCarrier()
{
    Detach();
    mBases.Clear(false);
}

void FlagCarrier::EndRemotely()
{
    // Changes only the record. mEnded lets Update finish the carry on a machine that isn't
    // authoritative, and leaving kCarrying stops the next update from pulling the flag back to the
    // carrier's body after the event has placed it.
    mEnded = true;
    mCarryState = kEnding;
}

// Reached from both End and the destructor. The first call clears both references, so a second one
// finds no carrier and can't drop the flag or send the event twice.
void FlagCarrier::Detach()
{
    FlagInstance* flag = mFlag.Get();
    if (Actor* carrier = mCarrier.Get())
    {
        if (HumanoidActor* humanoid = AsHumanoid(carrier))
        {
            humanoid->SetCarriedFlag(nullptr);
        }
        // After a normal finish the state is already Lying or InBase, so nothing is dropped here.
        // It is still Carried only when the carry is cut short, for example when the carrier or
        // the flag is removed.
        if (flag != nullptr && flag->GetState() == FlagState::Carried)
        {
            flag->SetState(FlagState::Lying);
            flag->SetFactionBits(FlagInstance::kNeutral);
            if (IsAuthoritative())
            {
                if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
                {
                    notifications->SendFlagDroppedEvent(flag);
                }
                flag->ShowNotice(FlagInstance::kDroppedNotice);
            }
        }
    }
    mCarrier = nullptr;
    mFlag = nullptr;
    mActive = false;
}

// Works in three steps: move the flag, decide on authoritative machines whether the carry ends,
// then finish an ending carry. A decision and its finish happen in the same call, so a carrier
// found dead goes from kCarrying through kEnding to kFinished at once. Returning false tells the
// owning flag to destroy this record.
bool FlagCarrier::Update(float)
{
    FlagInstance* flag = mFlag.Get();
    Actor* carrier = mCarrier.Get();
    if (flag == nullptr || carrier == nullptr)
    {
        mActive = false;
        return false;
    }
    // Placing the flag comes before the base test, so the test is made for this frame's position
    // and not the last one. It runs on every machine, which keeps the flag on the body without
    // position events.
    if (mCarryState == kCarrying)
    {
        Matrix4x4 world = carrier->GetWorldTransform();
        const ModelSetBinding* binding = carrier->GetBinding();
        // A bone of -1, which is also the default, leaves the carrier's own transform in use.
        if (mBone != -1 && binding != nullptr)
        {
            // The bone's matrix is relative to the carrier: row vectors go through it first.
            world = Matrix4x4::Multiply(binding->GetBoneMatrix(mBone), world);
        }
        (void)flag->Teleport(world.GetTranslation(), OrientationOf(world), true);
    }
    const bool authoritative = IsAuthoritative();
    InGameNotificationsService* notifications = InGameNotificationsService::Get();
    if (authoritative && mCarryState == kCarrying)
    {
        // Death is tested before the bases, so a carrier that dies inside its base drops the flag
        // and doesn't score.
        if (!carrier->IsAlive())
        {
            mCarryState = kEnding;
            // The flag turns neutral before the event and the notice go out. Its home base was
            // cleared by the grab, and that null is what makes the finishing step below treat this
            // as a drop.
            flag->SetFactionBits(FlagInstance::kNeutral);
            if (notifications != nullptr)
            {
                notifications->SendFlagDroppedEvent(flag);
            }
            flag->ShowNotice(FlagInstance::kDroppedNotice);
        }
        else
        {
            for (const Counted<HomeBaseInstance>& held : mBases)
            {
                HomeBaseInstance* base = held.Get();
                // A counted reference may be empty, so it is skipped like a base the flag hasn't
                // reached. The list was filled at the grab with bases friendly to the carrier, so
                // no side check is needed here.
                if (base == nullptr || !base->IsInside(*flag))
                {
                    continue;
                }
                // Must come before the statistics, the event and the notice: it gives the flag the
                // base's faction, which the notice below reads, and sets the home base that marks
                // this ending as a capture.
                flag->SetHomeBase(base);
                mCarryState = kEnding;
                if (ActorStatisticsService* statistics = carrier->GetStatistics())
                {
                    MsgFlag won;
                    (void)statistics->SendMessage(won);
                }
                AddObjectives(base->GetFaction(), 1);
                if (notifications != nullptr)
                {
                    notifications->SendFlagCapturedEvent(flag, base);
                }
                flag->ShowNotice((FactionOf(flag) == kEntityDraskari) ? FlagInstance::kDraskariSecuredNotice
                                                                      : FlagInstance::kUcfSecuredNotice);
                // Stops at the first base reached, so one carry scores once even where two bases
                // overlap.
                break;
            }
        }
    }
    // Authoritative machines finish as soon as the state is kEnding. Others get in only after
    // EndRemotely has set mEnded, so they never end a living carry by their own judgement.
    if (mEnded || authoritative)
    {
        if (mCarryState == kEnding)
        {
            if (HumanoidActor* humanoid = AsHumanoid(carrier))
            {
                humanoid->SetCarriedFlag(nullptr);
            }
            FlagResource* resource = flag->GetResource();
            // The side comes from the carrier and not from the flag, because a dropped flag is
            // already neutral and would have no sound.
            const uint32_t side = FactionOf(carrier);
            // The home base tells the two endings apart: null means dropped, set means secured.
            // This relies on Grab having cleared the old base when the carry began.
            if (flag->GetHomeBase() == nullptr)
            {
                flag->SetState(FlagState::Lying);
                PlayOn(carrier, resource != nullptr ? resource->GetDroppedSound(side) : nullptr);
            }
            else
            {
                flag->SetState(FlagState::InBase);
                PlayOn(carrier, resource != nullptr ? resource->GetWinSound(side) : nullptr);
            }
            mActive = false;
            mCarryState = kFinished;
        }
        mEnded = false;
    }
    return mActive;
}

// FlagInstance.

FlagInstance::FlagInstance()
{
    mEntityFlags |= kEntityObject;
    // Adds the use kind to the bits already there, so kinds set by the base class are kept.
    SetUsableAs(GetUsableAs() | kUseKind);
}

FlagInstance::~FlagInstance()
{
    ForgetByAI();
    // The base is released only if it still names this flag; it may have taken another one since,
    // and clearing that would orphan the other flag.
    if (mHomeBase != nullptr && mHomeBase->GetHeldFlag() == this)
    {
        mHomeBase->SetHeldFlag(nullptr);
    }
    mHomeBase = nullptr;
}

void FlagInstance::ForgetByAI()
{
    // Bots head for the flag through its collectable part; none may keep doing so.
    if (AIManagerService* ai = AIManagerService::Get())
    {
        ai->ReplaceReferences(this, nullptr);
    }
}

void FlagInstance::SetResource(FlagResource* resource)
{
    mResource.Reset(resource);
    // Alters the faction bits but not the shown mesh; a SetState call is needed afterwards to
    // refresh it, as OnInit does.
    SetFactionBits(kNeutral);
}

StaticMeshResource* FlagInstance::GetCurrentMesh() const
{
    const FlagResource* resource = mResource.Get();
    return resource != nullptr ? resource->GetMesh(GetFlags(), mState == FlagState::Carried) : nullptr;
}

void FlagInstance::SetState(FlagState state)
{
    // The mesh follows the carry record, not the state: a grab sets the state before it keeps the record, and the
    // end of a carry sets it while the record still lives.
    FlagResource* resource = mResource.Get();
    StaticMeshResource* mesh = resource != nullptr ? resource->GetMesh(GetFlags(), mCarrier != nullptr) : nullptr;
    // With no resource or no mesh the drawable is left as it was, but the state is still stored
    // and the change still marked.
    if (mesh != nullptr)
    {
        (void)SetDrawable(true, mesh->GetResourceRenderState());
    }
    mState = state;
    SetChanged();
}

void FlagInstance::TakeHomeBase(HomeBaseInstance* base)
{
    // Example: flag A sits in base 1 and takes base 2, which holds flag B. Base 1 lets go of A, A
    // names base 2, B forgets base 2, and base 2 then holds A. Taking the base it already has
    // releases nothing.
    if (mHomeBase != nullptr && mHomeBase != base && mHomeBase->GetHeldFlag() == this)
    {
        mHomeBase->SetHeldFlag(nullptr);
    }
    mHomeBase = base;
    if (base == nullptr)
    {
        return;
    }
    // A base holds one flag, and only that flag may name it: the base's destruction tells its own flag alone.
    FlagInstance* held = base->GetHeldFlag();
    if (held != nullptr && held != this && held->GetHomeBase() == base)
    {
        held->ForgetHomeBase();
    }
    base->SetHeldFlag(this);
}

void FlagInstance::SetHomeBase(HomeBaseInstance* base)
{
    // Null stops after the unlinking: position, side and state stay as they are, and the caller
    // sets what comes next, as Grab does.
    TakeHomeBase(base);
    if (base == nullptr)
    {
        return;
    }
    const Matrix4x4 world = base->GetWorldTransform();
    (void)Teleport(world.GetTranslation(), OrientationOf(world), true);
    // The side goes first because SetState picks the mesh from the faction bits.
    SetFactionBits(base->GetFaction());
    SetState(FlagState::InBase);
}

void FlagInstance::OnInit(MsgInit&)
{
    // Records where the level placed the flag; ReturnHome and the lying timer measure against this
    // point, so it must be read before anything moves the flag.
    mHomePosition = GetWorldTransform().GetTranslation();
    // Looks redundant but is needed for its side effect: loading the attribute stores the resource
    // without making the flag neutral. The SetState after it then shows the mesh for that side.
    SetResource(mResource.Get());
    SetState(mState);
    RegisterSounds();
    InitPlacement();
}

void FlagInstance::RegisterSounds()
{
    GameSoundPlayerService* player = SoundPlayer();
    FlagResource* resource = mResource.Get();
    if (player == nullptr || resource == nullptr)
    {
        return;
    }
    for (SoundResource* sound :
         {resource->mUcfGrabSound.Get(), resource->mDraskariGrabSound.Get(), resource->mUcfDropSound.Get(),
          resource->mDraskariDropSound.Get(), resource->mUcfWinSound.Get(), resource->mDraskariWinSound.Get()})
    {
        if (sound != nullptr)
        {
            // Registered with the flag as owner and in the same group PlayOn uses.
            // OnRemovedFromDatabase undoes this for the owner as a whole.
            player->RegisterOwnerSound(this, sound, kSoundGroup, kSoundRangeScale);
        }
    }
}

void FlagInstance::DestroyCarrier()
{
    if (mCarrier == nullptr)
    {
        return;
    }
    // The record holds the flag: the flag must outlive the record's end.
    Counted<FlagInstance> keep(this);
    // unique_ptr::reset clears the pointer before it runs the destructor, so a drop made by Detach
    // already sees a flag without a record and picks a mesh that isn't the carried one.
    mCarrier.reset();
}

void FlagInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Entity::ReplaceReferences(oldObject, newObject);
    // Without this return a null oldObject would match an empty mHomeBase and link the flag to
    // newObject.
    if (oldObject == nullptr)
    {
        return;
    }
    // The carry isn't handed to a replacement object: whether the carrier is removed or swapped,
    // the carry ends and the flag drops.
    if (mCarrier != nullptr && static_cast<CoreObject*>(mCarrier->GetCarrier()) == oldObject)
    {
        DestroyCarrier();
    }
    if (mCarrier != nullptr)
    {
        Array<Counted<HomeBaseInstance>>& bases = mCarrier->GetBases();
        // Runs backwards so that RemoveAt shifts only entries already visited.
        for (int i = bases.GetCount() - 1; i >= 0; --i)
        {
            if (static_cast<CoreObject*>(bases[i].Get()) == oldObject)
            {
                bases.RemoveAt(i);
            }
        }
    }
    if (static_cast<CoreObject*>(mHomeBase) == oldObject)
    {
        // mHomeBase is a plain pointer that keeps nothing alive, so it must be updated here. A
        // null newObject, or one that isn't a home base, leaves it null.
        mHomeBase = RttiCast<HomeBaseInstance>(newObject);
    }
}

void FlagInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // The carry ends first: dropping the flag shows its lying mesh, which the entity's removal then takes out of the
    // visibility system again.
    DestroyCarrier();
    Entity::OnRemovedFromDatabase(database);
    // The per-owner sound cleanup is skipped when the whole database is being cleared.
    if (database != nullptr && !database->IsClearing())
    {
        if (GameSoundPlayerService* player = SoundPlayer())
        {
            player->RemoveOwner(this);
        }
    }
}

// Being allowed to grab takes all of these: no carry running, a humanoid with no flag yet,
// overlapping world boxes, and a side hostile to the flag's. Missing bounds on either side refuse
// the grab.
bool FlagInstance::InteractionHook4(Entity* user, int)
{
    auto* actor = RttiCast<Actor>(user);
    if (actor == nullptr || mCarrier != nullptr || mState == FlagState::Carried)
    {
        return false;
    }
    if (HumanoidActor* humanoid = AsHumanoid(actor); humanoid != nullptr && humanoid->GetFlag() != nullptr)
    {
        return false;
    }
    const Box* mine = GetWorldBounds();
    const Box* theirs = actor->GetWorldBounds();
    if (mine == nullptr || theirs == nullptr || !BoxesMeet(*mine, *theirs))
    {
        return false;
    }
    return actor->IsEnemyOf(GetFlags());
}

bool FlagInstance::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (user == nullptr || mCarrier != nullptr || user->IsFriendOf(GetFlags()))
    {
        return false;
    }
    // The use volume is the flag's box turned as the flag is; the approach is open in every direction.
    const Box* local = GetLocalBounds();
    // The prompt and the use code carry the same value, and both heading limits use the same "any"
    // constant, so the direction of approach never rules a user out.
    placement.mPrompt = kUseCode;
    placement.mRequiredHeading = UsePlacement::kAnyHeading;
    placement.mHeadingTolerance = UsePlacement::kAnyHeading;
    placement.mUseCode = kUseCode;
    // The place takes a world centre and half sizes. For a local box from (0,0,0) to (2,1,4) the
    // centre is (1,0.5,2) before the transform and the half size is (1,0.5,2).
    placement.SetPlace(GetWorldTransform().TransformPoint((local->mMin + local->mMax) * 0.5f), GetRotation(),
                       (local->mMax - local->mMin) * 0.5f);
    return true;
}

ActorAction* FlagInstance::InteractionHook5(Entity* user, int, ControlState&)
{
    if (auto* actor = RttiCast<Actor>(user))
    {
        (void)Grab(actor);
    }
    // Null because the flag, not the actor, owns and updates the carry record.
    return nullptr;
}

bool FlagInstance::Grab(Actor* actor)
{
    const bool remote = IsApplyingRemoteEvent();
    // One carry at a time. A new one may start where the game is authoritative or while a received
    // event is being replayed; a local attempt on another machine does nothing.
    if (mCarrier != nullptr || (!IsAuthoritative() && !remote))
    {
        return false;
    }
    auto carrier = std::make_unique<FlagCarrier>(this, actor);
    // Kept aside because SetHomeBase(nullptr) clears mHomeBase, while the objective count further
    // down still needs the base's faction.
    HomeBaseInstance* takenFrom = mHomeBase;
    if (takenFrom != nullptr)
    {
        SetHomeBase(nullptr);
    }
    carrier->SetCarryState(FlagCarrier::kCarrying);
    // The flag takes the carrier's side before SetState, which chooses its mesh by that side.
    // CanBeCollected also uses these bits.
    SetFactionBits(FactionOf(actor));
    SetState(FlagState::Carried);
    if (HumanoidActor* humanoid = AsHumanoid(actor))
    {
        humanoid->SetCarriedFlag(this);
    }
    carrier->SetWeaponIndex(actor->GetCurrentWeaponIndex());
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        Array<CoreObject*> bases;
        database->FindAllObjectsOfClass(&HomeBaseInstance::StaticClassDescriptor, bases);
        for (CoreObject* object : bases)
        {
            auto* base = RttiCast<HomeBaseInstance>(object);
            // The candidates for a capture are fixed at this moment: bases added to the database
            // during the carry aren't considered.
            if (base != nullptr && actor->IsFriendOf(base->GetFaction()))
            {
                carrier->GetBases().Add(Counted<HomeBaseInstance>(base));
            }
        }
    }
    if (const ModelSetBinding* binding = actor->GetBinding())
    {
        carrier->SetBone(binding->FindBone(String(kBoneName)));
    }
    if (FlagResource* resource = mResource.Get())
    {
        PlayOn(actor, resource->GetGrabSound(FactionOf(actor)));
    }
    // The record is stored only once it is complete. Until here mCarrier is null, so the flag
    // doesn't count as having a carry during the steps above.
    mCarrier = std::move(carrier);
    // Only the deciding machine counts: a client that took the objective away here but never gave it back at the
    // capture would drift from the host.
    if (takenFrom != nullptr && IsAuthoritative())
    {
        AddObjectives(takenFrom->GetFaction(), -1);
    }
    ForgetByAI();
    // A replayed grab must not be sent out again, or machines would echo the event to each other.
    if (!remote)
    {
        if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
        {
            notifications->SendFlagTakenEvent(this, actor);
        }
    }
    ShowNotice(FactionOf(actor) == kEntityDraskari ? kDraskariTakenNotice : kUcfTakenNotice);
    return false;
}

void FlagInstance::OnRemoteDrop(const Vector3& position, const Quaternion& orientation)
{
    if (mCarrier != nullptr)
    {
        // Ends the carry before the teleport below, so the received position holds. The record
        // stays alive until the flag's next update, which sets the state to Lying and plays the
        // drop sound.
        mCarrier->EndRemotely();
    }
    SetFactionBits(kNeutral);
    (void)Teleport(position, orientation, true);
    ShowNotice(kDroppedNotice);
}

void FlagInstance::OnRemoteCapture(HomeBaseInstance* base, const Vector3& position, const Quaternion& orientation)
{
    if (mCarrier != nullptr)
    {
        mCarrier->EndRemotely();
    }
    // Places the flag at the base and gives it the base's side, which the notice below reads. The
    // teleport that follows replaces the base's transform with the received one, so machines agree
    // on the place.
    SetHomeBase(base);
    (void)Teleport(position, orientation, true);
    ShowNotice(FactionOf(this) == kEntityDraskari ? kDraskariSecuredNotice : kUcfSecuredNotice);
}

// Moves the flag only: orientation, side and state stay, so a returned flag is still Lying. It
// sends no event itself; Update does that before calling it.
void FlagInstance::ReturnHome()
{
    (void)Teleport(mHomePosition, GetRotation(), true);
    ShowNotice(kReturnedNotice);
}

String FlagInstance::GetNotice(const char* key)
{
    const QJLocalizerService* localizer = QJLocalizerService::Get();
    if (localizer == nullptr)
    {
        // An empty string when there is no localizer.
        return String();
    }
    return FormatObjectiveNotice(
        localizer->GetStringByInGameID(String(DestructibleObjectiveInstance::kNoticeTopic), String(key)),
        localizer->GetStringByInGameID2(mDescription));
}

void FlagInstance::ShowNotice(const char* key)
{
    InGameNotificationsService* notifications = InGameNotificationsService::Get();
    if (notifications == nullptr)
    {
        return;
    }
    const String text = GetNotice(key);
    notifications->AddNotice(text.GetText(), DestructibleObjectiveInstance::kNoticeRed,
                             DestructibleObjectiveInstance::kNoticeGreen, DestructibleObjectiveInstance::kNoticeBlue);
}

// False for null, so a script asking about no actor never matches a carry whose carrier reference
// is empty.
bool FlagInstance::IsCarriedBy(CoreObject* actor)
{
    return mCarrier != nullptr && actor != nullptr && static_cast<CoreObject*>(mCarrier->GetCarrier()) == actor;
}

bool FlagInstance::CanBeCollected(CoreObject* actor)
{
    auto* entity = RttiCast<Entity>(actor);
    // The script's check is looser than InteractionHook4: it doesn't ask whether the boxes overlap
    // or whether the actor already carries a flag.
    return entity != nullptr && mCarrier == nullptr && (mState == FlagState::InBase || mState == FlagState::Lying) &&
           entity->IsEnemyOf(GetFlags());
}

void FlagInstance::Update(float dt)
{
    Entity::Update(dt);
    // Runs before the timers, so a flag secured in this frame begins to earn base time in this
    // same update.
    if (mCarrier != nullptr && !mCarrier->Update(dt))
    {
        DestroyCarrier();
    }
    const bool authoritative = IsAuthoritative();
    if (mState == FlagState::InBase)
    {
        if (authoritative)
        {
            mBasePointsTimer += dt;
            // Strictly greater, and the surplus is thrown away. With steps of 0.5 s the timer
            // reaches 15.0 after 30 updates without scoring; the 31st makes it 15.5, adds one
            // point and restarts from 0.
            if (mBasePointsTimer > kPointInterval)
            {
                if (GamePlayInfoService* game = GamePlayInfoService::Get())
                {
                    (void)game->AddPoints(FactionOf(this), 1);
                }
                mBasePointsTimer = 0.0f;
            }
        }
    }
    else
    {
        // Leaving the base forfeits the time gathered towards the next point.
        mBasePointsTimer = 0.0f;
    }
    if (authoritative && mState == FlagState::Lying)
    {
        const Vector3 away = GetPosition() - mHomePosition;
        // Compares squared lengths to avoid a root: 1e-12 stands for a distance of 1e-6. A flag at
        // home keeps its timer at 0, so it isn't returned again and again.
        if (away.x * away.x + away.y * away.y + away.z * away.z <= kHomeDistanceSquared)
        {
            mReturnTimer = 0.0f;
            return;
        }
        mReturnTimer += dt;
        // With steps of 0.5 s the timer stands at 30.0 after 60 updates and the flag goes home on
        // the 61st.
        if (mReturnTimer > kReturnTime)
        {
            if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
            {
                notifications->SendFlagReturnedEvent(this);
            }
            ReturnHome();
            mReturnTimer = 0.0f;
        }
        return;
    }
    // Reached when the flag isn't lying or the machine doesn't decide, so a later drop starts its
    // wait from zero.
    mReturnTimer = 0.0f;
}

float FlagInstance::GetDrawDistance()
{
    StaticMeshResource* mesh = GetCurrentMesh();
    if (mesh == nullptr)
    {
        return 0.0f;
    }
    const float distance = mesh->GetMaximumVisibleDistance();
    // These two values mean special distances and must pass unscaled: a factor below 1 would turn
    // them into ordinary limits, and one above 1 would overflow FLT_MAX to infinity.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

void FlagInstance::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    StaticMeshResource* mesh = GetCurrentMesh();
    if (mesh == nullptr)
    {
        return;
    }
    const Box* bounds = GetWorldBounds();
    mesh->AddToDrawList(view, GetWorldTransform(), bounds != nullptr ? *bounds : Box::Empty, records,
                        &drawable.GetLightInfo(), nullptr);
}

const Box* FlagInstance::GetLocalBounds()
{
    StaticMeshResource* mesh = GetCurrentMesh();
    const Box* box = mesh != nullptr ? mesh->GetLocalBounds() : nullptr;
    // The box is copied into a member because the caller gets a pointer. The result is never null,
    // which InteractionHook3 relies on, but each call overwrites what earlier pointers see.
    mUseBox = box != nullptr ? *box : Box::Unit;
    return &mUseBox;
}

void FlagInstance::Precache(StreamingRequest* request)
{
    if (FlagResource* resource = mResource.Get())
    {
        const Box* bounds = GetWorldBounds();
        resource->RequestStreaming(request, GetWorldTransform(), bounds != nullptr ? *bounds : Box::Empty);
    }
}

void* FlagInstance::InteractionHook1()
{
    // The cast matters: a void pointer carries no type, and with two base classes the collectable
    // part may lie at another address than the flag itself.
    return static_cast<AICollectableObject*>(this);
}

void FlagInstance::GetCollectableBounds(Box& bounds)
{
    const Vector3 position = GetPosition();
    // A cube of side 1 around the flag's position, whatever its mesh: at (10,0,4) it spans
    // (9.5,-0.5,3.5) to (10.5,0.5,4.5).
    const Vector3 half(kCollectableHalfSize, kCollectableHalfSize, kCollectableHalfSize);
    bounds = Box(position - half, position + half);
}

void FlagInstance::SaveState(CheckpointStream& stream)
{
    UseArea::SaveState(stream);
    // A carry is not restored: a carried flag is saved lying where it is.
    const int32_t state = int32_t(mState == FlagState::Carried ? FlagState::Lying : mState);
    // Order and sizes must match LoadState exactly. The base is written only for InBase, since
    // loading refuses a base with another state.
    stream.WriteBytes(&state, 4);
    stream.WriteBytes(&mReturnTimer, 4);
    stream.WriteBytes(&mBasePointsTimer, 4);
    stream.WriteObjectId(mState == FlagState::InBase ? mHomeBase : nullptr);
}

void FlagInstance::LoadState(CheckpointStream& stream)
{
    // The use area's part (with the entity's) is applied as it is read; a spoilt rest puts it back, so the record is
    // taken whole or not at all.
    CheckpointStream before;
    UseArea::SaveState(before);
    before.StartReading();
    UseArea::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    const int position = stream.GetReadPosition();
    int32_t state = 0;
    float returnTimer = 0.0f;
    float pointsTimer = 0.0f;
    CoreObject* baseObject = nullptr;
    // The comma expression is needed because a null object is a valid answer for a flag outside a
    // base; only the stream's failure flag shows whether the read went wrong.
    const bool read = stream.ReadBytes(&state, 4) && stream.ReadBytes(&returnTimer, 4) &&
                      stream.ReadBytes(&pointsTimer, 4) &&
                      ((baseObject = stream.ReadObjectId()), !stream.HasReadFailed());
    auto* base = RttiCast<HomeBaseInstance>(baseObject);
    // State and base must agree: state 0 needs a base, state 2 must have none, and state 1 is
    // refused because a save never contains it. The finite tests keep out NaN and infinity, which
    // would upset the timer comparisons in Update.
    const bool valid = read && (state == int32_t(FlagState::InBase) || state == int32_t(FlagState::Lying)) &&
                       std::isfinite(returnTimer) && returnTimer >= 0.0f && std::isfinite(pointsTimer) &&
                       pointsTimer >= 0.0f && (baseObject == nullptr || base != nullptr) &&
                       (state == int32_t(FlagState::InBase)) == (base != nullptr);
    if (!valid)
    {
        // A stream that has already failed keeps its first error; only a record that was readable
        // but invalid is reported here.
        if (!stream.HasReadFailed())
        {
            (void)stream.FailRead("Corrupt save game, the flag \"%s\" (byte %d) has state %d", GetName().GetText(),
                                  position, state);
        }
        UseArea::LoadState(before);
        return;
    }
    // The running carry ends first, because its drop may set the state and side. TakeHomeBase then
    // only links flag and base, without moving the flag as SetHomeBase would, and SetState comes
    // last so the loaded state wins and the mesh is chosen with no record left.
    DestroyCarrier();
    TakeHomeBase(base);
    mReturnTimer = returnTimer;
    mBasePointsTimer = pointsTimer;
    SetState(FlagState(state));
}
