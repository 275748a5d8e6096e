/*
 * Turns the actors standing in an area into a side, and a held side into objectives, notices,
 * sounds and points. On the authoritative machine EvaluateInput works out the side and hands it to
 * ChangeSide, which announces and counts the change; Update then pays the holder whenever
 * mAwardTimer runs out. SetSide is the silent path below ChangeSide, used alone when a switch is
 * created, initialised or loaded. The drawable keeps no copy of the side or mesh: it asks its
 * owner at each call, so a change of mSide is enough to change what is drawn.
 */
#include "weapons/objects/DominationSwitch.h"

#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/ActorStatisticsService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/InGameNotificationsService.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/DrawList.h"
#include "sound/SoundResource.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/objects/GamePlayInfoService.h"
#include "weapons/objects/ObjectiveNotice.h"
#include "weapons/objects/QJLocalizerService.h"
#include "weapons/objects/RelationFlagsAttribute.h"
#include "weapons/triggers/Area.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(DominationSwitchResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Initial Settings");
    // The default given here is the constant that also initialises the member, so the two cannot
    // drift apart.
    DROVMARK_ATTRIBUTE(RelationFlagsAttribute, "Faction", DROVMARK_MEMBER(mFaction), kDefaultFaction);
    // Goes through the setter, unlike the plain members around it, so that a value from a file
    // meets the same check as one set by code.
    DROVMARK_ATTRIBUTE(FloatAttribute, "AwardTime", DROVMARK_MEMBER_SETTER(mAwardTime, SetAwardTime),
                       kDefaultAwardTime);
    DROVMARK_ATTRIBUTE_CATEGORY("Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Draskari Mesh", StaticMeshResource, DROVMARK_MEMBER(mDraskariMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("UCF Mesh", StaticMeshResource, DROVMARK_MEMBER(mUcfMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Neutral Mesh", StaticMeshResource, DROVMARK_MEMBER(mNeutralMesh));
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("UCFSwitchSound", SoundResource, DROVMARK_MEMBER(mUcfSwitchSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("DraskariSwitchSound", SoundResource, DROVMARK_MEMBER(mDraskariSwitchSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("NeutralSwitchSound", SoundResource, DROVMARK_MEMBER(mNeutralSwitchSound));
}

DROVMARK_DEFINE_CLASS(DominationSwitchInstance, AreaTrigger)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", DominationSwitchResource, DROVMARK_MEMBER(mResource));
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    // The first string lists the arguments and the second the result, and both must match the C++
    // signature: IsFaction takes a string and returns a bool, hence "s" and "b".
    DROVMARK_SCRIPT_METHOD(IsFree, "", "b");
    DROVMARK_SCRIPT_METHOD(IsFaction, "s", "b");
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

// Null without a game system, so callers test the result before they play, register or remove
// sounds.
GameSoundPlayerService* SoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

// Adds a signed count to a side's objectives: a capture passes 1 for the new holder and -1 for the
// old. Without the service the count is dropped.
void AddObjectives(uint32_t faction, int32_t count)
{
    if (GamePlayInfoService* game = GamePlayInfoService::Get())
    {
        (void)game->AddObjectives(faction, count);
    }
}

// The AI faction bound to a side; null for a side outside the table.
const char* AIFactionName(uint32_t side)
{
    switch (side)
    {
        case kEntityUCF:
            return "UCF";
        case kEntityDraskari:
            return "Draskari";
        case kEntityEnemy:
            return "Enemy";
        case kEntityFriend:
            return "Neutral";
        default:
            return nullptr;
    }
}

} // namespace

// DominationSwitchResource.

CoreObject* DominationSwitchResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* domination = RttiCast<DominationSwitchInstance>(
        ClassRegistry::CreateObject(&DominationSwitchInstance::StaticClassDescriptor, callback));
    if (domination == nullptr)
    {
        return nullptr;
    }
    // The switch joins the database before it has its resource, so whatever runs during AddObject
    // meets a null mResource and has to cope with it.
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(domination);
    }
    // SetSide and not ChangeSide: a starting side is not a capture, so it brings no notice and no
    // sound.
    domination->SetResource(this);
    (void)domination->SetSide(mFaction);
    return domination;
}

void DominationSwitchResource::SetAwardTime(float seconds)
{
    // Both tests are needed: positive infinity passes the comparison with 0 and is stopped only by
    // isfinite, while 0 and -5 are finite and stopped only by the comparison. A refused value
    // leaves the earlier interval in force.
    if (!std::isfinite(seconds) || !(seconds > 0.0f))
    {
        ReportUnder("Weapons", "The award time %g of domination switch resource '%s' is not a time; it stays %g",
                    double(seconds), GetName().GetText(), double(mAwardTime));
        return;
    }
    mAwardTime = seconds;
}

// DominationSwitchDrawable.

void DominationSwitchDrawable::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    StaticMeshResource* mesh = mOwner.GetCurrentMesh();
    Area* area = mOwner.GetArea();
    if (mesh == nullptr || area == nullptr)
    {
        return;
    }
    // World-space bounds, worked out afresh from the current mesh, since the mesh may have changed
    // with the side since the last call.
    Box bounds;
    GetBounds(bounds);
    mesh->AddToDrawList(view, area->GetWorldTransform(), bounds, records, &GetLightInfo(), nullptr);
}

void DominationSwitchDrawable::Prefetch(StreamingRequest* request)
{
    DominationSwitchResource* resource = mOwner.GetResource();
    if (resource == nullptr || request == nullptr)
    {
        return;
    }
    const uint32_t side = mOwner.GetSide();
    // Both holders' meshes are requested whatever the side is, because the next capture can call
    // for either of them at once.
    for (StaticMeshResource* mesh : {resource->mUcfMesh.Get(), resource->mDraskariMesh.Get()})
    {
        if (mesh != nullptr)
        {
            request->Submit(mesh);
        }
    }
    // The neutral mesh is requested only while it is the one drawn, that is, with neither the UCF
    // nor the Draskari bit set. This mirrors the choice in GetCurrentMesh.
    if ((side & (kEntityUCF | kEntityDraskari)) == 0 && resource->mNeutralMesh)
    {
        request->Submit(resource->mNeutralMesh.Get());
    }
}

bool DominationSwitchDrawable::IsInVisibleRange(const Vector3& point)
{
    const float distance = mOwner.GetVisibleDistance();
    // The two unlimited values must be caught before the squaring below: -1 squared is 1, which
    // would hide the switch from any point more than one unit away.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return true;
    }
    Area* area = mOwner.GetArea();
    if (area == nullptr)
    {
        return false;
    }
    const Vector3 offset = point - area->GetWorldTransform().GetTranslation();
    // Compares squares to spare a square root. With a distance of 50 the limit is 2500, so a point
    // 40 away (1600) is in range and one exactly 50 away is not. A switch without a mesh has
    // distance 0 and is never in range.
    return Vector3::Dot(offset, offset) < distance * distance;
}

void DominationSwitchDrawable::GetBounds(Box& bounds)
{
    StaticMeshResource* mesh = mOwner.GetCurrentMesh();
    Area* area = mOwner.GetArea();
    const Box* local = mesh != nullptr ? mesh->GetLocalBounds() : nullptr;
    if (local == nullptr || area == nullptr)
    {
        bounds = Box::Empty;
        return;
    }
    // Works on a copy, because the local box belongs to the mesh resource and is shared by
    // everything that uses it.
    bounds = *local;
    bounds.Transform(area->GetWorldTransform());
}

// Follows the current mesh, and so the side. Without a mesh it gives the default state, so the
// result is never null.
const DrawableRenderState* DominationSwitchDrawable::GetRenderState() const
{
    StaticMeshResource* mesh = mOwner.GetCurrentMesh();
    return mesh != nullptr ? &mesh->GetResourceRenderState() : &DrawableRenderState::GetDefault();
}

// DominationSwitchInstance.

DominationSwitchInstance::DominationSwitchInstance() = default;

DominationSwitchInstance::~DominationSwitchInstance()
{
    // The visibility system holds a pointer to mDrawable, a member that dies with this object, so
    // a switch destroyed while still shown has to take it out first.
    if (mDrawableShown && gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Remove(&mDrawable);
    }
}

StaticMeshResource* DominationSwitchInstance::GetCurrentMesh() const
{
    const DominationSwitchResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return nullptr;
    }
    if ((mSide & kEntityUCF) != 0)
    {
        return resource->mUcfMesh.Get();
    }
    if ((mSide & kEntityDraskari) != 0)
    {
        return resource->mDraskariMesh.Get();
    }
    return resource->mNeutralMesh.Get();
}

float DominationSwitchInstance::GetVisibleDistance() const
{
    StaticMeshResource* mesh = GetCurrentMesh();
    if (mesh == nullptr)
    {
        return 0.0f;
    }
    const float distance = mesh->GetMaximumVisibleDistance();
    // Returned unscaled, because IsInVisibleRange recognises these values by exact comparison: -1
    // scaled by 0.5 would be -0.5 and no longer mean unlimited.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

bool DominationSwitchInstance::SetSide(uint32_t side)
{
    const bool changed = side != mSide;
    AIManagerService* ai = AIManagerService::Get();
    // The lookup also runs for an unchanged side while no faction is bound, so a switch whose side
    // was set before the AI manager existed can still get its faction at a later call. A side
    // without a name in the table leaves the bound faction as it was.
    if (ai != nullptr && (mAIFaction == nullptr || changed))
    {
        if (const char* name = AIFactionName(side))
        {
            mAIFaction.Reset(ai->FindFaction(String(name)));
        }
    }
    mSide = side;
    return changed;
}

// Compares with the name of the bound AI faction, not with the bits of mSide, and ignores case.
// The answer is false for a null name or while no faction is bound.
bool DominationSwitchInstance::IsFaction(const char* name)
{
    CoreObject* faction = mAIFaction.Get();
    return faction != nullptr && name != nullptr && faction->GetName().EqualsNoCase(name);
}

// The description is itself looked up in the localizer before it is put into the notice, so
// mDescription holds an identifier and not the text shown. A null key or a missing localizer gives
// an empty string.
String DominationSwitchInstance::GetNotice(const char* key) const
{
    const QJLocalizerService* localizer = QJLocalizerService::Get();
    if (key == nullptr || localizer == nullptr)
    {
        return String();
    }
    return FormatObjectiveNotice(
        localizer->GetStringByInGameID(String(DestructibleObjectiveInstance::kNoticeTopic), String(key)),
        localizer->GetStringByInGameID2(mDescription));
}

bool DominationSwitchInstance::ChangeSide(uint32_t side)
{
    // A switch without its resource has no meshes, sounds or award time to go by: it keeps its side.
    DominationSwitchResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return false;
    }
    // Must be read before SetSide overwrites mSide: the code below needs the former holder to take
    // its objective away and to choose the "lost" notice.
    const uint32_t old = mSide;
    // An unchanged side stops here, so a repeated call with the same side cannot count an
    // objective twice or repeat the notice.
    if (!SetSide(side))
    {
        return false;
    }
    SoundResource* sound = nullptr;
    const char* key = nullptr;
    // The sides are compared whole, not bit by bit: UCF together with ENEMY is neither holder here
    // and takes the last branch, like neutral.
    if (side == kEntityUCF)
    {
        sound = resource->mUcfSwitchSound.Get();
        AddObjectives(kEntityUCF, 1);
        if (old == kEntityDraskari)
        {
            AddObjectives(kEntityDraskari, -1);
        }
        key = kUcfWonNotice;
    }
    else if (side == kEntityDraskari)
    {
        sound = resource->mDraskariSwitchSound.Get();
        AddObjectives(kEntityDraskari, 1);
        if (old == kEntityUCF)
        {
            AddObjectives(kEntityUCF, -1);
        }
        key = kDraskariWonNotice;
    }
    else
    {
        // No side gains an objective here; only a former UCF or Draskari holder loses one. If
        // neither held the switch, key stays null and the text comes out empty.
        sound = resource->mNeutralSwitchSound.Get();
        if (old == kEntityUCF)
        {
            AddObjectives(kEntityUCF, -1);
            key = kUcfLostNotice;
        }
        else if (old == kEntityDraskari)
        {
            AddObjectives(kEntityDraskari, -1);
            key = kDraskariLostNotice;
        }
    }
    const String text = GetNotice(key);
    if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
    {
        notifications->AddNotice(text.GetText(), DestructibleObjectiveInstance::kNoticeRed,
                                 DestructibleObjectiveInstance::kNoticeGreen,
                                 DestructibleObjectiveInstance::kNoticeBlue);
    }
    Area* area = GetArea();
    GameSoundPlayerService* player = SoundPlayer();
    if (sound != nullptr && area != nullptr && player != nullptr)
    {
        // The handle is given back at once, so the switch keeps no hold on the sound. It is placed
        // where the area stands at the moment of the change.
        int handle = player->CreateInstance(nullptr, area->GetWorldTransform(), sound, kSoundGroup, false);
        player->ReleaseInstance(&handle);
    }
    return true;
}

bool DominationSwitchInstance::EvaluateInput()
{
    if (!IsAuthoritative())
    {
        return true;
    }
    GamePlayInfoService* game = GamePlayInfoService::Get();
    Area* area = GetArea();
    // The switch is idle while it is disabled, lacks its area or resource, or the mode is another
    // one. It then forgets its instigator but keeps its side.
    if (area == nullptr || !mEnabled || !mResource || game == nullptr ||
        game->GetGameMode() != GamePlayInfoService::kGameModeDomination)
    {
        mInstigator = nullptr;
        return false;
    }
    Array<Entity*> inside;
    area->FindEntities(inside, int32_t(mMask));
    uint32_t found = 0;
    // Runs from the end because of the removal by swapping: the element moved into slot i comes
    // from a higher index and has already been checked, so none is skipped.
    for (int i = inside.GetCount() - 1; i >= 0; --i)
    {
        if ((inside[i]->GetFlags() & kEntityActor) == 0)
        {
            // The last element takes its place.
            inside[i] = inside[inside.GetCount() - 1];
            inside.RemoveAt(inside.GetCount() - 1);
            continue;
        }
        found |= inside[i]->GetFlags() & kEntityFactionMask;
    }
    // Things that are not actors (a grenade, a crate) neither hold nor free a switch: with only them inside, the
    // side stays as it is, as it does when the area empties.
    if (inside.IsEmpty())
    {
        return false;
    }
    // Only the exact pair becomes neutral. Two UCF actors still give plain UCF, while UCF,
    // Draskari and ENEMY together keep all three bits.
    const uint32_t side = found == (kEntityUCF | kEntityDraskari) ? kNeutral : found;
    // True only on a real change, so a holder who stays inside neither restarts the award interval
    // nor collects the message again.
    if (ChangeSide(side))
    {
        for (Entity* entity : inside)
        {
            auto* actor = RttiCast<Actor>(entity);
            ActorStatisticsService* statistics = actor != nullptr ? actor->GetStatistics() : nullptr;
            // Credits only actors whose faction bits equal the new side exactly. When UCF and
            // Draskari meet, the side is 0x800, which none of those actors carries, so nobody is
            // credited.
            if (statistics != nullptr && (entity->GetFlags() & kEntityFactionMask) == side)
            {
                MsgDomination won;
                (void)statistics->SendMessage(won);
            }
        }
        // A full interval starts with each change, whatever was left of the former holder's. After
        // a change to neutral it waits, since Update does not count down for a neutral switch.
        mAwardTimer = mResource->mAwardTime;
        if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
        {
            // Sent last, when the switch already has its new side.
            notifications->SendDominationSwitchEvent(this);
        }
    }
    // True means that an actor is inside, whether or not the side changed.
    return true;
}

void DominationSwitchInstance::Update(float dt)
{
    AreaTrigger::Update(dt);
    if (mSide == kNeutral || !mResource || !IsAuthoritative())
    {
        return;
    }
    // Before the first capture the timer is FLT_MAX, and subtracting a frame's time from so large
    // a float rounds back to FLT_MAX. A switch that starts on a side therefore earns nothing until
    // it is captured.
    mAwardTimer -= dt;
    if (mAwardTimer <= 0.0f)
    {
        if (GamePlayInfoService* game = GamePlayInfoService::Get())
        {
            (void)game->AddPoints(mSide, 1);
        }
        // Restarts from the full interval, so a step pays one point at most and the overshoot is
        // not carried over: 0.01 left and a step of 0.03 give one point, then the whole AwardTime
        // again.
        mAwardTimer = mResource->mAwardTime;
    }
}

void DominationSwitchInstance::OnInit(MsgInit& message)
{
    mToggleMode = true;
    mAllowedActivationCount = -1;
    // Adds the bits to those already in the mask instead of replacing them. EvaluateInput searches
    // the area with this mask, so without them it could miss the actors that take the switch.
    mMask |= kSwitchMask;
    if (DominationSwitchResource* resource = mResource.Get())
    {
        (void)SetSide(resource->mFaction);
    }
    AreaTrigger::OnInit(message);
    mAwardTimer = kNoAward;
    GameSoundPlayerService* player = SoundPlayer();
    Area* area = GetArea();
    DominationSwitchResource* resource = mResource.Get();
    if (player == nullptr || area == nullptr || resource == nullptr)
    {
        return;
    }
    // The sounds are registered with the area as their owner, the same key that
    // OnRemovedFromDatabase hands to RemoveOwner.
    for (SoundResource* sound :
         {resource->mUcfSwitchSound.Get(), resource->mDraskariSwitchSound.Get(), resource->mNeutralSwitchSound.Get()})
    {
        if (sound != nullptr)
        {
            player->RegisterOwnerSound(area, sound, kSoundGroup, kSoundRangeScale);
        }
    }
}

void DominationSwitchInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    AreaTrigger::OnAddedToDatabase(database);
    // The flag keeps the drawable from being added twice and tells the removal and the destructor
    // whether there is anything to take out.
    if (!mDrawableShown && gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Add(&mDrawable);
        mDrawableShown = true;
    }
}

void DominationSwitchInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    AreaTrigger::OnRemovedFromDatabase(database);
    if (mDrawableShown && gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Remove(&mDrawable);
    }
    mDrawableShown = false;
    // The sounds are left alone when the whole database is being cleared; only the removal of a
    // single switch drops its area as an owner.
    if (database != nullptr && !database->IsClearing())
    {
        GameSoundPlayerService* player = SoundPlayer();
        if (player != nullptr && GetArea() != nullptr)
        {
            player->RemoveOwner(GetArea());
        }
    }
}

void DominationSwitchInstance::SaveState(CheckpointStream& stream)
{
    AreaTrigger::SaveState(stream);
    // The order and sizes are the record's format: LoadState reads the side and then the timer, 4
    // bytes each, after the trigger's part.
    stream.WriteBytes(&mSide, 4);
    stream.WriteBytes(&mAwardTimer, 4);
}

void DominationSwitchInstance::LoadState(CheckpointStream& stream)
{
    // The trigger's part is applied as it is read; a spoilt rest puts it back, so the record is taken whole or not
    // at all.
    CheckpointStream before;
    AreaTrigger::SaveState(before);
    before.StartReading();
    AreaTrigger::LoadState(stream);
    // The side and timer are still untouched at this point, since they are read into locals first.
    if (stream.HasReadFailed())
    {
        return;
    }
    // Taken before the reads, so that the report gives the byte where the switch's own part
    // begins.
    const int position = stream.GetReadPosition();
    uint32_t side = 0;
    float timer = 0.0f;
    const bool read = stream.ReadBytes(&side, 4) && stream.ReadBytes(&timer, 4);
    // The negated comparisons also refuse a timer that is not a number, for which every comparison
    // is false. FLT_MAX itself has to pass, as a switch never captured saves exactly that;
    // infinity does not.
    if (!read || (side & ~kEntityFactionMask) != 0 || !(timer >= 0.0f) || !(timer <= kNoAward))
    {
        // A short read has already marked the stream as failed, so the report is made only for
        // values that were read but lie out of range.
        if (!stream.HasReadFailed())
        {
            (void)stream.FailRead("Corrupt save game, the domination switch \"%s\" (byte %d) has side 0x%x",
                                  GetName().GetText(), position, side);
        }
        AreaTrigger::LoadState(before);
        return;
    }
    // As stored: the objectives and notices of the change were counted when it happened.
    (void)SetSide(side);
    mAwardTimer = timer;
}
