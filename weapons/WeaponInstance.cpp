/*
 * Builds a weapon's fire modes from its resource and keeps them supplied with holder, stance,
 * velocity and world frames. Setup comes first: it replaces mFireModes, and the actor version then
 * registers sounds and sizes the reload timers. AttachToModel looks up one bone record per fire
 * mode, and UpdateFrames turns those records into shot, flash and case frames, or falls back to
 * the holder's angles. Fire modes, bone records and reload timers are matched purely by index, so
 * a change to the fire-mode list must renew the other two.
 */
#include "weapons/WeaponInstance.h"

#include "anim/skeletal/Skeleton.h"
#include "core/object/CountedLists.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(WeaponInstance, WeaponInstanceService)
{
    DROVMARK_CLASS_FLAGS(WeaponInstance::kClassFlags);
}

DROVMARK_DEFINE_CLASS(ActorWeaponInstance, WeaponInstance)
{
    DROVMARK_CLASS_FLAGS(ActorWeaponInstance::kClassFlags);
}

namespace
{

// The rotation about z by the angle, as a row-vector matrix.
Matrix4x4 RotationZ(float angle)
{
    // Positive angles turn x towards y: at 90 degrees the first row is (0, 1, 0), so the vector
    // (1, 0, 0) is carried to (0, 1, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix4x4(c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix4x4 RotationX(float angle)
{
    // Positive angles turn y, the forward axis, towards z: at 90 degrees the second row becomes
    // (0, 0, 1), so a positive pitch points upwards.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix4x4(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

bool IsValidBone(int32_t bone)
{
    // The lower bound rejects the -1 that FindBoneIndex gives for a missing bone; the highest
    // index accepted is 1023.
    return bone >= 0 && bone < ActorWeaponInstance::kMaxBoneIndex;
}

// The frame with each axis row of unit length; rows too short to scale stay as they are.
Matrix4x4 NormaliseAxes(const Matrix4x4& frame)
{
    Matrix4x4 result = frame;
    for (int row = 0; row < 3; ++row)
    {
        const Vector3 axis = frame.GetRow3(row);
        const float lengthSquared = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
        // The limit keeps the division away from zero for a collapsed axis. A row (0, 2, 0) has
        // squared length 4 and scale 0.5, giving (0, 1, 0). The position row is outside the loop
        // and keeps its value.
        if (lengthSquared >= ActorWeaponInstance::kMinAxisLengthSquared)
        {
            const float scale = 1.0f / std::sqrt(lengthSquared);
            result.SetRow3(row, Vector3(axis.x * scale, axis.y * scale, axis.z * scale));
        }
    }
    return result;
}

// The playable character of a holder: humanoids take it from the character bits of their flag word (Corwell 1,
// Kovra 2, Velnir 3, Yrsel 4), every other entity is none (0).
int GetCharacterCode(Entity& holder)
{
    if (RttiCast<HumanoidActor>(&holder) == nullptr)
    {
        return 0;
    }
    const uint32_t flags = holder.GetFlags();
    // The first matching bit wins if several are set. The values returned here are compared with
    // WeaponResource's character constants in CollectFunctionsFor, so both must stay in step.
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

// The fire modes of a resource for a holder: "Functions", then for an actor the list of its playable character.
void CollectFunctionsFor(const WeaponResource& resource, Entity* holder, Array<WeaponFunctionResource*>& out)
{
    // The common list goes first, so that a character's extra fire modes never move the indexes of
    // the common ones and the primary stays in front.
    for (WeaponFunctionResource* function : resource.GetFunctions())
    {
        out.Add(function);
    }
    if (holder == nullptr || (holder->GetFlags() & kEntityActor) == 0)
    {
        return;
    }
    // Codes 3 and 4 match neither branch below, so those characters get the common list alone, as
    // does an actor without a character.
    const int code = GetCharacterCode(*holder);
    const Array<WeaponFunctionResource*>* extra = nullptr;
    if (code == WeaponResource::kCharacterCorwell)
    {
        extra = &resource.GetCorwellFunctions();
    }
    else if (code == WeaponResource::kCharacterKovra)
    {
        extra = &resource.GetKovraFunctions();
    }
    if (extra != nullptr)
    {
        for (WeaponFunctionResource* function : *extra)
        {
            out.Add(function);
        }
    }
}

} // namespace

// WeaponInstance.

String WeaponInstance::GetName() const
{
    return mName.GetLength() != 0 ? mName : GetClassDescriptor()->GetName();
}

bool WeaponInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

void WeaponInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    WeaponInstanceService::OnRemovedFromDatabase(database);
    // A clearing database is left to empty itself; taking single objects out is only for the
    // removal of this one weapon.
    if (database == nullptr || database->IsClearing())
    {
        return;
    }
    for (Counted<WeaponFunctionInstance>& mode : mFireModes)
    {
        if (mode != nullptr)
        {
            database->RemoveObject(mode.Get());
        }
    }
}

void WeaponInstance::Setup(CoreObject* resource, Entity* holder, ObjectDatabase* database)
{
    mResource.Reset(resource != nullptr ? RttiCast<WeaponResource>(resource) : nullptr);
    SetNameIsIdentifier(true);
    mName = mResource != nullptr ? mResource->GetName() : String();
    if (database != nullptr)
    {
        // The old fire modes must leave the database before the array is cleared, because the
        // array is what still names them.
        for (Counted<WeaponFunctionInstance>& mode : mFireModes)
        {
            if (mode != nullptr)
            {
                database->RemoveObject(mode.Get());
            }
        }
    }
    mFireModes.Clear(false);
    if (mResource != nullptr)
    {
        Array<WeaponFunctionResource*> functions;
        CollectFunctionsFor(*mResource, holder, functions);
        for (int i = 0; i < functions.GetCount(); ++i)
        {
            Counted<WeaponFunctionInstance> mode(WeaponFunctionInstance::Create(functions[i], holder, 0));
            if (mode == nullptr)
            {
                // A skipped function leaves no gap: if the second of three cannot be created, the
                // third becomes fire mode 1. Fire-mode indexes can therefore be lower than indexes
                // into the function list.
                continue;
            }
            mFireModes.Add(mode);
            // If the first function was skipped, a later one may itself have become mFireModes[0];
            // the last test keeps it from being joined to itself.
            if (i != 0 && functions[i]->mShareWithPrimary && mFireModes[0] != mode)
            {
                (void)mode->ShareAmmoWith(mFireModes[0].Get()); // false only without a primary, which is there
            }
        }
    }
    // Comes after the loop so that every fire mode just built is told of the holder along with
    // mHolder.
    SetOwner(holder);
}

void WeaponInstance::SubmitStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& bounds,
                                     bool firstPerson, bool thirdPerson)
{
    if (mResource != nullptr)
    {
        mResource->SubmitStreaming(request, transform, bounds, firstPerson, thirdPerson);
    }
}

void WeaponInstance::SetVelocity(const Vector3& velocity)
{
    for (Counted<WeaponFunctionInstance>& mode : mFireModes)
    {
        mode->SetHolderVelocity(velocity);
    }
}

void WeaponInstance::SetOwner(Entity* holder)
{
    mHolder = holder;
    for (Counted<WeaponFunctionInstance>& mode : mFireModes)
    {
        mode->SetOwner(holder);
    }
}

void WeaponInstance::SetStance(int32_t stance)
{
    for (Counted<WeaponFunctionInstance>& mode : mFireModes)
    {
        mode->SetStance(stance);
    }
}

void WeaponInstance::Deactivate()
{
    for (Counted<WeaponFunctionInstance>& mode : mFireModes)
    {
        // The fire mode is stopped while it still has its holder, and only then loses it. mHolder
        // itself is kept, and ActorWeaponInstance still needs it to unregister sounds on removal.
        mode->Deactivate();
        mode->SetOwner(nullptr);
    }
}

const WeaponAnimationRecord* WeaponInstance::GetAnimationRecord(bool)
{
    return nullptr;
}

float WeaponInstance::GetReloadTimer(int)
{
    return -1.0f;
}

void WeaponInstance::SetReloadTimer(int, float) {}

bool WeaponInstance::AttachToModel(Skeleton*, ModelSetBinding*)
{
    return false;
}

void WeaponInstance::UpdateFrames(const Matrix4x4&, const Vector3&, float, float, float) {}

void WeaponInstance::GetAmmoCounts(Array<int32_t>& counts) const
{
    counts.Clear(false);
    for (const Counted<WeaponFunctionInstance>& mode : mFireModes)
    {
        const WeaponFunctionResource* resource = mode->GetResource();
        const bool shares = resource != nullptr && resource->mShareWithPrimary;
        // A sharing fire mode reports 0 so that the common ammunition is not counted twice, yet it
        // keeps its place so indexes match. A clip of 30 with a pool of 90 reports 120.
        counts.Add(shares ? 0 : mode->GetClip() + mode->GetPool());
    }
}

void WeaponInstance::AddAmmoCounts(const Array<int32_t>& counts)
{
    // Lists of different length are matched over their common part; surplus entries on either side
    // are ignored.
    const int count = std::min(counts.GetCount(), mFireModes.GetCount());
    for (int i = 0; i < count; ++i)
    {
        if (counts[i] <= 0)
        {
            continue;
        }
        // AddAmmo fills the clip before the pool: with the clip full for the moment, everything it takes goes to the
        // pool, limited by the pool's room for the holder, and nothing is played.
        WeaponFunctionInstance* mode = mFireModes[i].Get();
        const int32_t clip = mode->GetClipCount();
        // With 10 of 30 in the clip, the clip is raised to 30, the ammunition is added and the
        // clip goes back to 10. The maximum keeps a clip already above its size from being
        // lowered.
        mode->SetClipCount(std::max(clip, mode->GetClipSize()));
        (void)mode->AddAmmo(counts[i]);
        mode->SetClipCount(clip);
    }
}

// ActorWeaponInstance.

void ActorWeaponInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    if (database != nullptr && !database->IsClearing())
    {
        RegisterSounds(false);
    }
    WeaponInstance::OnRemovedFromDatabase(database);
}

