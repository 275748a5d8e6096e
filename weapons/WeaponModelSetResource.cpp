/*
 * Describes the weapon model set to the attribute system and turns a loaded set into the forms
 * other code reads. Attribute values land in the members; ApplyTo and FillAnimationRecord copy
 * them into actor-side records, while GetSpeedMapping converts the speed lists once and keeps the
 * result. GetAnimationManager is the one place that maps a kind to a manager, and streaming,
 * ApplyTo and FillAnimationRecord go through it. LinkWeaponModelSets has to run after the sets and
 * weapons are in the database, because it pairs them by name and only then can a weapon reach its
 * sets.
 */
#include "weapons/WeaponModelSetResource.h"

#include "anim/ragdoll/RagdollResource.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/animated/ModelSet.h"
#include "entity/services/WeaponInstanceService.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "weapons/WeaponResource.h"

DROVMARK_DEFINE_CLASS(WeaponModelSetResource, Resource)
{
    DROVMARK_CLASS_FLAGS(WeaponModelSetResource::kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Model", SkinnedMeshResource, DROVMARK_MEMBER(mModel));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Ragdoll", RagdollResource, DROVMARK_MEMBER(mRagdoll));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("AnimationManager", AnimationStateManager,
                                          DROVMARK_MEMBER(mAnimationManager));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("LadderAnimationManager", AnimationStateManager,
                                          DROVMARK_MEMBER(mLadderAnimationManager));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("RopeAnimationManager", AnimationStateManager,
                                          DROVMARK_MEMBER(mRopeAnimationManager));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("PeekAnimationManager", AnimationStateManager,
                                          DROVMARK_MEMBER(mPeekAnimationManager));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("CrawlAnimationManager", AnimationStateManager,
                                          DROVMARK_MEMBER(mCrawlAnimationManager));
    DROVMARK_BOOL_ATTRIBUTE("First person", mFirstPerson, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Model");
    // The defaults given here differ from the in-class initialisers: this flag is false in a
    // plainly constructed object, but its attribute default is true. The same holds for
    // EnableHeading and the two reload flags.
    DROVMARK_BOOL_ATTRIBUTE("LinkToAimPitch", mLinkToAimPitch, true);
    DROVMARK_BOOL_ATTRIBUTE("EnableHeading", mEnableHeading, true);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_BOOL_ATTRIBUTE("SetAimHeading", mSetAimHeading, false);
    DROVMARK_BOOL_ATTRIBUTE("SetAimPitch", mSetAimPitch, false);
    DROVMARK_BOOL_ATTRIBUTE("UsePrimaryReloadAnim", mUsePrimaryReloadAnimation, true);
    DROVMARK_BOOL_ATTRIBUTE("UseSecondaryReloadAnim", mUseSecondaryReloadAnimation, true);
    DROVMARK_ATTRIBUTE_CATEGORY("Aim Settings");
    // Aim speeds and ranges are in degrees. The member itself starts at 0, so the 180 comes from
    // this attribute and not from the constructor.
    DROVMARK_FLOAT_ATTRIBUTE("MaxAimHeadingSpeed", mMaxAimHeadingSpeed, 180.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxAimPitchSpeed", mMaxAimPitchSpeed, 90.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MinAimSpeed", mMinAimSpeed, 0.0f);
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "AimHeadingRange", DROVMARK_MEMBER(mAimHeadingRange),
                       FloatRange(-90.0f, 90.0f));
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "AimPitchRange", DROVMARK_MEMBER(mAimPitchRange),
                       FloatRange(-80.0f, 80.0f));
    DROVMARK_ATTRIBUTE_CATEGORY("Movement Speed Mapping");
    // Each list holds points whose x is the speed value and whose y is the key; GetSpeedMapping
    // reads them in that order. A list added here also needs a row in the table there and a place
    // in GetMemorySize.
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "CrouchedAlert", DROVMARK_MEMBER(mSpeedCrouchedAlert));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "CrouchedAimed", DROVMARK_MEMBER(mSpeedCrouchedAimed));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "StandingIdle", DROVMARK_MEMBER(mSpeedStandingIdle));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "StandingAlert", DROVMARK_MEMBER(mSpeedStandingAlert));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "StandingAimed", DROVMARK_MEMBER(mSpeedStandingAimed));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "Backward", DROVMARK_MEMBER(mSpeedBackward));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "Sidestep", DROVMARK_MEMBER(mSpeedSidestep));
    DROVMARK_ATTRIBUTE_CATEGORY("Movement");
    DROVMARK_FLOAT_ATTRIBUTE("MaxSpeedSprinting", mMaxSpeedSprinting, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MinSpeedStanding", mMinSpeedStanding, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxSpeedStanding", mMaxSpeedStanding, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MinSpeedCrouched", mMinSpeedCrouched, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxSpeedCrouched", mMaxSpeedCrouched, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MinSpeedSidestep", mMinSpeedSidestep, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxSpeedSidestep", mMaxSpeedSidestep, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MinSpeedBackward", mMinSpeedBackward, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxSpeedBackward", mMaxSpeedBackward, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MinSpeedIdle", mMinSpeedIdle, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxSpeedIdle", mMaxSpeedIdle, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Gestures");
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "Durations", DROVMARK_MEMBER(mGestureDurations));
}

