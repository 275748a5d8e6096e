/*
 * Keeps an entity's placement, sounds, faction, mover, drawable and checkpoint record in step with
 * the systems around it. A change of transform goes through SetChanged to OnTransformChanged,
 * which marks the world bounds dirty and tells the visibility system and the entity manager; it
 * does so again only after GetWorldBounds has cleared that mark. Sounds are held as handles into
 * the game's sound player, added by AddSoundHandle and dropped by Update once finished. LoadState
 * reads and checks a whole record before it changes the entity, then places it through Teleport.
 */
#include "entity/core/Entity.h"

#include "base/math/Matrix.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/core/HitInfo.h"
#include "entity/core/ObjectMover.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/GameSystemService.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "sound/MuteGroup.h"
#include "sound/SoundResource.h"

#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(Entity, WorldNode)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_CLASS_FLAGS(0x2);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_SCRIPT_METHOD(IsPlayer, "", "b");
    DROVMARK_SCRIPT_METHOD(IsUCF, "", "b");
    DROVMARK_SCRIPT_METHOD(IsDraskari, "", "b");
    DROVMARK_SCRIPT_METHOD(SetFaction, "s", "");
    DROVMARK_SCRIPT_METHOD(Die, "", "");
    DROVMARK_SCRIPT_METHOD(Remove, "", "");
    DROVMARK_SCRIPT_METHOD(GetMover, "", "o");
}

namespace
{

// Rows of unit length at right angles to each other, within what a float rotation keeps after many products.
bool IsRotation(const Matrix4x4& matrix)
{
    constexpr float kSlack = 1e-5f;
    for (int i = 0; i < 3; ++i)
    {
        const Vector3 row = matrix.GetRow3(i);
        // Negating <= makes NaN fail as well. A row of length 1.00001 squares to about 1.00002,
        // off by twice the slack, and is refused.
        if (!(std::fabs(Vector3::Dot(row, row) - 1.0f) <= kSlack))
        {
            return false;
        }
        const Vector3 next = matrix.GetRow3((i + 1) % 3);
        if (!(std::fabs(Vector3::Dot(row, next)) <= kSlack))
        {
            return false;
        }
    }
    return true;
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Matrix4x4& matrix)
{
    for (int row = 0; row < 4; ++row)
    {
        if (!IsFinite(matrix.GetRow3(row)))
        {
            return false;
        }
    }
    return true;
}

// The game's sound player, when the game system exists and has one.
GameSoundPlayerService* FindSoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

// Null both for a handle without a resource and for a resource without a mute group;
// AddSoundHandle limits neither.
MuteGroup* FindMuteGroup(GameSoundPlayerService& player, int handle)
{
    SoundResource* resource = player.GetInstanceResource(handle);
    return resource != nullptr ? resource->mMuteGroup.Get() : nullptr;
}

// The third Euler angle of the rotation, brought into [0, 2 pi).
float YawOf(const Quaternion& rotation)
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    rotation.ToEuler(x, y, z);
    return WrapAngle(z);
}

} // namespace

Entity::Entity() : mKdRecord(this) {}

Entity::~Entity()
{
    // In a destructor this is Entity's own ReleaseMover, since the derived part is already gone:
    // an override of it does not run.
    ReleaseMover();
    mVehicle = nullptr;
    mAIFaction = nullptr;
    // An entity destroyed without leaving its database first must not stay behind in the visibility system.
    if (mDrawable != nullptr)
    {
        if (VisibilitySystem* system = gGlobalContext.mVisibilitySystem)
        {
            // The system was given the bare pointer, so it has to let go before the drawable is
            // destroyed.
            system->Remove(mDrawable.get());
        }
        mDrawable.reset();
    }
    // Nor in the entity manager's tree, where a move while the tree was built filed it.
    if (mKdRecord.GetNode() != nullptr)
    {
        if (GameSystemService* game = GameSystemService::Get())
        {
            if (EntityManager* manager = game->GetEntityManager())
            {
                manager->RemoveKdRecord(mKdRecord);
            }
        }
    }
}

// CoreObject and WorldNode.

