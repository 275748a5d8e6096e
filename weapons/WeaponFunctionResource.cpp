/*
 * Registers the designer-facing values of a weapon fire mode with the attribute system and answers
 * questions about them for a given holder. Texts go through whole-text parsers; range, speed and
 * clip size then pass through checking setters, while the other values go straight into members.
 * The values that differ by holder sit in seven blocks, whose shape and defaults come from one
 * table used both by the registration and by the constructor. At run time the accessors turn a
 * holder's entity flags into a block index with SelectBlock, read that block through GetBlock, and
 * fall back to a common or neutral value when no block applies. Two further methods list the
 * sounds and submit the resources for streaming.
 */
#include "weapons/WeaponFunctionResource.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CountedLists.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/post/PostProcessPreset.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/PlayableCharacterNames.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponTypes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

// Spread angles are stored in degrees and handed out in radians: 90 degrees times this is about
// 1.5708.
constexpr float kDegreesToRadiansF = 3.14159265358979323846f / 180.0f;

// Designer texts are read whole: a number with anything after it, an empty text or a spread pattern of more than
// one character is refused, and the attribute keeps its value (the base library's readers take what they can).
bool ParseWholeInt(const String& text, int32_t& value)
{
    const char* begin = text.GetText();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look refused.
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // An empty text leaves end at begin; "30x" stops at the x, so *end is not the terminator.
    // Leading blanks are skipped by strtol, so " 30" passes while "30 " does not. Overflow of long
    // shows in errno, and the INT32 limits catch numbers that fit only where long is 64 bits wide.
    if (end == begin || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
    {
        return false;
    }
    // Written only after every check has passed; on refusal the caller's variable is untouched.
    // The other two parsers keep the same rule.
    value = static_cast<int32_t>(parsed);
    return true;
}

bool ParseWholeFloat(const String& text, float& value)
{
    const char* begin = text.GetText();
    char* end = nullptr;
    const float parsed = std::strtof(begin, &end);
    // No errno is needed here: a number too large for a float comes back as infinity, and the
    // texts "inf" and "nan", which strtof accepts, are also stopped by isfinite. A text such as
    // "0.5f" fails on the trailing f.
    if (end == begin || *end != '\0' || !std::isfinite(parsed))
    {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseOneChar(const String& text, char& value)
{
    // Nothing is trimmed, so a blank counts as a character: "O" passes, "O " has length 2 and is
    // refused.
    if (text.GetLength() != 1)
    {
        return false;
    }
    value = text.GetText()[0];
    return true;
}

// The base value types with whole-text reading; their type codes and file forms are those of the plain ones.
struct WholeIntTraits : IntAttributeTraits
{
    // A static function hides the inherited one by name and does not override it, so the strict
    // reading applies only where this type itself is the template argument, as in
    // WholeIntAttribute.
    static bool Parse(const String& text, int32_t& value) { return ParseWholeInt(text, value); }
};
struct WholeFloatTraits : FloatAttributeTraits
{
    static bool Parse(const String& text, float& value) { return ParseWholeFloat(text, value); }
};
struct OneCharTraits : CharAttributeTraits
{
    static bool Parse(const String& text, char& value) { return ParseOneChar(text, value); }
};
using WholeIntAttribute = TypedAttribute<WholeIntTraits>;
using WholeFloatAttribute = TypedAttribute<WholeFloatTraits>;
using OneCharAttribute = TypedAttribute<OneCharTraits>;

// Which values a holder block has, and the defaults that differ between blocks.
struct HolderBlockShape
{
    // Becomes the current attribute category while the block's values are registered.
    const char* mCategory;
    // Governs five attributes together: "Max Clips", "Spread speed factor", "Speed modifier" and
    // the two crosshairs.
    bool mHasClipsSpeedAndCrosshairs;
    // Set for the three blocks whose multiplier DamageMultiplier reads: the enemy side of a story
    // game and the two multiplayer sides.
    bool mHasDamageMultiplier;
    // Used twice, as the attribute's default and as the constructor's starting value, so the two
    // cannot drift apart. For a block without the speed attribute only the constructor uses it.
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
    // WeaponHolderBlock is a base of the resource seven times over, so a pointer to its member
    // cannot be converted to the resource directly: it would be ambiguous. Going through part N
    // names one of the seven.
    T WeaponHolderBlockPart<N>::*inPart = member;
    // For example, with the member 200 bytes into the resource and the SerializableObject part 8
    // bytes in, the location is 200 - 8 + 1 = 193.
    return MemberOffset<WeaponFunctionResource>(inPart) - BaseOffset<WeaponFunctionResource, SerializableObject>() + 1;
}

// Attribute and N are given by the caller, while T is deduced from both the member and the
// default. The two must agree exactly: a default of 1.0 instead of 1.0f for a float member does
// not compile.
template <typename Attribute, int N, typename T>
void AddBlockValue(SerializableClassDescriptor& descriptor, T WeaponHolderBlock::*member, const char* name,
                   const T& defaultValue)
{
    // The category is taken at this moment, so SetCurrentCategory must have run for the block
    // before its first value is added.
    descriptor.AddAttribute(
        new Attribute(ClassDescriptor::GetCurrentCategory(), name, BlockLocation<N>(member), defaultValue));
}

// The block index is a template argument because BlockLocation needs it at compile time to pick
// the base class part.
template <int N>
void AddHolderBlockAttributes(SerializableClassDescriptor& descriptor)
{
    const HolderBlockShape& shape = kHolderBlocks[N];
    ClassDescriptor::SetCurrentCategory(shape.mCategory);
    if (shape.mHasClipsSpeedAndCrosshairs)
    {
        AddBlockValue<WholeIntAttribute, N>(descriptor, &WeaponHolderBlock::mMaxClips, "Max Clips", int32_t(16));
    }
    // Outside the conditions because every block has it; GetSpreadLimits reads it for the Draskari
    // block too.
    AddBlockValue<WholeFloatAttribute, N>(descriptor, &WeaponHolderBlock::mMaxSpreadFactor, "Max spread factor", 1.0f);
    if (shape.mHasClipsSpeedAndCrosshairs)
    {
        AddBlockValue<WholeFloatAttribute, N>(descriptor, &WeaponHolderBlock::mSpreadSpeedFactor, "Spread speed factor",
                                              1.0f);
        AddBlockValue<WholeFloatAttribute, N>(descriptor, &WeaponHolderBlock::mSpeedModifier, "Speed modifier",
                                              shape.mSpeedModifier);
    }
    AddBlockValue<WholeFloatAttribute, N>(descriptor, &WeaponHolderBlock::mMultiShotDeviation, "Multi-shot deviation",
                                          shape.mMultiShotDeviation);
    if (shape.mHasDamageMultiplier)
    {
        // The four character blocks go without this attribute: in a story game damage is scaled
        // from the Draskari block alone, in multiplayer from the side's block.
        AddBlockValue<WholeFloatAttribute, N>(descriptor, &WeaponHolderBlock::mDamageMultiplier, "Damage multiplier",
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

// Unset sounds are skipped, so the list gets no null entries from here. The reference is taken by
// AddCounted, which is why the raw pointer may outlive this resource's own hold on the sound.
void AppendSound(Array<SoundResource*>& sounds, const Counted<SoundResource>& sound)
{
    if (sound)
    {
        AddCounted(sounds, sound.Get());
    }
}

// Tests only the resource; the request must not be null, which SubmitStreaming checks once before
// its first call.
template <typename T>
void SubmitIfSet(StreamingRequest* request, const Counted<T>& resource)
{
    if (resource)
    {
        request->Submit(resource.Get());
    }
}

} // namespace

// The defaults given here repeat the member initialisers in the class, for instance 150 for the
// range and 30 for the clip size. Change both together, or a newly constructed resource will
// disagree with what its attributes declare as default.
DROVMARK_DEFINE_CLASS(WeaponFunctionResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    // A category holds for the attributes after it until the next one is set, and names are unique
    // only within it: "Type" occurs under "Template", "Ammo" and "Spread", "Range" under "Ammo"
    // and "Auto aim". Moving a line across a category line therefore changes which value it
    // describes.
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
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Sound signature", DROVMARK_MEMBER(mSoundSignature), 1.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Sound inner radius", DROVMARK_MEMBER(mSoundInnerRadius), 20.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Sound outer radius", DROVMARK_MEMBER(mSoundOuterRadius), 100.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Ammo");
    DROVMARK_ENUM_ATTRIBUTE("Type", DROVMARK_MEMBER(mAmmoType), "EAMT", 0, ParseAmmoTypeAttribute,
                            PrintAmmoTypeAttribute);
    // Two checks apply in turn: the attribute type refuses texts that are not a whole finite
    // number, then the setter refuses what is a number but out of range. "-5" passes the first and
    // is stopped by SetRange.
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Range", DROVMARK_ACCESSORS(GetRange, SetRange), 150.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Speed", DROVMARK_ACCESSORS(GetSpeed, SetSpeed), 100.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Damage", DROVMARK_MEMBER(mDamage), 100.0f);
    DROVMARK_ATTRIBUTE(WholeIntAttribute, "Pass Counter", DROVMARK_MEMBER(mPassCounter), 0);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Armor piercing damage", DROVMARK_MEMBER(mArmorPiercingDamage), 0.0f);
    DROVMARK_BOOL_ATTRIBUTE("Unlimited", mUnlimited, false);
    DROVMARK_ATTRIBUTE(WholeIntAttribute, "Max Clips", DROVMARK_MEMBER(mMaxClips), 16);
    // Goes through the setter for the same reason as the range: "-1" is a valid whole number, and
    // only SetClipSize turns it away.
    DROVMARK_ATTRIBUTE(WholeIntAttribute, "Clip size", DROVMARK_ACCESSORS(GetClipSize, SetClipSize), 30);
    DROVMARK_BOOL_ATTRIBUTE("Clip based reload", mClipBasedReload, true);
    DROVMARK_BOOL_ATTRIBUTE("Double trouble clip", mDoubleTroubleClip, false);
    DROVMARK_ATTRIBUTE(WholeIntAttribute, "Multi-shot bullets", DROVMARK_MEMBER(mMultiShotBullets), 1);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Multi-shot angle", DROVMARK_MEMBER(mMultiShotAngle), 45.0f);
    DROVMARK_BOOL_ATTRIBUTE("Multi-shot as one", mMultiShotAsOne, true);
    DROVMARK_BOOL_ATTRIBUTE("Single shot", mSingleShot, false);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Rate of fire", DROVMARK_MEMBER(mRateOfFire), 10.0f);
    DROVMARK_BOOL_ATTRIBUTE("Share with primary", mShareWithPrimary, false);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Artillery Radius", DROVMARK_MEMBER(mArtilleryRadius), 15.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Lock time", DROVMARK_MEMBER(mLockTime), 0.0f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Lock beam texture", Texture, DROVMARK_MEMBER(mLockBeamTexture));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Laser designator", Resource, DROVMARK_MEMBER(mLaserDesignator));
    DROVMARK_ATTRIBUTE_CATEGORY("Burst");
    DROVMARK_ATTRIBUTE(WholeIntAttribute, "Length", DROVMARK_MEMBER(mBurstLength), 1);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Delay", DROVMARK_MEMBER(mBurstDelay), 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Temperature");
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Increase", DROVMARK_MEMBER(mHeatIncrease), 0.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Decrease", DROVMARK_MEMBER(mHeatDecrease), 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Spread");
    DROVMARK_ATTRIBUTE(OneCharAttribute, "Type", DROVMARK_MEMBER(mSpreadType), 'O');
    // This and the next three stay in degrees as typed; GetSpreadLimits converts and scales them
    // on each call, so code reading the members directly gets unscaled degrees.
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Max Horizontal", DROVMARK_MEMBER(mMaxHorizontal), 90.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Max Vertical", DROVMARK_MEMBER(mMaxVertical), 45.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Increase Horizontal", DROVMARK_MEMBER(mIncreaseHorizontal), 1.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Increase Vertical", DROVMARK_MEMBER(mIncreaseVertical), 1.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Aim recovery time", DROVMARK_MEMBER(mAimRecoveryTime), 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Imprecision angles");
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "While prone", DROVMARK_MEMBER(mWhileProne), 0.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "While crouch", DROVMARK_MEMBER(mWhileCrouch), 2.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "While standing", DROVMARK_MEMBER(mWhileStanding), 4.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Moving (angle / m/s)", DROVMARK_MEMBER(mWhileMoving), 0.3f);
    DROVMARK_ATTRIBUTE_CATEGORY("Auto aim");
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Range", DROVMARK_MEMBER(mAutoAimRange), 50.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Radius", DROVMARK_MEMBER(mAutoAimRadius), 20.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Zoom");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Zoom overlay", StaticMeshResource, DROVMARK_MEMBER(mZoomOverlay));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Zoom filter", PostProcessPreset, DROVMARK_MEMBER(mZoomFilter));
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Start", DROVMARK_MEMBER(mZoomStart), 1.5f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Max", DROVMARK_MEMBER(mZoomMax), 3.0f);
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Duration", DROVMARK_MEMBER(mZoomDuration), 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("Reflex scope", mReflexScope, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Tracers");
    DROVMARK_ATTRIBUTE(WholeIntAttribute, "Frequency", DROVMARK_MEMBER(mTracerFrequency), 3);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mTracerColour), Colour(0xFFFFFFFFu));
    DROVMARK_ATTRIBUTE(WholeFloatAttribute, "Scale", DROVMARK_MEMBER(mTracerScale), 0.06f);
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
    // Written out one by one because the index must be a compile-time constant. A new block needs
    // a call here as well as an enum value, a row in kHolderBlocks at the same index, a base class
    // part and a case in GetBlock.
    AddHolderBlockAttributes<kBlockKovra>(descriptor);
    AddHolderBlockAttributes<kBlockVelnir>(descriptor);
    AddHolderBlockAttributes<kBlockCorwell>(descriptor);
    AddHolderBlockAttributes<kBlockYrsel>(descriptor);
    AddHolderBlockAttributes<kBlockDraskari>(descriptor);
    AddHolderBlockAttributes<kBlockOnlineUCF>(descriptor);
    AddHolderBlockAttributes<kBlockOnlineDraskari>(descriptor);
}

