/*
 * Declares a projectile's settings as named attributes, repairs loaded numbers that cannot be
 * used, and creates projectile instances that carry their resource with them. On MsgInit the
 * attributes are applied and then validated, so what is read afterwards has been checked. The
 * file-local check functions hold the repair rules, and Validate and the protected checks for
 * derived resources both go through them. Damage is scaled when it is asked for, from the owner's
 * flags, and the stored values stay as designed.
 */
#include "weapons/projectiles/ProjectileResource.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/particles/ParticleSystemResource.h"
#include "mesh/static/StaticMeshResource.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponTypes.h"
#include "weapons/projectiles/ProjectileInstance.h"

#include <cmath>

namespace
{

// Only the resource may be null here; the caller has to make sure that there is a request.
void SubmitIfSet(StreamingRequest* request, Resource* resource)
{
    if (resource != nullptr)
    {
        request->Submit(resource);
    }
}

// A value that must be finite goes back to its default; one that must also not be negative is raised to 0.
bool CheckFinite(const char* resourceName, const char* attribute, float& value, float fallback)
{
    if (std::isfinite(value))
    {
        return true;
    }
    // The bad value itself is not printed, only the value that takes its place.
    ReportUnder("Weapons", "Projectile \"%s\": \"%s\" is not a number; using %g", resourceName, attribute,
                double(fallback));
    value = fallback;
    return false;
}

bool CheckNotNegative(const char* resourceName, const char* attribute, float& value, float fallback)
{
    // This has to come first: positive infinity would pass the sign test below, and NaN would fail
    // it and end up as 0 instead of the fallback. A replaced value counts as unsound even though
    // the fallback is usable.
    if (!CheckFinite(resourceName, attribute, value, fallback))
    {
        return false;
    }
    if (value >= 0.0f)
    {
        return true;
    }
    // Reported before the value is overwritten, so the message still shows the bad number. A
    // "Damage" of -5 becomes 0, not the default 100: the fallback is only for values that are no
    // number.
    ReportUnder("Weapons", "Projectile \"%s\": \"%s\" is negative (%g); using 0", resourceName, attribute,
                double(value));
    value = 0.0f;
    return false;
}

} // namespace