String Entity::GetName() const
{
    return mName.GetLength() != 0 ? mName : GetClassDescriptor()->GetName();
}

bool Entity::SetName(const String& name)
{
    mName = name;
    return true;
}

void Entity::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    WorldNode::ReplaceReferences(oldObject, newObject);
    if (mVehicle.Get() == oldObject && oldObject != newObject)
    {
        mVehicle.Reset(newObject);
    }
}

void Entity::OnAddedToDatabase(ObjectDatabase* database)
{
    WorldNode::OnAddedToDatabase(database);
    mLeftDatabase = false;
}

void Entity::OnRemovedFromDatabase(ObjectDatabase* database)
{
    WorldNode::OnRemovedFromDatabase(database);
    // Set before the steps below: without a drawable, SetDrawable ends in SetChanged, which would
    // otherwise file the entity in the tree again.
    mLeftDatabase = true;
    mVehicle = nullptr;
    if (GameSystemService::Get() != nullptr && mSounds.GetCount() != 0)
    {
        // The sounds still playing finish on their own, detached from the entity.
        if (GameSoundPlayerService* player = FindSoundPlayer())
        {
            for (int32_t& handle : mSounds)
            {
                player->ReleaseInstance(&handle);
            }
            player->RemoveOwner(this);
        }
        mSounds.Clear(false);
    }
    ReleaseMover();
    (void)SetDrawable(false, DrawableRenderState::GetDefault());
}

// OnMoved runs twice when the bounds were clean, once from OnTransformChanged and once here, and
// once when they were already dirty, so an override must bear a repeated call for one change.
void Entity::SetChanged()
{
    WorldNode::SetChanged();
    OnTransformChanged();
    OnMoved();
}

// The virtual operations.

void Entity::SetVehicle(CoreObject* vehicle)
{
    mVehicle.Reset(vehicle);
}

void Entity::Render(RenderView*, DrawableEntity&) {}

const Box* Entity::GetWorldBounds()
{
    if ((mFlags & kFlagBoundsDirty) == 0)
    {
        return &mWorldBounds;
    }
    const Matrix4x4 world = GetWorldTransform();
    mWorldBounds = *GetLocalBounds();
    if (!(world == Matrix4x4::Identity))
    {
        mWorldBounds.Transform(world);
    }
    // This also rearms OnTransformChanged: of two moves with no reading of the bounds between them
    // only the first is reported. An override of GetWorldBounds that leaves the flag set would
    // silence the moves after it.
    mFlags &= ~kFlagBoundsDirty;
    return &mWorldBounds;
}

void Entity::OnTransformChanged()
{
    if ((mFlags & kFlagBoundsDirty) != 0)
    {
        return;
    }
    // Set before the systems are told, so that a call back to GetWorldBounds computes from the new
    // transform instead of returning the old box.
    mFlags |= kFlagBoundsDirty;
    if (mDrawable != nullptr)
    {
        if (VisibilitySystem* system = gGlobalContext.mVisibilitySystem)
        {
            system->Update(mDrawable.get());
        }
    }
    GameSystemService* game = GameSystemService::Get();
    if (EntityManager* manager = game != nullptr && !mLeftDatabase ? game->GetEntityManager() : nullptr)
    {
        manager->RefreshKdRecord(mKdRecord);
    }
    OnMoved();
}

void Entity::Precache(StreamingRequest*) {}

bool Entity::IsRemovable()
{
    return !mAlive && mVehicle == nullptr;
}

float Entity::GetDamageMultiplier(int)
{
    return 1.0f;
}

bool Entity::ReceiveHit(const HitInfo& hit)
{
    if (!hit.mForced)
    {
        return false;
    }
    const bool wasAlive = mAlive;
    // The flag is written directly, so an override of Kill does not run for a forced hit. A second
    // one finds the entity dead and returns false.
    mAlive = false;
    return wasAlive;
}

void Entity::Kill()
{
    mAlive = false;
}

bool Entity::IntersectRay(EntityHitQuery&)
{
    return false;
}