void ActorWeaponInstance::Setup(CoreObject* resource, Entity* holder, ObjectDatabase* database)
{
    WeaponInstance::Setup(resource, holder, database);
    // Needs the resource and holder that the base set-up has just stored; called earlier, it would
    // work with the previous ones or return at once.
    RegisterSounds(true);
    // Old bone records belong to the replaced fire modes. Until AttachToModel fills them again,
    // UpdateFrames takes its fallback path.
    mBoneRecords.Clear(false);
    mReloadTimers.Clear(false);
    for (int i = 0; i < mFireModes.GetCount(); ++i)
    {
        mReloadTimers.Add(-1.0f);
    }
}

void ActorWeaponInstance::RegisterSounds(bool add)
{
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    if (player == nullptr || mResource == nullptr || mResource->GetFunctions().IsEmpty() || mHolder == nullptr)
    {
        return;
    }
    // Read afresh on each call, and it decides which sounds are collected. Registering and
    // unregistering cover the same sounds only while the holder's local-player flag stays the
    // same.
    const bool firstPerson = (mHolder->GetFlags() & kEntityLocalPlayer) != 0;
    const int group = firstPerson ? kSoundGroupCombatPlayer : kSoundGroupCombat;
    Array<SoundResource*> sounds;
    for (WeaponFunctionResource* function : mResource->GetFunctions())
    {
        if (function != nullptr)
        {
            function->CollectSounds(sounds, firstPerson);
        }
    }
    for (SoundResource* sound : sounds)
    {
        if (add)
        {
            player->RegisterOwnerSound(mHolder, sound, group, kSoundRangeScale);
        }
        else
        {
            player->UnregisterOwnerSound(mHolder, sound);
        }
    }
    // Comes last because the loop above still passes these sounds to the player.
    ReleaseAll(sounds);
}