// The blocks share one struct and so one set of member initialisers. The two values whose defaults
// differ are set from the table here: Kovra's speed modifier becomes 1.7 instead of 1, the
// Draskari multi-shot deviation 1 instead of 0.
WeaponFunctionResource::WeaponFunctionResource()
{
    for (int i = 0; i < kBlockCount; ++i)
    {
        GetBlock(i).mSpeedModifier = kHolderBlocks[i].mSpeedModifier;
        GetBlock(i).mMultiShotDeviation = kHolderBlocks[i].mMultiShotDeviation;
    }
}

// Defined here and not in the header, which only forward-declares the resource types its counted
// members refer to; their headers are included above.
WeaponFunctionResource::~WeaponFunctionResource() = default;

// Can be const because it writes through the reference it is given, which the callers bind to a
// member of the same object. The attribute name serves only the report.
void WeaponFunctionResource::SetDistance(const char* attribute, float& stored, float value) const
{
    // Zero is accepted. The finite test is needed for positive infinity, which would pass the
    // comparison; a NaN fails either test.
    if (std::isfinite(value) && value >= 0.0f)
    {
        stored = value;
        return;
    }
    const String name = GetName();
    // Printed before anything changes, so the last number is the value kept: with a range of 150,
    // setting -5 reports -5 as refused and 150 as staying.
    ReportUnder("Weapons", "Fire mode \"%s\": \"%s\" of %g is refused (negative or no number); it stays %g",
                name.GetText(), attribute, double(value), double(stored));
}