void Entity::PlaySound(SoundResource* resource)
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (player == nullptr)
    {
        return;
    }
    const Box* bounds = GetWorldBounds();
    Matrix4x4 offset = Matrix4x4::Identity;
    // From the entity's position to the centre of its box: bounds from (0, 0, 0) to (2, 2, 4)
    // around a position of (1, 1, 0) give an offset of (0, 0, 2).
    offset.SetTranslation((bounds->mMin + bounds->mMax) * 0.5f - GetPosition());
    AddSoundHandle(player->CreateInstance(this, offset, resource, kSoundGroup, true));
}

void Entity::CancelSound(SoundResource* resource)
{
    if (GameSoundPlayerService* player = FindSoundPlayer())
    {
        DestroySounds([&](int handle) { return player->GetInstanceResource(handle) == resource; });
    }
}

void Entity::CancelSoundsOfKind(uint32_t mask)
{
    if (GameSoundPlayerService* player = FindSoundPlayer())
    {
        DestroySounds(
            [&](int handle)
            {
                const int group = player->GetInstanceGroup(handle);
                // A negative group cast to unsigned would have its high bits set and could match,
                // so it is ruled out first. Group 6 matches a mask of 2 but not of 1, and group 0
                // matches no mask.
                return group >= 0 && (static_cast<uint32_t>(group) & mask) != 0;
            });
    }
}

// Needs a sound player, which both callers have looked up before. The index moves on only when
// nothing was removed: with handles 4, 7, 9 and 7 picked, 9 slides into index 1 and is tested
// next.
template <typename Predicate>
void Entity::DestroySounds(Predicate picks)
{
    GameSoundPlayerService* player = FindSoundPlayer();
    for (int i = 0; i < mSounds.GetCount();)
    {
        if (picks(mSounds[i]))
        {
            player->DestroyInstance(mSounds[i]);
            mSounds.RemoveAt(i);
        }
        else
        {
            ++i;
        }
    }
    if (mSounds.GetCount() == 0)
    {
        mSounds.Clear(false);
    }
}

void Entity::SetFactionBits(uint32_t bits)
{
    // Bits outside the faction mask are ignored in the argument and kept in the flag word.
    mEntityFlags = (mEntityFlags & ~kEntityFactionMask) | (bits & kEntityFactionMask);
    // GetAIFaction returns whatever is cached, so the old faction has to go first; the lookup is
    // done before the AI is told, which then finds the new one.
    mAIFaction = nullptr;
    (void)GetAIFaction();
    if (AIManagerService* ai = AIManagerService::Get())
    {
        ai->OnObjectFactionChanged(GetAIObjectRef());
    }
}

AIObjectRef Entity::GetAIObjectRef()
{
    return AIObjectRef();
}

void* Entity::InteractionHook1()
{
    return nullptr;
}

void Entity::InteractionHook2() {}

bool Entity::InteractionHook3(Entity*, UsePlacement&)
{
    return false;
}

bool Entity::InteractionHook4(Entity*, int)
{
    return false;
}

ActorAction* Entity::InteractionHook5(Entity*, int, ControlState&)
{
    return nullptr;
}

void Entity::EnsureMover()
{
    if (mMover != nullptr)
    {
        return;
    }
    if (ObjectMover* mover = CreateMover())
    {
        mMover.Reset(mover);
        mover->AttachTo(this);
    }
}

ObjectMover* Entity::CreateMover()
{
    return nullptr;
}

void Entity::ReleaseMover()
{
    if (mMover == nullptr)
    {
        return;
    }
    // Held here until the end, so that leaving the database cannot destroy it under the detach.
    Counted<ObjectMover> mover = std::move(mMover);
    // Detached first, so that the mover no longer refers to this entity, perhaps in its
    // destructor, when it leaves the database.
    mover->AttachTo(nullptr);
    // A database that is being cleared takes nothing out.
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        database->RemoveObject(mover.Get());
    }
}

Vector3* Entity::Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    SetPlacement(position, rotation);
    if (clearVelocity)
    {
        mVelocity = Vector3();
    }
    if (mMover != nullptr)
    {
        return mMover->OnTeleport(clearVelocity);
    }
    return &mVelocity;
}