bool ActorWeaponInstance::AttachToModel(Skeleton* skeleton, ModelSetBinding* binding)
{
    // Emptied before the checks, so a failed attachment also drops the old bones and later frames
    // come from the holder's angles.
    mBoneRecords.Clear(false);
    if (skeleton == nullptr || binding == nullptr)
    {
        mModel = nullptr;
        return false;
    }
    mModel = binding;
    for (Counted<WeaponFunctionInstance>& mode : mFireModes)
    {
        // Case ejection and muzzle flash stay off until the next UpdateFrames, so nothing is
        // placed with a frame from the previous model.
        mode->SetCaseEjectEnabled(false);
        mode->SetCaseEjectFrame(Matrix4x4::Identity);
        mode->SetMuzzleFlashFrame(false, Matrix4x4::Identity);
        const WeaponFunctionResource* resource = mode->GetResource();
        const String prefix = resource != nullptr ? resource->mBonePrefix : String();
        BoneFrameRecord record;
        // For the prefix "left" this tries "left_bullet_eject" and then "bullet_eject", so fire
        // modes without bones of their own can share the plain ones.
        record.mBulletEjectBone = FindBoneIndex(*skeleton, prefix + "_bullet_eject", String("bullet_eject"));
        record.mCaseEjectBone = FindBoneIndex(*skeleton, prefix + "_case_eject", String("case_eject"));
        record.mMuzzleFlashBone = FindBoneIndex(*skeleton, prefix + "_muzzle_flash", String("muzzle_flash"));
        // Added even when no bone was found, since record i must describe fire mode i.
        mBoneRecords.Add(record);
    }
    return true;
}

