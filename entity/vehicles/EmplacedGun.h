#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FloatRange.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AIEmplacedWeapon.h"

#include <cstdint>

class MsgInit;
struct ControlState;

// A gun fixed in a level that a humanoid, player or soldier, walks up to, mans, turns within its heading range, fires
// and leaves. An actor for its weapon list, health and controllers, it never moves (no mover), does no per-frame work
// of its own and takes only forced hits. It is used through the entity use protocol: it is usable as 0x20, tells
// where a user stands (the use volume around its "Mount_Point" node, facing the mount heading), takes a standing user
// who faces the mount heading within 60 degrees and carries its weapon's animations, and hands a user who presses
// the action button an EmplacedGunAction that does the mounting, manning and leaving and writes the use state. For
// the AI it is an AIEmplacedWeapon (claims, use state, its AI body and the AI weapon interfaces of its fire modes);
// the AI's parts come through AIMountedWeaponService and are skipped while none is installed.
//
// "Aim.HeadingRange" (degrees, relative to the base heading, the heading the gun was last placed with) bounds how far
// a user may turn; equal ends place no limit. A range that is not a number, whose minimum lies above its maximum or
// whose ends leave [-180, 180] is refused with a report and the range kept. Registered as "EmplacedGun", made by its
// resource. Main thread only.
class EmplacedGun : public Actor, public AIEmplacedWeapon
{
    DROVMARK_DECLARE_CLASS(EmplacedGun)

public:
    static constexpr uint32_t kClassFlags = 2;
    // The use kind the gun offers.
    static constexpr uint32_t kUsableAs = 0x20;
    // The use states the action writes.
    static constexpr int32_t kUseFree = 0;
    static constexpr int32_t kUseMounting = 1;
    static constexpr int32_t kUseManned = 2;
    static constexpr int32_t kUseLeaving = 3;
    // pi / 3: how far from the mount heading a user may face.
    static constexpr int32_t kUsePrompt = 1;
    static constexpr float kHeadingTolerance = 1.0471977f;
    static constexpr int32_t kStandingMask = 4;
    static constexpr const char* kMountNodeName = "Mount_Point";
    static constexpr const char* kAIBodyClassName = "AIBodyEmplacedGun";

    EmplacedGun();
    // The AI forgets the gun, the AI weapon interfaces and the AI body go, then the actor.
    ~EmplacedGun() override;

    // Entity and Actor.
    // Only a forced hit reaches the actor; any other answers false.
    bool ReceiveHit(const HitInfo& hit) override;
    // The gun's emplaced-weapon part, as an AIEmplacedWeapon*.
    void* InteractionHook1() override { return static_cast<AIEmplacedWeapon*>(this); }
    // Where a user stands to use it: the middle of the use volume, facing the mount heading.
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;
    // The actor's placement; when the velocity is cleared the heading becomes the base heading.
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override;
    void Update(float) override {}
    void LateUpdate(float) override {}
    // A checkpoint's reset only finds the mount frame again.
    void StopAllSounds() override { UpdateMountFrame(); }
    // The actor adds the weapon; on success its AI weapon interfaces are made.
    bool AddWeapon(const String& name, int primaryAmmo, int secondaryAmmo) override;
    // The weapon's AI weapon interfaces go, then the actor's drop.
    void DropWeapon(int index) override;
    CoreObject* GetAIBody() override { return mAIBody.Get(); }

    // The gun's own operations.
    virtual float GetMountHeading() { return mMountHeading; }
    // Finds the mount frame, its heading and the use box again: from the "Mount_Point" node of a resident model, else
    // the gun's own transform with a box around its origin.
    void UpdateMountFrame();
    // Where and how a user mans the gun: prompt 1, the use volume (the rows of the gun's world rotation about the
    // box's centre), the mount heading within plus or minus 60 degrees, standing only.
    UsePlacement DescribeUse(Actor* user);
    bool CanBeUsedBy(Actor* user);
    // The user's model (a player's first-person hands) carries the animations of the gun's current weapon.
    bool CanMount(Actor* user);
    // A new action when the gun is free, the action button went down this frame, the use kind is the gun's and the
    // user can mount it; else null.
    ActorAction* StartUse(Actor* user, uint32_t kind, const ControlState& state);

    // AIEmplacedWeapon.
    String GetEmplacedName() override { return GetName(); }
    void GetEmplacedBounds(Box& bounds) override;
    bool Claim(CoreObject* agent) override;
    void ReleaseClaim() override { mClaimingAgent = nullptr; }
    bool IsClaimed() override { return mClaimingAgent != nullptr; }
    bool IsClaimedBy(CoreObject* agent) override { return mClaimingAgent != nullptr && mClaimingAgent == agent; }
    int32_t GetUseStance() override { return kStandingMask; }
    // Manned standing; using it is worth nothing in particular, unlike a collectable, which is not used at all.
    int32_t GetRequiredPosture() override { return kPostureStanding; }
    float GetUseValue() override { return 0.0f; }
    float GetUseHeading() override;
    bool CanBeUsedByAgent(CoreObject* agent) override;
    bool IsBeingMounted() override { return mUseState == kUseMounting; }
    bool IsManned() override { return mUseState == kUseManned; }
    bool IsFree() override { return mUseState == kUseFree; }
    Entity* GetEmplacedEntity() override { return this; }
    CoreObject* GetEmplacedAIBody() override { return mAIBody.Get(); }
    Array<Counted<CoreObject>> GetWeaponInterfaces() override { return mWeaponInterfaces; }

    // The attribute, degrees outside.
    FloatRange GetHeadingRangeDegrees() const { return mHeadingRange; }
    void SetHeadingRangeDegrees(const FloatRange& degrees);

    const Matrix4x3& GetMountFrame() const { return mMountFrame; }
    Vector3 GetMountPosition() const { return mMountFrame.GetTranslation(); }
    const Box& GetUseBox() const { return mUseBox; }
    float GetBaseHeading() const { return mBaseHeading; }
    int32_t GetUseState() const { return mUseState; }
    void SetUseState(int32_t state) { mUseState = state; }
    int GetWeaponInterfaceCount() const { return mWeaponInterfaces.GetCount(); }

protected:
    // The flags of an object friendly to all, the AI body, the actor's initialisation, no mover, visible.
    void OnInit(MsgInit& message);

private:
    Box mUseBox = Box::Empty;
    Matrix4x3 mMountFrame = Matrix4x3::Identity;
    float mMountHeading = 0.0f;
    float mBaseHeading = 0.0f;
    FloatRange mHeadingRange;
    int32_t mUseState = kUseFree;
    CoreObject* mClaimingAgent = nullptr; // not counted
    Counted<CoreObject> mAIBody;
    Array<Counted<CoreObject>> mWeaponInterfaces;
};

// The resource of emplaced guns: its instances are guns bound to it. Registered as "EmplacedGunResource", made by
// name. Main thread only.
class EmplacedGunResource : public EntityResource
{
    DROVMARK_DECLARE_CLASS(EmplacedGunResource)

public:
    static constexpr uint32_t kClassFlags = 2;

    EmplacedGunResource() = default;
    ~EmplacedGunResource() override;

    // A gun bound to the resource, added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
};