uint32_t WeaponModelSetResource::GetMemorySize()
{
    // Counts capacity, not elements, so storage that is reserved but unused is included. Seven
    // lists with room for 4 points each give 28 pairs, whatever number of points they hold.
    size_t pairs = 0;
    for (const Array<Vector2>* list : {&mSpeedCrouchedAlert, &mSpeedCrouchedAimed, &mSpeedStandingIdle,
                                       &mSpeedStandingAlert, &mSpeedStandingAimed, &mSpeedBackward, &mSpeedSidestep})
    {
        pairs += size_t(list->GetCapacity());
    }
    return static_cast<uint32_t>(sizeof(*this) + pairs * sizeof(Vector2) +
                                 size_t(mGestureDurations.GetCapacity()) * sizeof(float));
}

void WeaponModelSetResource::SubmitStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& bounds)
{
    // A set without a model still submits its managers.
    if (mModel != nullptr)
    {
        mModel->Prefetch(request, transform, bounds, nullptr);
    }
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        // A kind without a manager is skipped, so a set with only the normal and ladder managers
        // submits two.
        if (AnimationStateManager* manager = GetAnimationManager(kind))
        {
            request->Submit(manager);
        }
    }
}

AnimationStateManager* WeaponModelSetResource::GetAnimationManager(int kind) const
{
    switch (kind)
    {
        case kKindLadder:
            return mLadderAnimationManager.Get();
        case kKindRope:
            return mRopeAnimationManager.Get();
        case kKindPeek:
            return mPeekAnimationManager.Get();
        case kKindCrawl:
            return mCrawlAnimationManager.Get();
        // The fallback covers kKindNormal as well as values outside the enumeration, so a caller
        // cannot tell an unknown kind from the normal one by the result. A missing ladder, rope,
        // peek or crawl manager does not fall back: it comes back as null.
        default:
            return mAnimationManager.Get();
    }
}

bool WeaponModelSetResource::FillModelSetEntry(const String& name, ModelSet& entry,
                                               AnimationStateManager* manager) const
{
    entry.mName = name;
    entry.mModel = mModel;
    entry.mAuxiliary.Reset(mRagdoll.Get());
    entry.mAnimationManager.Reset(manager);
    // The flag positions are fixed: 0 link to aim pitch, 1 enable heading, 2 set aim heading, 3
    // set aim pitch. FillAnimationRecord writes the same order, so change both together.
    entry.mFlags[0] = mLinkToAimPitch;
    entry.mFlags[1] = mEnableHeading;
    entry.mFlags[2] = mSetAimHeading;
    entry.mFlags[3] = mSetAimPitch;
    return true;
}

bool WeaponModelSetResource::ApplyTo(int kind, const String& name, ModelSet& entry) const
{
    AnimationStateManager* manager = GetAnimationManager(kind);
    // The test comes before any write, which is what keeps the entry untouched on failure. With no
    // peek manager, kind 3 returns false here. A kind such as 7 gets the normal manager from
    // GetAnimationManager, so it passes when that manager exists and is refused when it does not.
    if (kind != kKindNormal && manager == nullptr)
    {
        return false;
    }
    return FillModelSetEntry(LookupKindName(kind) + name, entry, manager);
}

void WeaponModelSetResource::FillAnimationRecord(WeaponAnimationRecord& record) const
{
    record.mModel = mModel;
    record.mAuxiliary.Reset(mRagdoll.Get());
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        // Runs for each kind, so a missing manager overwrites whatever the record held before with
        // null. The record's index is the kind number, for example 2 for rope.
        record.mManagers[kind].Reset(GetAnimationManager(kind));
    }
    record.mFlags[0] = mLinkToAimPitch;
    record.mFlags[1] = mEnableHeading;
    record.mFlags[2] = mSetAimHeading;
    record.mFlags[3] = mSetAimPitch;
    record.mReloadAnimated[0] = mUsePrimaryReloadAnimation;
    record.mReloadAnimated[1] = mUseSecondaryReloadAnimation;
    // The position in this array is the meaning of the angle in the record, so the order must
    // stay. With the attribute defaults it reads 180, 90, 0, -90, 90, -80, 80: heading speed,
    // pitch speed, minimum speed, heading range, pitch range.
    const float angles[WeaponAnimationRecord::kAngleCount] = {
        mMaxAimHeadingSpeed,       mMaxAimPitchSpeed,         mMinAimSpeed,
        mAimHeadingRange.mMinimum, mAimHeadingRange.mMaximum, mAimPitchRange.mMinimum,
        mAimPitchRange.mMaximum,
    };
    std::copy(std::begin(angles), std::end(angles), std::begin(record.mAnglesDegrees));
}