void Entity::Update(float)
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (player == nullptr)
    {
        return;
    }
    for (int i = mSounds.GetCount() - 1; i >= 0; --i)
    {
        if (!player->IsInstanceActive(mSounds[i]))
        {
            int32_t handle = mSounds[i];
            player->ReleaseInstance(&handle);
            mSounds.RemoveAt(i);
        }
    }
    if (mSounds.GetCount() == 0)
    {
        mSounds.Clear(false);
    }
}

void Entity::PostUpdate(float) {}

void Entity::OnMoved() {}

void Entity::StopAllSounds()
{
    // Groups 1 to 7 all share a bit with 7, the entity's own group 6 among them; group 8 does not
    // and plays on.
    CancelSoundsOfKind(7);
}

// The other operations.

bool Entity::IsEnemyOf(uint32_t otherFlags) const
{
    const uint32_t faction = mEntityFlags & kEntityFactionMask;
    // The entity's own faction decides first, so the relation is not symmetric: ENEMY asked about
    // FRIEND says true, FRIEND asked about ENEMY says false. Two of faction ENEMY are hostile to
    // each other.
    if (faction == kEntityEnemy)
    {
        return true;
    }
    if (faction == kEntityFriend)
    {
        return false;
    }
    // Two empty fields are equal, so entities without a faction are not enemies.
    return (otherFlags & kEntityFactionMask) != faction;
}

CoreObject* Entity::GetAIFaction()
{
    if (mAIFaction != nullptr)
    {
        return mAIFaction.Get();
    }
    AIManagerService* ai = AIManagerService::Get();
    if (ai == nullptr)
    {
        return nullptr;
    }
    const char* name = nullptr;
    switch (mEntityFlags & kEntityFactionMask)
    {
        case kEntityUCF:
            name = "UCF";
            break;
        case kEntityDraskari:
            name = "Draskari";
            break;
        case kEntityEnemy:
            name = "Enemy";
            break;
        case kEntityFriend:
            name = "Friend";
            break;
        default:
            return nullptr;
    }
    mAIFaction.Reset(ai->FindFaction(String(name)));
    return mAIFaction.Get();
}

void Entity::SetMover(ObjectMover* mover)
{
    // Releasing the mover held may take it out of the database and destroy it: the same mover again stays as it is.
    if (mover == mMover.Get())
    {
        return;
    }
    ReleaseMover();
    mMover.Reset(mover);
}

void Entity::SetPlacement(const Vector3& position, const Quaternion& rotation)
{
    mLocalTransform.SetRow3(3, position);
    mRotation = rotation;
    mYaw = YawOf(rotation);
    // Only the rotation rows may change here; the position is already in row 3 and has to survive.
    mLocalTransform.FromQuaternion(rotation);
    // Comes last, so that whoever is told finds position, rotation and yaw in agreement.
    SetChanged();
}

uint16_t Entity::GetNavWaypointId()
{
    if (mMover != nullptr)
    {
        // Copied on each call, so the last waypoint read is still the answer once the mover is
        // gone.
        mNavWaypoint = mMover->mNavWaypoint;
    }
    return mNavWaypoint;
}

void Entity::InitPlacement()
{
    // A copy is made orthonormal, since a quaternion can hold no scale; the node's own rows stay
    // as they were set.
    Matrix4x4 placement = mLocalTransform;
    placement.Orthonormalise();
    mRotation.FromMatrix4x4(placement);
    mYaw = YawOf(mRotation);
    // Before the mover is made, so that a derived CreateMover finds the attributes applied.
    ReapplyAttributes();
    EnsureMover();
    SetChanged();
}

void Entity::OnInit(MsgInit&)
{
    InitPlacement();
}

// LoadState reads these fields in exactly this order and size, so the two must change together.
void Entity::SaveState(CheckpointStream& stream)
{
    const uint8_t alive = mAlive ? 1 : 0;
    const uint8_t visible = IsVisible() ? 1 : 0;
    stream.WriteBytes(&alive, 1);
    stream.WriteBytes(&visible, 1);
    stream.WriteMatrix(mLocalTransform);
    stream.WriteBytes(&mVelocity, 12);
    stream.WriteBytes(&mEntityFlags, 4);
    // An empty name stands for no mover, and no mover record follows it.
    stream.WriteString(mMover != nullptr ? mMover->GetClassDescriptor()->GetName() : String());
    if (mMover != nullptr)
    {
        mMover->SaveState(stream);
    }
}

