/*
 * Carries a charge from its settings to its blast. CreateInstance hands the resource to a new
 * charge, whose OnInit takes the armed state and the material number from it. Arming loads the
 * fuse, the owner's Update calls burn it down, and Explode starts the sound, then the visual, then
 * the blast. mActive and mExploded together decide whether the fuse burns, and both go through
 * SaveState and LoadState with the time left. The resource is not in that record, and without one
 * a loaded charge does not burn.
 */
#include "weapons/devices/Explosive.h"

#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/game/GameEffect.h"
#include "entity/core/Entity.h"
#include "entity/services/AIManagerService.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponTypes.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/ImpactEffects.h"

#include <cmath>

// The defaults given here repeat the member initialisers in the header, so a change to one needs
// the same change in the other.
DROVMARK_DEFINE_CLASS(ExplosiveResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Explosion", SoundResource, DROVMARK_MEMBER(mExplosionSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("GameEffect", GameEffectResource, DROVMARK_MEMBER(mGameEffect));
    DROVMARK_BOOL_ATTRIBUTE("Active", mActive, false);
    DROVMARK_BOOL_ATTRIBUTE("FlashBang", mFlashBang, false);
    DROVMARK_BOOL_ATTRIBUTE("ObstaclesCheck", mObstaclesCheck, true);
    DROVMARK_ENUM_ATTRIBUTE("AmmoType", DROVMARK_MEMBER(mAmmoType), "EAMT", int32_t(3), &ParseAmmoTypeAttribute,
                            &PrintAmmoTypeAttribute);
    DROVMARK_FLOAT_ATTRIBUTE("FuseTime", mFuseTime, -1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("ExplosionRange", mExplosionRange, 6.0f);
    DROVMARK_FLOAT_ATTRIBUTE("ExpansionSpeed", mExpansionSpeed, 6.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Damage", mDamage, 100.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Armor piercing damage", mArmourDamage, 100.0f);
    DROVMARK_INT_ATTRIBUTE("MaterialID", mMaterialId, 0);
}

DROVMARK_DEFINE_CLASS(ExplosiveInstance, WorldNode)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_BASE(StateObject);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", ExplosiveResource, DROVMARK_MEMBER(mResource));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_INT_ATTRIBUTE("Material type", mMaterialType, 0);
}

ExplosiveResource::ExplosiveResource() = default;

ExplosiveResource::~ExplosiveResource() = default;

// Null when the object made is not an ExplosiveInstance. Unless an attribute supplies the
// resource, it has to be set before the charge handles MsgInit, because OnInit stops after the
// attributes while mResource is null.
CoreObject* ExplosiveResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    auto* instance = RttiCast<ExplosiveInstance>(Resource::CreateInstance(database, addToDatabase));
    if (instance != nullptr)
    {
        instance->SetResource(this);
    }
    return instance;
}

void ExplosiveResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
}

void ExplosiveResource::RequestStreaming(StreamingRequest* request)
{
    if (request != nullptr && mExplosionSound != nullptr)
    {
        request->Submit(mExplosionSound.Get());
    }
}

void ExplosiveInstance::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    if (mResource == nullptr)
    {
        return;
    }
    // For a resource that is active from the start this already arms the charge and puts the
    // danger area at its present position, so the charge has to be placed before it is
    // initialised.
    SetActive(mResource->mActive);
    mMaterialType = mResource->mMaterialId;
}

// A detonation leaves mActive set. Arming a burning charge again therefore does not restart its
// fuse, and a charge that has gone off needs SetActive(false) and then SetActive(true) before it
// can burn again.
void ExplosiveInstance::SetActive(bool active)
{
    // The fuse comes from the resource: a charge without one cannot be armed.
    if (mActive == active || mResource == nullptr)
    {
        return;
    }
    mExploded = false;
    mActive = active;
    mFuseRemaining = mResource->mFuseTime;
    if (!std::isfinite(mFuseRemaining))
    {
        // A fuse that is not a number would never burn down: the charge goes off at its first update instead.
        ReportUnder("Weapons", "The fuse %g of \"%s\" is not a number of seconds; it is taken as 0",
                    double(mFuseRemaining), mResource->GetName().GetText());
        mFuseRemaining = 0.0f;
    }
    if (active)
    {
        if (AIManagerService* ai = AIManagerService::Get())
        {
            ai->CreateDangerArea(GetLocalTransform().GetTranslation(), mResource->mExplosionRange, kDangerAreaExpiry);
        }
    }
}

void ExplosiveInstance::Update(float dt)
{
    if (mExploded || mResource == nullptr || !mActive)
    {
        return;
    }
    mFuseRemaining -= dt;
    // The default fuse of -1 goes off in the first Update after arming. A fuse of 0.05 with a dt
    // of 0.02 passes 0.03 and 0.01 and goes off in the third call. The comparison needs a finite
    // fuse, which SetActive and LoadState see to.
    if (mFuseRemaining <= 0.0f)
    {
        Explode();
    }
}