// The float and vector defaults stand in three places that must agree: this table, the member
// initialisers in the header and the fallbacks in Validate. Gravity, for instance, is -10 in all
// of them.
DROVMARK_DEFINE_CLASS(ProjectileResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Explosion", SoundResource, DROVMARK_MEMBER(mExplosionSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Bounce", SoundResource, DROVMARK_MEMBER(mBounceSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_ENUM_ATTRIBUTE("AmmoType", DROVMARK_MEMBER(mAmmoType), "EAMT", 3, ParseAmmoTypeAttribute,
                            PrintAmmoTypeAttribute);
    DROVMARK_BOOL_ATTRIBUTE("OrientateOnMoveVector", mOrientateOnMoveVector, true);
    DROVMARK_BOOL_ATTRIBUTE("ExplodeOnImpact", mExplodeOnImpact, true);
    DROVMARK_BOOL_ATTRIBUTE("FlashBang", mFlashBang, false);
    DROVMARK_BOOL_ATTRIBUTE("CheckObstacles", mCheckObstacles, true);
    DROVMARK_FLOAT_ATTRIBUTE("Gravity", mGravity, -10.0f);
    DROVMARK_FLOAT_ATTRIBUTE("ExplosionRange", mExplosionRange, 6.0f);
    DROVMARK_FLOAT_ATTRIBUTE("ExpansionSpeed", mExpansionSpeed, 100.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Damage", mDamage, 100.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Armor piercing damage", mArmorPiercingDamage, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("BounceDamage", mBounceDamage, 20.0f);
    DROVMARK_FLOAT_ATTRIBUTE("FuseTimer", mFuseTimer, -1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("SafetyTimer", mSafetyTimer, 0.0f);
    DROVMARK_ATTRIBUTE(Vector2Attribute, "SlopeFactor", DROVMARK_MEMBER(mSlopeFactor), Vector2(0.5f, 1.0f));
    DROVMARK_ATTRIBUTE(Vector2Attribute, "BounceFactor", DROVMARK_MEMBER(mBounceFactor), Vector2(0.1f, 0.5f));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("StickySensor", Resource, DROVMARK_MEMBER(mStickySensor));
    DROVMARK_ATTRIBUTE_CATEGORY("Draskari");
    DROVMARK_FLOAT_ATTRIBUTE("Damage multiplier", mDraskariDamageMultiplier, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Render");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Model", StaticMeshResource, DROVMARK_MEMBER(mModel));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Trail", ParticleSystemResource, DROVMARK_MEMBER(mTrail));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

ProjectileResource::ProjectileResource() = default;
ProjectileResource::~ProjectileResource() = default;

// The instance class is all that is chosen here; a derived resource overrides this to pass its own
// class to CreateProjectile.
CoreObject* ProjectileResource::CreateInstance(ObjectDatabase* database, bool add)
{
    return CreateProjectile(&ProjectileInstance::StaticClassDescriptor, database, add);
}

// Creates the object by class, checks that it really is a projectile, gives it this resource and
// only then adds it to the database. When it is not added, nothing in this function takes a
// reference to it, so the caller has to take ownership of the returned object.
CoreObject* ProjectileResource::CreateProjectile(ClassDescriptor* instanceClass, ObjectDatabase* database, bool add)
{
    SendCreateCallback callback(database);
    CoreObject* object = ClassRegistry::CreateObject(instanceClass, callback);
    // The cast fails for a class not derived from ProjectileInstance; such an object is destroyed
    // below and the caller gets null.
    auto* projectile = object != nullptr ? RttiCast<ProjectileInstance>(object) : nullptr;
    if (projectile == nullptr)
    {
        if (object != nullptr)
        {
            // Objects come out of construction unowned: the handle's one reference destroys this one.
            Counted<CoreObject> unowned(object);
        }
        return nullptr;
    }
    // Set before AddObject, so the database is never handed a projectile that has yet to get its
    // resource.
    projectile->SetResource(this);
    // A null database with add set is no error: the projectile is returned without being added.
    if (add && database != nullptr)
    {
        database->AddObject(projectile);
    }
    return projectile;
}

// Counts the object's own bytes only, not the sounds, trail or model it refers to.
uint32_t ProjectileResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

void ProjectileResource::OnInit(MsgInit& message)
{
    // The attributes must be applied before the check, otherwise Validate would look at the
    // defaults and the loaded values would go in unchecked. Its result can be dropped because the
    // repairs are already made and reported.
    ApplyAttributes(message);
    (void)Validate();
}

// Uses &= rather than a short-circuiting &&, so one bad value does not keep the later ones from
// being checked and repaired. A second call right after the first answers true, since every
// fallback passes its own check.
bool ProjectileResource::Validate()
{
    // Kept in a local because text points into it and is used by all the checks below.
    const String name = GetName();
    const char* text = name.GetText();
    bool sound = true;
    // Gravity is only checked for being finite, because a negative value is the normal one: it
    // pulls down.
    sound &= CheckFinite(text, "Gravity", mGravity, -10.0f);
    sound &= CheckNotNegative(text, "ExplosionRange", mExplosionRange, 6.0f);
    sound &= CheckNotNegative(text, "ExpansionSpeed", mExpansionSpeed, 100.0f);
    sound &= CheckNotNegative(text, "Damage", mDamage, 100.0f);
    sound &= CheckNotNegative(text, "Armor piercing damage", mArmorPiercingDamage, 0.0f);
    sound &= CheckNotNegative(text, "BounceDamage", mBounceDamage, 20.0f);
    // A fuse of 0 or less is meaningful (it goes off at once); only a fuse that is no number is refused.
    sound &= CheckFinite(text, "FuseTimer", mFuseTimer, -1.0f);
    sound &= CheckNotNegative(text, "SafetyTimer", mSafetyTimer, 0.0f);
    // Each component is checked by itself, so a bad x leaves a good y alone. Both report under the
    // same attribute name, and negative factors are accepted.
    sound &= CheckFinite(text, "SlopeFactor", mSlopeFactor.x, 0.5f);
    sound &= CheckFinite(text, "SlopeFactor", mSlopeFactor.y, 1.0f);
    sound &= CheckFinite(text, "BounceFactor", mBounceFactor.x, 0.1f);
    sound &= CheckFinite(text, "BounceFactor", mBounceFactor.y, 0.5f);
    sound &= CheckNotNegative(text, "Damage multiplier", mDraskariDamageMultiplier, 1.0f);
    return sound;
}

bool ProjectileResource::CheckFiniteSetting(const char* attribute, float& value, float fallback)
{
    // The local keeps the text alive for the length of the call.
    const String name = GetName();
    return CheckFinite(name.GetText(), attribute, value, fallback);
}

bool ProjectileResource::CheckNotNegativeSetting(const char* attribute, float& value, float fallback)
{
    const String name = GetName();
    return CheckNotNegative(name.GetText(), attribute, value, fallback);
}

// The multiplier needs the faction bit set and every character bit clear. With a damage of 100 and
// a multiplier of 1.5, owner flags 0x200 give 150, while 0x210 give 100 because 0x10 lies in the
// character mask.
float ProjectileResource::GetDamage(uint32_t ownerFlags) const
{
    const bool draskari = (ownerFlags & kCharacterMask) == 0 && (ownerFlags & kDraskariFaction) != 0;
    return draskari ? mDamage * mDraskariDamageMultiplier : mDamage;
}

float ProjectileResource::GetArmorPiercingDamage(uint32_t ownerFlags) const
{
    // The same owner test as in GetDamage; a change to one has to be made in the other, or the two
    // kinds of damage would follow different rules.
    const bool draskari = (ownerFlags & kCharacterMask) == 0 && (ownerFlags & kDraskariFaction) != 0;
    return draskari ? mArmorPiercingDamage * mDraskariDamageMultiplier : mArmorPiercingDamage;
}

void ProjectileResource::RequestStreaming(StreamingRequest* request)
{
    // SubmitIfSet relies on this check.
    if (request == nullptr)
    {
        return;
    }
    SubmitIfSet(request, mModel.Get());
    SubmitIfSet(request, mBounceSound.Get());
    SubmitIfSet(request, mExplosionSound.Get());
}