void LinkWeaponModelSets(ObjectDatabase* database)
{
    if (database == nullptr)
    {
        return;
    }
    Array<CoreObject*> sets;
    database->FindAllObjectsOfClass(&WeaponModelSetResource::StaticClassDescriptor, sets);
    for (CoreObject* object : sets)
    {
        auto* set = RttiCast<WeaponModelSetResource>(object);
        if (set == nullptr)
        {
            continue;
        }
        // The set's own name is the search key, restricted to the weapon class. A first-person and
        // a third-person set that both carry the name of one weapon therefore end up on the same
        // WeaponResource, in different slots.
        auto* weapon = RttiCast<WeaponResource>(
            database->FindObject(&WeaponResource::StaticClassDescriptor, set->GetName(), String(), true));
        if (weapon == nullptr)
        {
            continue;
        }
        if (set->IsFirstPerson())
        {
            weapon->SetFirstPersonModelSet(set);
        }
        else
        {
            weapon->SetThirdPersonModelSet(set);
        }
    }
}

void LinkWeaponModelSets()
{
    // A null global database is harmless, since the overload returns at once.
    LinkWeaponModelSets(gGlobalContext.mDatabase);
}

// Returns a reference into this object, so it is valid only as long as the set lives. Changes to
// the speed lists or limits after the first call do not reach the mapping.
const SpeedMapping& WeaponModelSetResource::GetSpeedMapping()
{
    if (mSpeedMappingMade)
    {
        return mSpeedMapping;
    }
    mSpeedMappingMade = true;
    // Each row ties a source list to its curve index and to the name used in reports. The index is
    // explicit, so the order of the rows does not matter, but the three parts of a row must belong
    // together.
    const struct
    {
        const Array<Vector2>* mSource;
        SpeedMapping::Curve mCurve;
        const char* mName;
    } curves[] = {
        {&mSpeedCrouchedAlert, SpeedMapping::kCrouchedAlert, "CrouchedAlert"},
        {&mSpeedCrouchedAimed, SpeedMapping::kCrouchedAimed, "CrouchedAimed"},
        {&mSpeedStandingIdle, SpeedMapping::kStandingIdle, "StandingIdle"},
        {&mSpeedStandingAlert, SpeedMapping::kStandingAlert, "StandingAlert"},
        {&mSpeedStandingAimed, SpeedMapping::kStandingAimed, "StandingAimed"},
        {&mSpeedBackward, SpeedMapping::kBackward, "Backward"},
        {&mSpeedSidestep, SpeedMapping::kSidestep, "Sidestep"},
    };
    // Kept in a local so that the text handed to ValidateSpeedCurve stays valid through the loop.
    const String name = GetName();
    for (const auto& c : curves)
    {
        Array<SpeedPoint>& curve = mSpeedMapping.mCurves[c.mCurve];
        curve.Clear(true);
        // A point (50, 3) becomes a SpeedPoint with 50 first and 3 second. The curve is validated
        // only after its last point is in, because the check on ascending keys needs the whole
        // list.
        for (const Vector2& point : *c.mSource)
        {
            curve.Add(SpeedPoint{point.x, point.y});
        }
        (void)ValidateSpeedCurve(curve, name.GetText(), c.mName);
    }
    // The limits are copied as they are, without a check that a minimum lies below its maximum.
    mSpeedMapping.mMaxSpeedSprinting = mMaxSpeedSprinting;
    mSpeedMapping.mMinSpeedStanding = mMinSpeedStanding;
    mSpeedMapping.mMaxSpeedStanding = mMaxSpeedStanding;
    mSpeedMapping.mMinSpeedCrouched = mMinSpeedCrouched;
    mSpeedMapping.mMaxSpeedCrouched = mMaxSpeedCrouched;
    mSpeedMapping.mMinSpeedSidestep = mMinSpeedSidestep;
    mSpeedMapping.mMaxSpeedSidestep = mMaxSpeedSidestep;
    mSpeedMapping.mMinSpeedBackward = mMinSpeedBackward;
    mSpeedMapping.mMaxSpeedBackward = mMaxSpeedBackward;
    mSpeedMapping.mMinSpeedIdle = mMinSpeedIdle;
    mSpeedMapping.mMaxSpeedIdle = mMaxSpeedIdle;
    return mSpeedMapping;
}