void Entity::LoadState(CheckpointStream& stream)
{
    // The whole record is read, the mover's too, before any of it is applied.
    uint8_t alive = 0;
    uint8_t visible = 0;
    Matrix4x4 transform = Matrix4x4::Identity;
    Vector3 velocity;
    uint32_t flags = 0;
    String moverClass;
    if (!stream.ReadBytes(&alive, 1) || !stream.ReadBytes(&visible, 1) || !stream.ReadMatrix(transform) ||
        !stream.ReadBytes(&velocity, 12) || !stream.ReadBytes(&flags, 4) || !stream.ReadString(moverClass))
    {
        return;
    }
    // A place or velocity that is not a number would spread to everything the entity touches after the restore.
    if (!IsFinite(transform) || !IsFinite(velocity))
    {
        stream.FailRead("Corrupt save game, %s has a placement or velocity that is not a number", GetName().GetText());
        return;
    }

    Counted<ObjectMover> newMover;
    if (moverClass.GetLength() != 0)
    {
        ClassDescriptor* descriptor = ClassRegistry::FindClass(moverClass);
        if (descriptor == nullptr)
        {
            stream.FailRead("Corrupt save game, the mover class '%s' of %s is not known", moverClass.GetText(),
                            GetName().GetText());
            return;
        }
        // Any class could be named here: only a mover may be made and used as one.
        if (!descriptor->IsKindOf(&ObjectMover::StaticClassDescriptor))
        {
            stream.FailRead("Corrupt save game, the class '%s' named as the mover of %s is not a mover",
                            moverClass.GetText(), GetName().GetText());
            return;
        }
        ObjectMover* mover = mMover.Get();
        // A mover of exactly the same class is kept and loaded in place; a derived or base class
        // counts as different and gets a new object.
        if (mover == nullptr || mover->GetClassDescriptor() != descriptor)
        {
            AddToDatabaseInitCallback callback(nullptr);
            mover = RttiCast<ObjectMover>(ClassRegistry::CreateObject(descriptor, callback));
            if (mover == nullptr)
            {
                stream.FailRead("Corrupt save game, the mover class '%s' of %s cannot be made", moverClass.GetText(),
                                GetName().GetText());
                return;
            }
            // Held apart from mMover, so the old mover stays in use until the new one has read its
            // record.
            newMover.Reset(mover);
            mover->AttachTo(this);
        }
        // A mover kept may take part of its record before the rest fails; its own record, written first, puts it back.
        CheckpointStream backup;
        if (newMover == nullptr)
        {
            // A new mover needs no backup, as it is thrown away on failure.
            mover->SaveState(backup);
        }
        mover->LoadState(stream);
        if (stream.HasReadFailed())
        {
            if (newMover == nullptr)
            {
                mover->LoadState(backup);
            }
            else
            {
                // Undoes the attach and takes the new mover out of the database; the reference
                // held here goes on return, and the entity keeps the mover it had.
                newMover->AttachTo(nullptr);
                if (ObjectDatabase* database = gGlobalContext.mDatabase)
                {
                    database->RemoveObject(newMover.Get());
                }
            }
            return;
        }
    }

    mAlive = alive != 0;
    SetVisible(visible != 0);
    // Kept as read, for the comparison and the exact rows at the end.
    const Matrix4x4 read = transform;
    transform.Orthonormalise();
    mVelocity = velocity;
    mEntityFlags = flags;
    if (newMover != nullptr)
    {
        ReleaseMover();
        mMover = std::move(newMover);
        EnsureMover();
    }
    else if (moverClass.GetLength() == 0)
    {
        // The record had no mover, so one made since is let go. A mover kept in place reaches
        // neither branch.
        ReleaseMover();
    }
    Quaternion rotation;
    rotation.FromMatrix4x4(transform);
    (void)Teleport(transform.GetTranslation(), rotation, true);
    // The teleport builds the rows again from the quaternion, a few units in the last place away from the rows read:
    // a record read back must give its own rows back, or a checkpoint taken at once after a restore would drift from
    // the one restored. Rows that are no rotation (a spoilt record) keep the teleport's.
    if (IsRotation(read))
    {
        // Row 3 is left out, as the teleport set the translation directly and not through the
        // quaternion.
        for (int row = 0; row < 3; ++row)
        {
            mLocalTransform.SetRow3(row, read.GetRow3(row));
        }
        // The teleport may have had the bounds computed already from its own rows, so the change
        // is reported again.
        SetChanged();
    }
}

