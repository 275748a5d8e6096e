#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "weapons/WeaponModelSetResource.h"

#include <cstdint>

class ObjectDatabase;
class WeaponFunctionResource;
struct StreamingRequest;

// The designer's description of one weapon: its fire modes ("Functions", the first the primary one), the fire modes
// appended for the playable characters Corwell and Kovra, and the close-combat values the first-person view and the
// AI read. The weapon's type is its primary fire mode's. The two model sets are no attributes: LinkWeaponModelSets
// attaches them at level start. Weapons are not made from their resource (CreateInstance answers null): the actor
// makes an ActorWeaponInstance and sets it up from the resource. Its name is an identifier by default. Main thread
// only.
class WeaponResource : public Resource
{
    DROVMARK_DECLARE_CLASS(WeaponResource)

public:
    static constexpr uint32_t kClassFlags = 1;
    // Character codes (Actor::GetCharacterCode) that get fire modes of their own.
    static constexpr int kCharacterCorwell = 1;
    static constexpr int kCharacterKovra = 2;

    WeaponResource() = default;
    // The model sets and every fire mode of the three lists are given back.
    ~WeaponResource() override;

    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    // The object and one reference per element of capacity of the three lists.
    uint32_t GetMemorySize() override;
    // The attributes' references, then the two model sets.
    void CollectReferences(Array<CoreObject*>& objects) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // The chosen model sets stream at the two values; every fire mode of "Functions" submits its resources, and for a
    // first-person holder those of the character lists too ("Functions for Kovra", then "Functions for Corwell").
    virtual void SubmitStreaming(StreamingRequest* request, const Matrix4x4& transform, const Box& bounds,
                                 bool firstPerson, bool thirdPerson);

    // The primary fire mode's "Template"."Type", 0 without fire modes.
    int32_t GetWeaponType() const;

    const Array<WeaponFunctionResource*>& GetFunctions() const { return mFunctions; }
    const Array<WeaponFunctionResource*>& GetCorwellFunctions() const { return mCorwellFunctions; }
    const Array<WeaponFunctionResource*>& GetKovraFunctions() const { return mKovraFunctions; }
    float GetCloseCombatDamage() const { return mCloseCombatDamage; }
    float GetCloseCombatRange() const { return mCloseCombatRange; }

    // Each replaces its counted reference; the set already held is kept as it is.
    void SetFirstPersonModelSet(WeaponModelSetResource* set);
    void SetThirdPersonModelSet(WeaponModelSetResource* set);
    WeaponModelSetResource* GetFirstPersonModelSet() const { return mFirstPersonModelSet.Get(); }
    WeaponModelSetResource* GetThirdPersonModelSet() const { return mThirdPersonModelSet.Get(); }

    // Counted by the reference list attributes that write them (and by hand here); the destructor gives them back.
    Array<WeaponFunctionResource*> mFunctions;
    Array<WeaponFunctionResource*> mCorwellFunctions;
    Array<WeaponFunctionResource*> mKovraFunctions;
    float mCloseCombatDamage = 0.0f;
    float mCloseCombatRange = 0.0f;

private:
    Counted<WeaponModelSetResource> mFirstPersonModelSet;
    Counted<WeaponModelSetResource> mThirdPersonModelSet;
};