// The reason argument is ignored, so the check holds whatever the cause of the change; SetSpeed
// and SetClipSize do likewise.
void WeaponFunctionResource::SetRange(const float& metres, int)
{
    SetDistance("Range", mRange, metres);
}

void WeaponFunctionResource::SetSpeed(const float& speed, int)
{
    SetDistance("Speed", mSpeed, speed);
}

void WeaponFunctionResource::SetClipSize(const int32_t& rounds, int)
{
    // An empty clip size of 0 is allowed; only negative counts are refused. An integer needs no
    // finite test, hence no use of SetDistance.
    if (rounds >= 0)
    {
        mClipSize = rounds;
        return;
    }
    const String name = GetName();
    ReportUnder("Weapons", "Fire mode \"%s\": \"Clip size\" of %d is refused (negative); it stays %d", name.GetText(),
                int(rounds), int(mClipSize));
}

CoreObject* WeaponFunctionResource::CreateInstance(ObjectDatabase*, bool)
{
    return nullptr;
}

uint32_t WeaponFunctionResource::GetMemorySize()
{
    // Counts the object itself with its seven blocks, but not the resources it refers to. A
    // derived class with more members would need its own override, since sizeof goes by this type.
    return uint32_t(sizeof(*this));
}

// Asked afresh on each call and not cached, so the choice of block follows the game system if the
// game type changes.
bool WeaponFunctionResource::IsMultiplayerGame()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr && game->GetGameType() != 0;
}