// Tests neither mActive nor mExploded: a direct call detonates at once, whatever is left of the
// fuse, and only Update keeps a charge from going off twice.
void ExplosiveInstance::Explode()
{
    mExploded = true;
    ExplosiveResource* resource = mResource.Get();
    const Matrix4x4& placement = GetLocalTransform();
    const Vector3 position = placement.GetTranslation();
    if (resource != nullptr && resource->mExplosionSound != nullptr)
    {
        if (GameSoundPlayerService* player = GameSoundPlayerService::Get())
        {
            Matrix4x4 at = Matrix4x4::Identity;
            at.SetTranslation(GetWorldTransform().GetTranslation());
            int handle = player->CreateInstance(nullptr, at, resource->mExplosionSound.Get(), kEffectSoundGroup, true);
            player->ReleaseInstance(&handle);
        }
    }
    if (resource != nullptr && resource->mGameEffect != nullptr)
    {
        ObjectDatabase* database = gGlobalContext.mDatabase;
        if (auto* effect = RttiCast<WorldNode>(resource->mGameEffect->CreateInstance(database, true)))
        {
            // Placed before MsgInit is sent, so that the effect initialises where the charge lies.
            effect->SetLocalTransform(placement);
            effect->SetChanged();
            MsgInit init(effect, database);
            effect->SendMessage(init);
        }
    }
    else if (mMaterialType >= 0)
    {
        // Reached only when no game effect is named; one that could not be created is not replaced
        // by this. A material of -1 shows nothing.
        const ImpactInfo impact(resource != nullptr ? resource->mAmmoType : 3, nullptr, position,
                                GetWorldTransform().GetRow3(2), Vector3(), Vector3(0.0f, 0.0f, 1.0f), true, true);
        ImpactEffects::Instance().ApplyImpact(impact, uint16_t(mMaterialType));
    }
    if (resource == nullptr)
    {
        return;
    }
    ExplosionBlastParams params;
    // An unrotated charge at (0, 0, 2) gets its blast centre at (0, 0, 2.005).
    params.centre = position + placement.GetRow3(2) * kBlastLift;
    params.range = resource->mExplosionRange;
    params.damage = resource->mDamage;
    params.armourDamage = resource->mArmourDamage;
    params.expansionSpeed = resource->mExpansionSpeed;
    params.attacker = mOwner;
    params.ammoType = resource->mAmmoType;
    params.weaponType = 0;
    params.flags = ExplosionBlastParams::kFlagExplosion |
                   (resource->mFlashBang ? ExplosionBlastParams::kFlagFlashBang : 0u) |
                   (resource->mObstaclesCheck ? ExplosionBlastParams::kFlagObstacleCheck : 0u);
    StartExplosion(params);
}

void ExplosiveInstance::SaveState(CheckpointStream& stream)
{
    // The flags go through bytes so that the record holds exactly 0 or 1, which LoadState insists
    // on. Order and sizes must match the reads there.
    const uint8_t active = mActive ? 1 : 0;
    const uint8_t exploded = mExploded ? 1 : 0;
    stream.WriteBytes(&mMaterialType, 4);
    stream.WriteBytes(&active, 1);
    stream.WriteBytes(&mFuseRemaining, 4);
    stream.WriteBytes(&exploded, 1);
}

void ExplosiveInstance::LoadState(CheckpointStream& stream)
{
    // Everything is read into locals first, so a short or corrupt record leaves the charge as it
    // was.
    int32_t material = 0;
    uint8_t active = 0;
    float fuse = 0.0f;
    uint8_t exploded = 0;
    stream.ReadBytes(&material, 4);
    stream.ReadBytes(&active, 1);
    stream.ReadBytes(&fuse, 4);
    stream.ReadBytes(&exploded, 1);
    if (stream.HasReadFailed())
    {
        return;
    }
    // A negative fuse is accepted, since a charge that has gone off usually holds one. The
    // material ends at 0xFFFF because Explode narrows it to 16 bits, where 65536 would turn into
    // 0.
    if (active > 1 || exploded > 1 || !std::isfinite(fuse) || material < -1 || material > 0xFFFF)
    {
        stream.FailRead("Corrupt save game, explosive state (active %u, exploded %u, fuse %g, material %d)",
                        unsigned(active), unsigned(exploded), double(fuse), int(material));
        return;
    }
    mMaterialType = material;
    // Written directly rather than through SetActive, which would load a full fuse and create
    // another danger area.
    mActive = active != 0;
    mFuseRemaining = fuse;
    mExploded = exploded != 0;
}
