#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class Material;
class MuzzleFlashResource;
class ParticleSystemResource;
class PostProcessPreset;
class SoundResource;
class StaticMeshResource;
class Texture;
struct StreamingRequest;

// The values of a fire mode that differ by holder: one block per playable character ("Kovra", "Velnir", "Corwell",
// "Yrsel"), one for enemy-side holders of a story game ("Draskari") and one per side of a multiplayer game
// ("OnlineUCF", "OnlineDraskari"). Not every block has every value (the Draskari block has no clips, no speed and
// no crosshairs); the missing ones keep their defaults and are never read.
struct WeaponHolderBlock
{
    int32_t mMaxClips = 16;
    float mMaxSpreadFactor = 1.0f;
    float mSpreadSpeedFactor = 1.0f;
    float mSpeedModifier = 1.0f;
    float mMultiShotDeviation = 0.0f;
    float mDamageMultiplier = 1.0f;
    Counted<Material> mSpreadCrosshair;
    Counted<Material> mCenterCrosshair;
};

// One block as a base of its own, so that the attribute system can place each block's values at their own offsets.
template <int Block>
struct WeaponHolderBlockPart : WeaponHolderBlock
{
};

// A fire mode as the designers describe it: what it fires, its clip and pool and how it reloads, its rate, bursts,
// heat and spread, its zoom, tracers, sounds and effects, and per holder kind the values that differ. Weapons list
// fire modes; each holder gets a WeaponFunctionInstance per fire mode, which reads these values while it fires.
// Read from object files through the attribute system: a text an attribute does not accept leaves its value as it
// was. The accessors pick a block by the holder's entity flag word: in a multiplayer game (the game system's game
// type not 0) the faction field chooses a side, in a story game the character bits choose a character. The resource
// creates no instance of its own (the fire-mode instance is made by WeaponFunctionInstance::Create). Main thread
// only.
class WeaponFunctionResource : public Resource,
                               public WeaponHolderBlockPart<0>,
                               public WeaponHolderBlockPart<1>,
                               public WeaponHolderBlockPart<2>,
                               public WeaponHolderBlockPart<3>,
                               public WeaponHolderBlockPart<4>,
                               public WeaponHolderBlockPart<5>,
                               public WeaponHolderBlockPart<6>
{
    DROVMARK_DECLARE_CLASS(WeaponFunctionResource)

public:
    static constexpr uint32_t kClassFlags = 20;

    // The blocks, in the order of their parts.
    enum HolderBlockIndex : int
    {
        kBlockKovra = 0,
        kBlockVelnir = 1,
        kBlockCorwell = 2,
        kBlockYrsel = 3,
        kBlockDraskari = 4,
        kBlockOnlineUCF = 5,
        kBlockOnlineDraskari = 6,
        kBlockCount = 7,
        kNoBlock = -1,
    };

    WeaponFunctionResource();
    ~WeaponFunctionResource() override;

    // The fire mode's instance is made by WeaponFunctionInstance::Create, never from the resource: null.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override;

    // The block that holds the values for a holder of the flag word, kNoBlock when none applies. Multiplayer is the
    // game system's answer (a game type other than 0); without a game system the game is a story game.
    static int SelectBlock(uint32_t holderFlags);
    static bool IsMultiplayerGame();
    WeaponHolderBlock& GetBlock(int index);
    const WeaponHolderBlock& GetBlock(int index) const;

    // The pool's size in clips for the holder: the block's, else "Ammo"."Max Clips".
    int32_t GetMaxClips(uint32_t holderFlags) const;
    // "Ammo"."Damage" and "Armor piercing damage" times the holder's multiplier: in multiplayer the side's, in a
    // story game the Draskari block's for a holder of the Draskari faction bit, else 1.
    float GetDamage(uint32_t holderFlags) const;
    float GetArmorPiercingDamage(uint32_t holderFlags) const;
    // The spread added per shot and its limit, radians, scaled by the block's "Max spread factor" (in a story game
    // without a character block, the Draskari one for a holder of exactly the Draskari faction).
    void GetSpreadLimits(uint32_t holderFlags, Vector2& increase, Vector2& maximum) const;
    // The block's two crosshairs; both null without a block (and for the Draskari block, which has none).
    void GetCrosshairs(uint32_t holderFlags, Material*& spreadCrosshair, Material*& centreCrosshair) const;
    float GetSpeedModifier(uint32_t holderFlags) const;
    // Appends the sounds that are set, each with a reference taken (the list's owner gives them back): always
    // "Firing", "Case eject" and "CockGun"; with all also "Grab", "Stow", "Empty", "Overheat", "Sniper Zoom"; with
    // all or for a primary fire mode "Reload"; always "AddAmmo", "No Target", "No Line Of Fire".
    void CollectSounds(Array<SoundResource*>& sounds, bool all) const;
    // Submits the resources that are set; the icons, filters, zoom overlay and first-person flash only for a
    // first-person holder.
    virtual void SubmitStreaming(StreamingRequest* request, bool firstPerson);

    // The values the AI's weapons read, as object files and texts set them (through these accessors, never straight
    // into the members): a range or speed that is negative or no number, and a negative clip size, are refused with a
    // report and the value stays as it was.
    float GetRange() const { return mRange; }
    float GetSpeed() const { return mSpeed; }
    int32_t GetClipSize() const { return mClipSize; }
    void SetRange(const float& metres, int reason);
    void SetSpeed(const float& speed, int reason);
    void SetClipSize(const int32_t& rounds, int reason);

    // "Template"
    int32_t mWeaponType = 4;
    String mBonePrefix;
    bool mIsPrimary = true;
    Counted<Texture> mSmallIcon;
    Counted<Texture> mLargeIcon;
    // "FirstPerson", "ThirdPerson"
    bool mFireFromCamera = true;
    bool mCheckPenetration = false;
    Counted<PostProcessPreset> mFilter;
    bool mFireFromHelperNodes = false;
    // "Stimuli": what the AI hears; the firing never reads them.
    float mSoundSignature = 1.0f;
    float mSoundInnerRadius = 20.0f;
    float mSoundOuterRadius = 100.0f;
    // "Ammo"
    int32_t mAmmoType = 0;
    float mRange = 150.0f;
    float mSpeed = 100.0f;
    float mDamage = 100.0f;
    int32_t mPassCounter = 0;
    float mArmorPiercingDamage = 0.0f;
    bool mUnlimited = false;
    int32_t mMaxClips = 16;
    int32_t mClipSize = 30;
    bool mClipBasedReload = true;
    bool mDoubleTroubleClip = false;
    int32_t mMultiShotBullets = 1;
    float mMultiShotAngle = 45.0f;
    bool mMultiShotAsOne = true;
    bool mSingleShot = false;
    float mRateOfFire = 10.0f;
    bool mShareWithPrimary = false;
    float mArtilleryRadius = 15.0f;
    float mLockTime = 0.0f;
    Counted<Texture> mLockBeamTexture;
    // A LaserDesignatorResource; held as a resource until the designator's class exists.
    Counted<Resource> mLaserDesignator;
    // "Burst"
    int32_t mBurstLength = 1;
    float mBurstDelay = 0.0f;
    // "Temperature"
    float mHeatIncrease = 0.0f;
    float mHeatDecrease = 0.0f;
    // "Spread" (degrees)
    char mSpreadType = 'O';
    float mMaxHorizontal = 90.0f;
    float mMaxVertical = 45.0f;
    float mIncreaseHorizontal = 1.0f;
    float mIncreaseVertical = 1.0f;
    float mAimRecoveryTime = 1.0f;
    // "Imprecision angles" (degrees; the last per metre per second)
    float mWhileProne = 0.0f;
    float mWhileCrouch = 2.0f;
    float mWhileStanding = 4.0f;
    float mWhileMoving = 0.3f;
    // "Auto aim", "Zoom"
    float mAutoAimRange = 50.0f;
    float mAutoAimRadius = 20.0f;
    Counted<StaticMeshResource> mZoomOverlay;
    Counted<PostProcessPreset> mZoomFilter;
    float mZoomStart = 1.5f;
    float mZoomMax = 3.0f;
    float mZoomDuration = 1.0f;
    bool mReflexScope = false;
    // "Tracers"
    int32_t mTracerFrequency = 3;
    Colour mTracerColour = Colour(0xFFFFFFFFu);
    float mTracerScale = 0.06f;
    Counted<Material> mTracerMaterial;
    // "Projectiles": a ProjectileResource; held as a resource until the projectiles' class exists.
    Counted<Resource> mProjectile;
    // "Sounds"
    Counted<SoundResource> mGrabSound;
    Counted<SoundResource> mStowSound;
    Counted<SoundResource> mFiringSound;
    Counted<SoundResource> mCockGunSound;
    Counted<SoundResource> mEmptySound;
    Counted<SoundResource> mReloadSound;
    Counted<SoundResource> mCaseEjectSound;
    Counted<SoundResource> mSniperZoomSound;
    Counted<SoundResource> mAddAmmoSound;
    Counted<SoundResource> mOverheatSound;
    Counted<SoundResource> mNoTargetSound;
    Counted<SoundResource> mNoLineOfFireSound;
    // "Particles"
    Counted<ParticleSystemResource> mBarrelSmoke;
    Counted<ParticleSystemResource> mCaseEject;
    Counted<ParticleSystemResource> mCaseEjectSmoke;
    Counted<ParticleSystemResource> mFlameThrower;
    // "Muzzle flash"
    Counted<MuzzleFlashResource> mMuzzleFlash;
    Counted<MuzzleFlashResource> mMuzzleFlashFirstPerson;

private:
    void SetDistance(const char* attribute, float& stored, float value) const;
};