int WeaponFunctionResource::SelectBlock(uint32_t holderFlags)
{
    if (IsMultiplayerGame())
    {
        // The whole faction field is compared, not single bits: a field that equals none of the
        // three values gets no block. Character bits play no part here, so the four character
        // blocks are unused in multiplayer.
        switch (holderFlags & kEntityFactionMask)
        {
            case kEntityDraskari:
                return kBlockOnlineDraskari;
            case kEntityUCF:
            // Enemy-faction holders share the block of the UCF side.
            case kEntityEnemy:
                return kBlockOnlineUCF;
            default:
                return kNoBlock;
        }
    }
    // One character bit decides, in the order the playable characters are told from the flag word elsewhere.
    switch (CharacterOfFlags(holderFlags))
    {
        case kCharacterCorwell:
            return kBlockCorwell;
        case kCharacterKovra:
            return kBlockKovra;
        case kCharacterVelnir:
            return kBlockVelnir;
        case kCharacterYrsel:
            return kBlockYrsel;
        default:
            break;
    }
    // The Draskari block is never returned from here. A story-game holder without a playable
    // character gets kNoBlock, and the two places that want the Draskari values, DamageMultiplier
    // and GetSpreadLimits, fetch that block themselves; clips, speed and crosshairs use their
    // fallbacks.
    return kNoBlock;
}