void ActorWeaponInstance::UpdateFrames(const Matrix4x4& holder, const Vector3& offset, float yaw, float heading,
                                       float pitch)
{
    if (mModel == nullptr || mBoneRecords.IsEmpty())
    {
        // Without bones all fire modes share one origin. Only the bullet origin is written here;
        // muzzle, flash and case frames keep their last values.
        const Matrix4x4 fallback = ComputeFallbackFrame(holder, offset, yaw, heading, pitch);
        for (Counted<WeaponFunctionInstance>& mode : mFireModes)
        {
            mode->SetBulletOriginFrame(fallback);
        }
        return;
    }
    // The records were made for the fire modes of the last attachment; a fire mode beyond them keeps its frames.
    const int count = std::min(mBoneRecords.GetCount(), mFireModes.GetCount());
    for (int i = 0; i < count; ++i)
    {
        WeaponFunctionInstance* mode = mFireModes[i].Get();
        const BoneFrameRecord& record = mBoneRecords[i];
        // The choice is made per fire mode, so one with a bullet bone and one without can sit on
        // the same weapon.
        const Matrix4x4 origin = IsValidBone(record.mBulletEjectBone)
                                     ? ComputeBoneFrame(*mModel, record.mBulletEjectBone, holder, offset)
                                     : ComputeFallbackFrame(holder, offset, yaw, heading, pitch);
        mode->SetBulletOriginFrame(origin);
        mode->SetMuzzleFrame(origin);
        if (IsValidBone(record.mMuzzleFlashBone))
        {
            // Bone and holder matrices may carry scale, which would pass into the flash frame; its
            // axes are brought to unit length while its position is left alone.
            mode->SetMuzzleFlashFrame(
                true, NormaliseAxes(ComputeBoneFrame(*mModel, record.mMuzzleFlashBone, holder, offset)));
        }
        else
        {
            mode->SetMuzzleFlashFrame(false, Matrix4x4::Identity);
        }
        const bool caseBone = IsValidBone(record.mCaseEjectBone);
        const Matrix4x4 caseFrame =
            caseBone ? ComputeBoneFrame(*mModel, record.mCaseEjectBone, holder, offset) : Matrix4x4::Identity;
        mode->SetCaseEjectEnabled(caseBone);
        mode->SetCaseEjectFrame(caseFrame);
    }
}

