// The first-person hands over the drawn scene: their own projection in front of a cleared depth buffer, the heat
// vision's pass, and the weapon's muzzle flash at its bone.

#include "effects/game/MuzzleFlash.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/DrawableEntity.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/FirstPersonHandsRenderer.h"
#include "entity/view/PlayableCharacter.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/skinned/SkinnedMeshResource.h"

namespace
{

// The hands' own projection: a field of view of their own, a near plane close to the eye.
constexpr float kHandsFieldOfView = 60.0f;
constexpr float kHandsNearPlane = 0.0001f;
constexpr float kWideFactor = 1.3333334f;

HumanoidActor* AsHumanoid(Actor* owner)
{
    return owner != nullptr ? RttiCast<HumanoidActor>(owner) : nullptr;
}

} // namespace

void FirstPerson::DrawHands(RenderView* camera)
{
    ModelSetBinding* hands = GetBinding();
    if (hands == nullptr || (mViewFlags & kViewDeathCamera) != 0)
    {
        return;
    }
    FirstPersonHandsRenderer& renderer = FirstPersonHandsRenderer::Get();
    // The HUD projects the aim point with the scene's projection, also while the hands are hidden.
    mViewProjection = renderer.GetProjection();
    Actor* owner = mOwner.Get();
    HumanoidActor* humanoid = AsHumanoid(owner);
    if (humanoid != nullptr && humanoid->GetViewMode() == 2)
    {
        return;
    }
    PlayableCharacter* kovra = mCharacters[kSlotKovra].Get();
    const bool heat = kovra != nullptr && kovra->IsHeatVisionOn();
    const Matrix4x4 saved = mViewProjection;
    if ((mViewFlags & kViewSharedDepth) == 0)
    {
        renderer.ClearDepth();
        GameSystemService* game = GameSystemService::Get();
        const float wide = game != nullptr && game->GetDisplayMode() != 0 ? kWideFactor : 1.0f;
        const float divisor = humanoid != nullptr ? humanoid->GetAimSpeedDivisor() : 1.0f;
        Matrix4x4 projection;
        projection.SetPerspectiveFov(kHandsFieldOfView * wide / mCameraAspect / divisor, mCameraAspect, kHandsNearPlane,
                                     mHandsFarPlane);
        renderer.SetProjection(projection);
    }

    DrawRecord record;
    record.mWorldMatrix = mHandsMatrix;
    record.mLightInfo =
        owner != nullptr && owner->GetDrawable() != nullptr ? &owner->GetDrawable()->GetLightInfo() : nullptr;
    record.mClipFlags = DrawRecord::kAllClipPlanes;
    SkinnedMeshResource::SetMaterialOverride(record, heat ? kovra->GetHeatVisionMaterial() : nullptr);
    const bool drawWeapon = humanoid == nullptr || humanoid->IsHeldWeaponDrawn();
    if (heat)
    {
        // The weapon keeps its own look in the heat vision: a pass of its own without the heat material.
        renderer.DrawModel(*hands, camera, record, ModelSet::kPartPrimary);
        DrawMuzzleFlash(camera, true);
        if (drawWeapon)
        {
            SkinnedMeshResource::SetMaterialOverride(record, nullptr);
            renderer.DrawModel(*hands, camera, record, ModelSet::kPartExtra);
        }
    }
    else
    {
        renderer.DrawModel(*hands, camera, record,
                           drawWeapon ? ModelSet::kPartPrimary | ModelSet::kPartExtra : ModelSet::kPartPrimary);
        DrawMuzzleFlash(camera, false);
    }
    renderer.SetProjection(saved);
}

void FirstPerson::DrawMuzzleFlash(RenderView* camera, bool withoutMuzzleBone)
{
    WeaponFunctionService* fireMode = GetFireMode(0);
    if (fireMode == nullptr || (mFlags & kFlagNoMuzzleFlash) != 0)
    {
        return;
    }
    MuzzleFlashInstance* flash = fireMode->GetMuzzleFlash();
    if (flash == nullptr || !flash->IsActive())
    {
        return;
    }
    WeaponInstanceService* weapon = GetCurrentWeapon();
    const int bone = weapon != nullptr ? weapon->GetFirstMuzzleBone() : -1;
    if (bone < 0 && !withoutMuzzleBone)
    {
        return;
    }
    // Without a bone the flash stands at the hands' origin.
    const Matrix4x4 boneMatrix = bone >= 0 ? GetBinding()->GetBoneMatrix(bone) : Matrix4x4::Identity;
    FirstPersonHandsRenderer::Get().DrawMuzzleFlash(*flash, camera, Matrix4x4::Multiply(boneMatrix, mHandsMatrix));
}