WeaponHolderBlock& WeaponFunctionResource::GetBlock(int index)
{
    // The cast to const selects the other overload; without it this function would call itself
    // without end. Removing const from the result is allowed because this overload runs on a
    // non-const object.
    return const_cast<WeaponHolderBlock&>(static_cast<const WeaponFunctionResource*>(this)->GetBlock(index));
}

const WeaponHolderBlock& WeaponFunctionResource::GetBlock(int index) const
{
    // Turns a run-time index into one of seven distinct base classes. A direct cast to
    // WeaponHolderBlock would be ambiguous, so each case names its part.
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
        // Stands for index 6, but takes any other number too: kNoBlock would yield the
        // OnlineDraskari block and not an error. Callers must test for kNoBlock first.
        default:
            return static_cast<const WeaponHolderBlockPart<kBlockOnlineDraskari>&>(*this);
    }
}

int32_t WeaponFunctionResource::GetMaxClips(uint32_t holderFlags) const
{
    const int block = SelectBlock(holderFlags);
    // A block's count has no "unset" state, so it wins even at its default. Raising the "Ammo"
    // count from 16 to 20 leaves a Kovra holder in a story game at 16 until the Kovra block is
    // changed as well.
    return block != kNoBlock ? GetBlock(block).mMaxClips : mMaxClips;
}

