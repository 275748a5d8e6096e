#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FloatRange.h"
#include "core/streaming/Resource.h"
#include "entity/humanoid/SpeedMapping.h"

#include <cstdint>

class AnimationStateManager;
class ModelSet;
class ObjectDatabase;
class RagdollResource;
class SkinnedMeshResource;
struct StreamingRequest;
struct WeaponAnimationRecord;

// How a character looks, animates, aims and moves with one weapon in its hands, once for the first-person hands and
// once for the third-person body: the skinned model, the ragdoll, an animation state manager for normal play and one
// each for ladders, ropes, peeking and crawling, the aim limits and speeds (degrees), the speed-to-animation mapping
// of seven movement states, the movement speed limits and the gesture durations. The set's name is the weapon's:
// LinkWeaponModelSets attaches it to the WeaponResource of that name at level start, as that weapon's first- or
// third-person set by its "First person" flag. Actors copy its model, ragdoll, managers and aim flags into their own
// model-set entries (ApplyTo); weapon pickups use its managers; movement and the AI's body skills read the rest.
// Object files describe it; the attribute reader refuses values of the wrong type or length with its report. Main
// thread only.
class WeaponModelSetResource : public Resource
{
    DROVMARK_DECLARE_CLASS(WeaponModelSetResource)

public:
    static constexpr uint32_t kClassFlags = 8;

    // Animation manager kinds, shared with the actor code (LookupKindName): 0 (and any other value) the normal one.
    enum Kind : int
    {
        kKindNormal = 0,
        kKindLadder = 1,
        kKindRope = 2,
        kKindPeek = 3,
        kKindCrawl = 4,
    };
    static constexpr int kKindCount = 5;

    // Everything zero, empty or false; the designer defaults come from the attributes.
    WeaponModelSetResource() = default;
    ~WeaponModelSetResource() override = default;

    // The resource object and the storage of its eight lists.
    uint32_t GetMemorySize() override;
    // The model streams at the two values with a zero pose, then the five managers are submitted in the order
    // normal, ladder, rope, peek, crawl. The ragdoll is not submitted.
    virtual void SubmitStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& bounds);

    // The manager of the kind, possibly null; a kind outside 1 to 4 is the normal one.
    AnimationStateManager* GetAnimationManager(int kind) const;
    // Writes the name, the model, the ragdoll and the given manager (each counted) and the four aim flags
    // ("LinkToAimPitch", "EnableHeading", "SetAimHeading", "SetAimPitch") into the actor's entry. Always true.
    bool FillModelSetEntry(const String& name, ModelSet& entry, AnimationStateManager* manager) const;
    // The entry of the kind for a name: the kind's prefix before the name and the kind's manager. False, with the
    // entry untouched, for a kind other than 0 that has no manager; kind 0 is filled even without one.
    bool ApplyTo(int kind, const String& name, ModelSet& entry) const;
    // The set as the actor's weapon list reads it: model, ragdoll, the five managers, the aim flags, the two reload
    // animation flags and the seven aim angles in degrees.
    void FillAnimationRecord(WeaponAnimationRecord& record) const;

    bool IsFirstPerson() const { return mFirstPerson; }
    // The movement speed mapping as the humanoid's body reads it: the seven curves ((value in percent, key) points,
    // each refused and emptied with a report when its keys are not ascending or a number is not finite) and the speed
    // limits. Made at the first question: a set's values do not change once its level plays.
    const SpeedMapping& GetSpeedMapping();

    Counted<SkinnedMeshResource> mModel;
    Counted<RagdollResource> mRagdoll;
    Counted<AnimationStateManager> mAnimationManager;
    Counted<AnimationStateManager> mLadderAnimationManager;
    Counted<AnimationStateManager> mRopeAnimationManager;
    Counted<AnimationStateManager> mPeekAnimationManager;
    Counted<AnimationStateManager> mCrawlAnimationManager;
    bool mFirstPerson = false;
    bool mLinkToAimPitch = false;
    bool mEnableHeading = false;
    bool mSetAimHeading = false;
    bool mSetAimPitch = false;
    bool mUsePrimaryReloadAnimation = false;
    bool mUseSecondaryReloadAnimation = false;
    float mMaxAimHeadingSpeed = 0.0f;
    float mMaxAimPitchSpeed = 0.0f;
    float mMinAimSpeed = 0.0f;
    FloatRange mAimHeadingRange;
    FloatRange mAimPitchRange;
    // Movement speed mappings, in the order of the "Movement Speed Mapping" attributes.
    Array<Vector2> mSpeedCrouchedAlert;
    Array<Vector2> mSpeedCrouchedAimed;
    Array<Vector2> mSpeedStandingIdle;
    Array<Vector2> mSpeedStandingAlert;
    Array<Vector2> mSpeedStandingAimed;
    Array<Vector2> mSpeedBackward;
    Array<Vector2> mSpeedSidestep;
    float mMaxSpeedSprinting = 0.0f;
    float mMinSpeedStanding = 0.0f;
    float mMaxSpeedStanding = 0.0f;
    float mMinSpeedCrouched = 0.0f;
    float mMaxSpeedCrouched = 0.0f;
    float mMinSpeedSidestep = 0.0f;
    float mMaxSpeedSidestep = 0.0f;
    float mMinSpeedBackward = 0.0f;
    float mMaxSpeedBackward = 0.0f;
    float mMinSpeedIdle = 0.0f;
    float mMaxSpeedIdle = 0.0f;
    // Indexed by gesture number.
    Array<float> mGestureDurations;

private:
    SpeedMapping mSpeedMapping;
    bool mSpeedMappingMade = false;
};

// Level start, after the level's lumps are loaded: every model set of the database is attached to the WeaponResource
// of its name, as its first- or third-person set. A set whose name no weapon has stays unattached; of two sets with
// the same name and flag the last one attached wins.
void LinkWeaponModelSets(ObjectDatabase* database);
// The same over the global object database.
void LinkWeaponModelSets();
