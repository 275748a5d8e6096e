#include "weapons/WeaponFunctionResource.h"

#include "core/object/AttributeTypes.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/post/PostProcessPreset.h"
#include "entity/EntityFlags.h"
#include "entity/GameSystemService.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponTypes.h"

namespace
{

constexpr float kDegreesToRadiansF = 3.14159265358979323846f / 180.0f;

// Which values a holder block has, and the defaults that differ between blocks.
struct HolderBlockShape
{
    const char* mCategory;
    bool mHasClipsSpeedAndCrosshairs;
    bool mHasDamageMultiplier;
    float mSpeedModifier;
    float mMultiShotDeviation;
};

// In the order of the blocks' parts (WeaponFunctionResource::HolderBlockIndex).
constexpr HolderBlockShape kHolderBlocks[WeaponFunctionResource::kBlockCount] = {
    {"Kovra", true, false, 1.7f, 0.0f},         {"Velnir", true, false, 0.9f, 0.0f},
    {"Corwell", true, false, 1.2f, 0.0f},       {"Yrsel", true, false, 1.2f, 0.0f},
    {"Draskari", false, true, 1.0f, 1.0f},      {"OnlineUCF", true, true, 1.7f, 0.0f},
    {"OnlineDraskari", true, true, 1.7f, 0.0f},
};

// The location of a value of block N: its offset from the resource's SerializableObject part, plus 1.
template <int N, typename T>
int32_t BlockLocation(T WeaponHolderBlock::*member)
{
    T WeaponHolderBlockPart<N>::*inPart = member;
    return MemberOffset<WeaponFunctionResource>(inPart) - BaseOffset<WeaponFunctionResource, SerializableObject>() + 1;
}

template <int N>
void AddHolderBlockAttributes(SerializableClassDescriptor& descriptor)
{
    const HolderBlockShape& shape = kHolderBlocks[N];
    ClassDescriptor::SetCurrentCategory(shape.mCategory);
    if (shape.mHasClipsSpeedAndCrosshairs)
    {
        descriptor.AddIntAttribute(BlockLocation<N>(&WeaponHolderBlock::mMaxClips), "Max Clips", 16);
    }
    descriptor.AddFloatAttribute(BlockLocation<N>(&WeaponHolderBlock::mMaxSpreadFactor), "Max spread factor", 1.0f);
    if (shape.mHasClipsSpeedAndCrosshairs)
    {
        descriptor.AddFloatAttribute(BlockLocation<N>(&WeaponHolderBlock::mSpreadSpeedFactor), "Spread speed factor",
                                     1.0f);
        descriptor.AddFloatAttribute(BlockLocation<N>(&WeaponHolderBlock::mSpeedModifier), "Speed modifier",
                                     shape.mSpeedModifier);
    }
    descriptor.AddFloatAttribute(BlockLocation<N>(&WeaponHolderBlock::mMultiShotDeviation), "Multi-shot deviation",
                                 shape.mMultiShotDeviation);
    if (shape.mHasDamageMultiplier)
    {
        descriptor.AddFloatAttribute(BlockLocation<N>(&WeaponHolderBlock::mDamageMultiplier), "Damage multiplier",
                                     1.0f);
    }
    if (shape.mHasClipsSpeedAndCrosshairs)
    {
        descriptor.AddResourceReferenceAttribute<Material>(BlockLocation<N>(&WeaponHolderBlock::mSpreadCrosshair),
                                                           "Spread crosshair", nullptr, nullptr);
        descriptor.AddResourceReferenceAttribute<Material>(BlockLocation<N>(&WeaponHolderBlock::mCenterCrosshair),
                                                           "Center crosshair", nullptr, nullptr);
    }
}

void AppendSound(Array<SoundResource*>& sounds, const Counted<SoundResource>& sound)
{
    if (sound)
    {
        sound->AddRef();
        sounds.Add(sound.Get());
    }
}

template <typename T>
void SubmitIfSet(StreamingRequest* request, const Counted<T>& resource)
{
    if (resource)
    {
        request->Submit(resource.Get());
    }
}

} // namespace