const WeaponAnimationRecord* ActorWeaponInstance::GetAnimationRecord(bool body)
{
    if (mResource == nullptr)
    {
        return nullptr;
    }
    const WeaponModelSetResource* set =
        body ? mResource->GetThirdPersonModelSet() : mResource->GetFirstPersonModelSet();
    if (set == nullptr)
    {
        return nullptr;
    }
    // Separate records let a body and a hands result be held together. The pointer refers to a
    // member, so the next call for the same view overwrites what it shows.
    WeaponAnimationRecord& record = body ? mBodyRecord : mHandsRecord;
    set->FillAnimationRecord(record);
    return &record;
}

float ActorWeaponInstance::GetReloadTimer(int fireMode)
{
    // An index out of range reads as -1, the same value Setup gives every timer, and
    // SetReloadTimer ignores such an index.
    return fireMode >= 0 && fireMode < mReloadTimers.GetCount() ? mReloadTimers[fireMode] : -1.0f;
}

void ActorWeaponInstance::SetReloadTimer(int fireMode, float seconds)
{
    if (fireMode >= 0 && fireMode < mReloadTimers.GetCount())
    {
        mReloadTimers[fireMode] = seconds;
    }
}

// Frames.

int32_t FindBoneIndex(const Skeleton& skeleton, const String& firstName, const String& secondName)
{
    const int first = skeleton.FindBone(firstName);
    // Index 0 is a real bone, so the test must include it.
    return first >= 0 ? first : skeleton.FindBone(secondName);
}

Matrix4x4 ComputeBoneFrame(const Matrix4x4& boneMatrix, const Matrix4x4& holder, const Vector3& offset)
{
    Matrix4x4 frame = Matrix4x4::Identity;
    for (int row = 0; row < 3; ++row)
    {
        frame.SetRow3(row, holder.TransformDirection(boneMatrix.GetRow3(row)));
    }
    const Vector3 position = boneMatrix.GetRow3(3);
    // The offset is added in model space and so turns with the holder. A bone at (0, 1, 1.5) with
    // offset (0, 0, 0.2) becomes (0, 1, 1.7); an unturned holder at (10, 0, 0) puts it at (10, 1,
    // 1.7).
    frame.SetRow3(3,
                  holder.TransformPoint(Vector3(position.x + offset.x, position.y + offset.y, position.z + offset.z)));
    return frame;
}

Matrix4x4 ComputeBoneFrame(const ModelSetBinding& binding, int32_t bone, const Matrix4x4& holder, const Vector3& offset)
{
    return ComputeBoneFrame(binding.GetBoneMatrix(bone), holder, offset);
}

Matrix4x4 ComputeFallbackFrame(const Matrix4x4& holder, const Vector3& offset, float yaw, float heading, float pitch)
{
    const Matrix4x4 turnYaw = RotationZ(yaw);
    // The order of the factors matters: with row vectors the leftmost rotation acts first, so yaw
    // is applied after heading and pitch.
    Matrix4x4 frame = Matrix4x4::Multiply(Matrix4x4::Multiply(RotationZ(heading), RotationX(pitch)), turnYaw);
    // Heading and pitch turn the axes but do not move the origin. With a yaw of 90 degrees, offset
    // (1, 0, 0) and a holder at (10, 0, 0), the position is (10, 1, 0).
    const Vector3 turned = turnYaw.TransformDirection(offset);
    const Vector3 base = holder.GetTranslation();
    frame.SetRow3(3, Vector3(base.x + turned.x, base.y + turned.y, base.z + turned.z));
    return frame;
}