namespace
{

// Shared by both damage getters so that ordinary and armor piercing damage scale alike.
// Multiplayer is handled first because there the Draskari side has its own block, separate from
// the story game's.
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
    // With a base damage of 100 and a Draskari multiplier of 0.5, a Draskari holder in a story
    // game deals 50, and a holder without that bit 100.
    return mDamage * DamageMultiplier(*this, holderFlags);
}

float WeaponFunctionResource::GetArmorPiercingDamage(uint32_t holderFlags) const
{
    return mArmorPiercingDamage * DamageMultiplier(*this, holderFlags);
}

// Both results are overwritten in full, so the caller need not prepare them. Horizontal values go
// into the first component, vertical into the second.
void WeaponFunctionResource::GetSpreadLimits(uint32_t holderFlags, Vector2& increase, Vector2& maximum) const
{
    const int block = SelectBlock(holderFlags);
    float factor = 1.0f;
    if (block != kNoBlock)
    {
        // A character's factor takes precedence: the Draskari one is considered only when no block
        // was found.
        factor = GetBlock(block).mMaxSpreadFactor;
    }
    else if (!IsMultiplayerGame() && (holderFlags & kEntityFactionMask) == kEntityDraskari)
    {
        // Needed because SelectBlock gives no block for enemy-side holders of a story game. In
        // multiplayer a holder without a block keeps the factor 1.
        factor = GetBlock(kBlockDraskari).mMaxSpreadFactor;
    }
    // One factor covers both the unit conversion and the scaling. With the default 90 degrees
    // horizontally and a spread factor of 0.5, the maximum is 45 degrees, about 0.785 radians. The
    // increase is halved too, from 1 to 0.5 degrees, so the limit is still reached after 90
    // increases.
    const float f = factor * kDegreesToRadiansF;
    increase = Vector2(mIncreaseHorizontal * f, mIncreaseVertical * f);
    maximum = Vector2(mMaxHorizontal * f, mMaxVertical * f);
}

void WeaponFunctionResource::GetCrosshairs(uint32_t holderFlags, Material*& spreadCrosshair,
                                           Material*& centreCrosshair) const
{
    const int block = SelectBlock(holderFlags);
    // The pointers are lent: no reference is added for the caller, and the block's counted members
    // keep holding the materials. Both outputs are assigned on each path, so no old pointer is
    // left in them.
    spreadCrosshair = block != kNoBlock ? GetBlock(block).mSpreadCrosshair.Get() : nullptr;
    centreCrosshair = block != kNoBlock ? GetBlock(block).mCenterCrosshair.Get() : nullptr;
}

float WeaponFunctionResource::GetSpeedModifier(uint32_t holderFlags) const
{
    const int block = SelectBlock(holderFlags);
    // Without a block the speed is unchanged. By default a Kovra holder in a story game gets 1.7
    // and a Velnir holder 0.9.
    return block != kNoBlock ? GetBlock(block).mSpeedModifier : 1.0f;
}

// The list is not cleared first, so several fire modes can be gathered into one. With every sound
// set, this adds 12 entries when all is true; otherwise 7 for a primary fire mode and 6 for
// another.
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
        // Placed outside the block above because a primary fire mode needs it even in the short
        // list.
        AppendSound(sounds, mReloadSound);
    }
    AppendSound(sounds, mAddAmmoSound);
    AppendSound(sounds, mNoTargetSound);
    AppendSound(sounds, mNoLineOfFireSound);
}

void WeaponFunctionResource::SubmitStreaming(StreamingRequest* request, bool firstPerson)
{
    // A null request makes the call do nothing, and spares the helpers below a test of their own.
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
    // Submitted for either view. The third-person muzzle flash is among them, so a first-person
    // holder gets both flashes. Sounds are not submitted here; CollectSounds lists those.
    SubmitIfSet(request, mTracerMaterial);
    SubmitIfSet(request, mProjectile);
    SubmitIfSet(request, mCaseEject);
    SubmitIfSet(request, mMuzzleFlash);
    SubmitIfSet(request, mLaserDesignator);
    SubmitIfSet(request, mLockBeamTexture);
}