DROVMARK_DEFINE_CLASS(WeaponFunctionResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Template");
    DROVMARK_ENUM_ATTRIBUTE("Type", DROVMARK_MEMBER(mWeaponType), "EWPT", 4, ParseWeaponTypeAttribute,
                            PrintWeaponTypeAttribute);
    DROVMARK_ATTRIBUTE(StringAttribute, "Bone prefix", DROVMARK_MEMBER(mBonePrefix), String());
    DROVMARK_BOOL_ATTRIBUTE("IsPrimary", mIsPrimary, true);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Small Icon", Texture, DROVMARK_MEMBER(mSmallIcon));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Large Icon", Texture, DROVMARK_MEMBER(mLargeIcon));
    DROVMARK_ATTRIBUTE_CATEGORY("FirstPerson");
    DROVMARK_BOOL_ATTRIBUTE("FireFromCamera", mFireFromCamera, true);
    DROVMARK_BOOL_ATTRIBUTE("CheckPenetration", mCheckPenetration, false);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Filter", PostProcessPreset, DROVMARK_MEMBER(mFilter));
    DROVMARK_ATTRIBUTE_CATEGORY("ThirdPerson");
    DROVMARK_BOOL_ATTRIBUTE("FireFromHelperNodes", mFireFromHelperNodes, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Stimuli");
    DROVMARK_FLOAT_ATTRIBUTE("Sound signature", mSoundSignature, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Sound inner radius", mSoundInnerRadius, 20.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Sound outer radius", mSoundOuterRadius, 100.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Ammo");
    DROVMARK_ENUM_ATTRIBUTE("Type", DROVMARK_MEMBER(mAmmoType), "EAMT", 0, ParseAmmoTypeAttribute,
                            PrintAmmoTypeAttribute);
    DROVMARK_FLOAT_ATTRIBUTE("Range", mRange, 150.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Speed", mSpeed, 100.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Damage", mDamage, 100.0f);
    DROVMARK_INT_ATTRIBUTE("Pass Counter", mPassCounter, 0);
    DROVMARK_FLOAT_ATTRIBUTE("Armor piercing damage", mArmorPiercingDamage, 0.0f);
    DROVMARK_BOOL_ATTRIBUTE("Unlimited", mUnlimited, false);
    DROVMARK_INT_ATTRIBUTE("Max Clips", mMaxClips, 16);
    DROVMARK_INT_ATTRIBUTE("Clip size", mClipSize, 30);
    DROVMARK_BOOL_ATTRIBUTE("Clip based reload", mClipBasedReload, true);
    DROVMARK_BOOL_ATTRIBUTE("Double trouble clip", mDoubleTroubleClip, false);
    DROVMARK_INT_ATTRIBUTE("Multi-shot bullets", mMultiShotBullets, 1);
    DROVMARK_FLOAT_ATTRIBUTE("Multi-shot angle", mMultiShotAngle, 45.0f);
    DROVMARK_BOOL_ATTRIBUTE("Multi-shot as one", mMultiShotAsOne, true);
    DROVMARK_BOOL_ATTRIBUTE("Single shot", mSingleShot, false);
    DROVMARK_FLOAT_ATTRIBUTE("Rate of fire", mRateOfFire, 10.0f);
    DROVMARK_BOOL_ATTRIBUTE("Share with primary", mShareWithPrimary, false);
    DROVMARK_FLOAT_ATTRIBUTE("Artillery Radius", mArtilleryRadius, 15.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Lock time", mLockTime, 0.0f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Lock beam texture", Texture, DROVMARK_MEMBER(mLockBeamTexture));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Laser designator", Resource, DROVMARK_MEMBER(mLaserDesignator));
    DROVMARK_ATTRIBUTE_CATEGORY("Burst");
    DROVMARK_INT_ATTRIBUTE("Length", mBurstLength, 1);
    DROVMARK_FLOAT_ATTRIBUTE("Delay", mBurstDelay, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Temperature");
    DROVMARK_FLOAT_ATTRIBUTE("Increase", mHeatIncrease, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Decrease", mHeatDecrease, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Spread");
    DROVMARK_ATTRIBUTE(CharAttribute, "Type", DROVMARK_MEMBER(mSpreadType), 'O');
    DROVMARK_FLOAT_ATTRIBUTE("Max Horizontal", mMaxHorizontal, 90.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Max Vertical", mMaxVertical, 45.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Increase Horizontal", mIncreaseHorizontal, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Increase Vertical", mIncreaseVertical, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Aim recovery time", mAimRecoveryTime, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Imprecision angles");
    DROVMARK_FLOAT_ATTRIBUTE("While prone", mWhileProne, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("While crouch", mWhileCrouch, 2.0f);
    DROVMARK_FLOAT_ATTRIBUTE("While standing", mWhileStanding, 4.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Moving (angle / m/s)", mWhileMoving, 0.3f);
    DROVMARK_ATTRIBUTE_CATEGORY("Auto aim");
    DROVMARK_FLOAT_ATTRIBUTE("Range", mAutoAimRange, 50.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Radius", mAutoAimRadius, 20.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Zoom");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Zoom overlay", StaticMeshResource, DROVMARK_MEMBER(mZoomOverlay));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Zoom filter", PostProcessPreset, DROVMARK_MEMBER(mZoomFilter));
    DROVMARK_FLOAT_ATTRIBUTE("Start", mZoomStart, 1.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Max", mZoomMax, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mZoomDuration, 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("Reflex scope", mReflexScope, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Tracers");
    DROVMARK_INT_ATTRIBUTE("Frequency", mTracerFrequency, 3);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mTracerColour), Colour(0xFFFFFFFFu));
    DROVMARK_FLOAT_ATTRIBUTE("Scale", mTracerScale, 0.06f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Material", Material, DROVMARK_MEMBER(mTracerMaterial));
    DROVMARK_ATTRIBUTE_CATEGORY("Projectiles");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", Resource, DROVMARK_MEMBER(mProjectile));
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Grab", SoundResource, DROVMARK_MEMBER(mGrabSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Stow", SoundResource, DROVMARK_MEMBER(mStowSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Firing", SoundResource, DROVMARK_MEMBER(mFiringSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("CockGun", SoundResource, DROVMARK_MEMBER(mCockGunSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Empty", SoundResource, DROVMARK_MEMBER(mEmptySound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Reload", SoundResource, DROVMARK_MEMBER(mReloadSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Case eject", SoundResource, DROVMARK_MEMBER(mCaseEjectSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Sniper Zoom", SoundResource, DROVMARK_MEMBER(mSniperZoomSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("AddAmmo", SoundResource, DROVMARK_MEMBER(mAddAmmoSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Overheat", SoundResource, DROVMARK_MEMBER(mOverheatSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("No Target", SoundResource, DROVMARK_MEMBER(mNoTargetSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("No Line Of Fire", SoundResource, DROVMARK_MEMBER(mNoLineOfFireSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Particles");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Barrel smoke", ParticleSystemResource, DROVMARK_MEMBER(mBarrelSmoke));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Case eject", ParticleSystemResource, DROVMARK_MEMBER(mCaseEject));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Case eject smoke", ParticleSystemResource, DROVMARK_MEMBER(mCaseEjectSmoke));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Flame thrower", ParticleSystemResource, DROVMARK_MEMBER(mFlameThrower));
    DROVMARK_ATTRIBUTE_CATEGORY("Muzzle flash");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Muzzle flash", MuzzleFlashResource, DROVMARK_MEMBER(mMuzzleFlash));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Muzzle flash 1st person", MuzzleFlashResource,
                                          DROVMARK_MEMBER(mMuzzleFlashFirstPerson));
    AddHolderBlockAttributes<kBlockKovra>(descriptor);
    AddHolderBlockAttributes<kBlockVelnir>(descriptor);
    AddHolderBlockAttributes<kBlockCorwell>(descriptor);
    AddHolderBlockAttributes<kBlockYrsel>(descriptor);
    AddHolderBlockAttributes<kBlockDraskari>(descriptor);
    AddHolderBlockAttributes<kBlockOnlineUCF>(descriptor);
    AddHolderBlockAttributes<kBlockOnlineDraskari>(descriptor);
}

WeaponFunctionResource::WeaponFunctionResource()
{
    for (int i = 0; i < kBlockCount; ++i)
    {
        GetBlock(i).mSpeedModifier = kHolderBlocks[i].mSpeedModifier;
        GetBlock(i).mMultiShotDeviation = kHolderBlocks[i].mMultiShotDeviation;
    }
}

WeaponFunctionResource::~WeaponFunctionResource() = default;

CoreObject* WeaponFunctionResource::CreateInstance(ObjectDatabase*, bool)
{
    return nullptr;
}

uint32_t WeaponFunctionResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

bool WeaponFunctionResource::IsMultiplayerGame()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr && game->GetGameType() != 0;
}

int WeaponFunctionResource::SelectBlock(uint32_t holderFlags)
{
    if (IsMultiplayerGame())
    {
        switch (holderFlags & kEntityFactionMask)
        {
            case kEntityDraskari:
                return kBlockOnlineDraskari;
            case kEntityUCF:
            case kEntityEnemy:
                return kBlockOnlineUCF;
            default:
                return kNoBlock;
        }
    }
    // One character bit decides; the lowest wins when several are set.
    if ((holderFlags & kEntityCorwell) != 0)
    {
        return kBlockCorwell;
    }
    if ((holderFlags & kEntityKovra) != 0)
    {
        return kBlockKovra;
    }
    if ((holderFlags & kEntityYrsel) != 0)
    {
        return kBlockYrsel;
    }
    if ((holderFlags & kEntityVelnir) != 0)
    {
        return kBlockVelnir;
    }
    return kNoBlock;
}

WeaponHolderBlock& WeaponFunctionResource::GetBlock(int index)
{
    return const_cast<WeaponHolderBlock&>(static_cast<const WeaponFunctionResource*>(this)->GetBlock(index));
}

const WeaponHolderBlock& WeaponFunctionResource::GetBlock(int index) const
{
    switch (index)
    {
        case kBlockKovra:
            return static_cast<const WeaponHolderBlockPart<kBlockKovra>&>(*this);
        case kBlockVelnir:
            return static_cast<const WeaponHolderBlockPart<kBlockVelnir>&>(*this);
        case kBlockCorwell:
            return static_cast<const WeaponHolderBlockPart<kBlockCorwell>&>(*this);
        case kBlockYrsel:
            return static_cast<const WeaponHolderBlockPart<kBlockYrsel>&>(*this);
        case kBlockDraskari:
            return static_cast<const WeaponHolderBlockPart<kBlockDraskari>&>(*this);
        case kBlockOnlineUCF:
            return static_cast<const WeaponHolderBlockPart<kBlockOnlineUCF>&>(*this);
        default:
            return static_cast<const WeaponHolderBlockPart<kBlockOnlineDraskari>&>(*this);
    }
}

int32_t WeaponFunctionResource::GetMaxClips(uint32_t holderFlags) const
{
    const int block = SelectBlock(holderFlags);
    return block != kNoBlock ? GetBlock(block).mMaxClips : mMaxClips;
}

namespace
{

float DamageMultiplier(const WeaponFunctionResource& resource, uint32_t holderFlags)
{
    if (WeaponFunctionResource::IsMultiplayerGame())
    {
        const int block = WeaponFunctionResource::SelectBlock(holderFlags);
        return block != WeaponFunctionResource::kNoBlock ? resource.GetBlock(block).mDamageMultiplier : 1.0f;
    }
    // A story game scales only the enemy side, whatever character block the holder has.
    return (holderFlags & kEntityDraskari) != 0
               ? resource.GetBlock(WeaponFunctionResource::kBlockDraskari).mDamageMultiplier
               : 1.0f;
}

} // namespace

float WeaponFunctionResource::GetDamage(uint32_t holderFlags) const
{
    return mDamage * DamageMultiplier(*this, holderFlags);
}

float WeaponFunctionResource::GetArmorPiercingDamage(uint32_t holderFlags) const
{
    return mArmorPiercingDamage * DamageMultiplier(*this, holderFlags);
}

void WeaponFunctionResource::GetSpreadLimits(uint32_t holderFlags, Vector2& increase, Vector2& maximum) const
{
    const int block = SelectBlock(holderFlags);
    float factor = 1.0f;
    if (block != kNoBlock)
    {
        factor = GetBlock(block).mMaxSpreadFactor;
    }
    else if (!IsMultiplayerGame() && (holderFlags & kEntityFactionMask) == kEntityDraskari)
    {
        factor = GetBlock(kBlockDraskari).mMaxSpreadFactor;
    }
    const float f = factor * kDegreesToRadiansF;
    increase = Vector2(mIncreaseHorizontal * f, mIncreaseVertical * f);
    maximum = Vector2(mMaxHorizontal * f, mMaxVertical * f);
}

void WeaponFunctionResource::GetCrosshairs(uint32_t holderFlags, Material*& spreadCrosshair,
                                           Material*& centreCrosshair) const
{
    const int block = SelectBlock(holderFlags);
    spreadCrosshair = block != kNoBlock ? GetBlock(block).mSpreadCrosshair.Get() : nullptr;
    centreCrosshair = block != kNoBlock ? GetBlock(block).mCenterCrosshair.Get() : nullptr;
}

float WeaponFunctionResource::GetSpeedModifier(uint32_t holderFlags) const
{
    const int block = SelectBlock(holderFlags);
    return block != kNoBlock ? GetBlock(block).mSpeedModifier : 1.0f;
}

void WeaponFunctionResource::CollectSounds(Array<SoundResource*>& sounds, bool all) const
{
    AppendSound(sounds, mFiringSound);
    AppendSound(sounds, mCaseEjectSound);
    AppendSound(sounds, mCockGunSound);
    if (all)
    {
        AppendSound(sounds, mGrabSound);
        AppendSound(sounds, mStowSound);
        AppendSound(sounds, mEmptySound);
        AppendSound(sounds, mOverheatSound);
        AppendSound(sounds, mSniperZoomSound);
    }
    if (all || mIsPrimary)
    {
        AppendSound(sounds, mReloadSound);
    }
    AppendSound(sounds, mAddAmmoSound);
    AppendSound(sounds, mNoTargetSound);
    AppendSound(sounds, mNoLineOfFireSound);
}

void WeaponFunctionResource::SubmitStreaming(StreamingRequest* request, bool firstPerson)
{
    if (request == nullptr)
    {
        return;
    }
    if (firstPerson)
    {
        SubmitIfSet(request, mSmallIcon);
        SubmitIfSet(request, mLargeIcon);
        SubmitIfSet(request, mFilter);
        SubmitIfSet(request, mZoomOverlay);
        SubmitIfSet(request, mZoomFilter);
        SubmitIfSet(request, mMuzzleFlashFirstPerson);
    }
    SubmitIfSet(request, mTracerMaterial);
    SubmitIfSet(request, mProjectile);
    SubmitIfSet(request, mCaseEject);
    SubmitIfSet(request, mMuzzleFlash);
    SubmitIfSet(request, mLaserDesignator);
    SubmitIfSet(request, mLockBeamTexture);
}