bool Entity::SetDrawable(bool shown, const DrawableRenderState& state)
{
    // The reference may point into the drawable held, which is written or destroyed below.
    const DrawableRenderState copy = state;
    VisibilitySystem* system = gGlobalContext.mVisibilitySystem;
    if (mDrawable != nullptr)
    {
        if (shown)
        {
            (void)mDrawable->SetRenderState(copy);
        }
        else
        {
            if (system != nullptr)
            {
                system->Remove(mDrawable.get());
            }
            mDrawable.reset();
        }
        return true;
    }
    if (shown)
    {
        if (system != nullptr)
        {
            mDrawable = std::make_unique<DrawableEntity>(this, copy);
            system->Add(mDrawable.get());
        }
        return true;
    }
    SetChanged();
    return false;
}

bool Entity::IsPlayingSoundOfKind(uint32_t kind)
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (player == nullptr)
    {
        return false;
    }
    for (int32_t handle : mSounds)
    {
        // Compared for equality, not by shared bits: kind 2 does not find a sound in group 6,
        // though CancelSoundsOfKind(2) would destroy it.
        if (static_cast<uint32_t>(player->GetInstanceGroup(handle)) == kind && player->IsInstanceActive(handle))
        {
            return true;
        }
    }
    return false;
}

void Entity::AddSoundHandle(int handle)
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (handle == GameSoundPlayerService::kNoHandle || player == nullptr)
    {
        return;
    }
    if (MuteGroup* group = FindMuteGroup(*player, handle))
    {
        // The new sound is the first of its group counted; older ones beyond the group's slots go, newest kept.
        int counted = 1;
        // Add appends, so the walk from the end meets the newest first. With 2 slots and handles
        // 11, 12, 13 in the group, 13 raises the count to 2, then 12 and 11 are destroyed, leaving
        // 13 and the new one.
        for (int i = mSounds.GetCount() - 1; i >= 0; --i)
        {
            if (FindMuteGroup(*player, mSounds[i]) != group)
            {
                continue;
            }
            if (counted < group->mSlots)
            {
                ++counted;
                continue;
            }
            player->DestroyInstance(mSounds[i]);
            mSounds.RemoveAt(i);
        }
    }
    mSounds.Add(handle);
}

// Script methods.

bool Entity::IsPlayer() const
{
    return (mEntityFlags & kEntityPlayer) != 0;
}

bool Entity::IsUCF() const
{
    return (mEntityFlags & kEntityUCF) != 0;
}

bool Entity::IsDraskari() const
{
    return (mEntityFlags & kEntityDraskari) != 0;
}

void Entity::SetFaction(const char* text)
{
    uint32_t parsed = 0;
    // Text that cannot be parsed changes nothing, and naming the current faction again does not
    // bother the AI.
    if (ParseRelationFlags(String(text), parsed) &&
        (parsed & kEntityFactionMask) != (mEntityFlags & kEntityFactionMask))
    {
        SetFactionBits(parsed);
    }
}

void Entity::Die()
{
    // Kill is virtual, so a script call runs the derived class's death too.
    Kill();
}

void Entity::Remove()
{
    GameSystemService* game = GameSystemService::Get();
    if (game == nullptr || game->IsInCheckpoint(this))
    {
        return;
    }
    if (EntityManager* manager = game->GetEntityManager())
    {
        manager->QueueRemoval(this);
    }
}
