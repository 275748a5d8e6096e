// What the player sees of the view besides the scene: the HUD state record the player's HUD draws each frame, the
// eight layers of the player's post-process state, and the feedback of a hit the owner takes (the hit listed for the
// HUD, the screen tinted, the view kicked and shaken).

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "effects/post/PostProcessState.h"
#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/PlayableCharacter.h"
#include "render/material/RenderZone.h"

#include <algorithm>

namespace
{

constexpr int32_t kZoomedViewMode = 2;
// The view-mode codes of the HUD.
constexpr int32_t kCodeZoomed = 2;
constexpr int32_t kCodeGrenade = 1;
constexpr int32_t kCodeNone = 0;
constexpr int32_t kHudActionPrompt = 1;
// A zone's preset is blended in over this many seconds.
constexpr float kZoneBlendTime = 3.0f;
// The blur while the HUD lists hits, and after a change of zoom.
constexpr float kHitBlur = 0.95f;
constexpr float kZoomBlur = 0.8f;
// The hit tint's and the strong hit's flash times.
constexpr float kHitTintTime = 0.01f;
constexpr float kStrongHitTime = 1.0f;
// A kick's duration; a shake's amplitude per point of damage, the damage it counts at most, and its duration.
constexpr float kKickDuration = 0.15f;
constexpr float kShakePerPoint = 0.02f;
constexpr float kShakeMaxAmount = 50.0f;
constexpr float kShakeDuration = 0.2f;

HumanoidActor* AsHumanoid(Actor* owner)
{
    return owner != nullptr ? RttiCast<HumanoidActor>(owner) : nullptr;
}

bool CarriesGrenades(Actor* owner)
{
    return owner != nullptr && owner->FirstWeaponIsType13();
}

bool GrenadeInHand(Actor* owner)
{
    return CarriesGrenades(owner) && owner->GetCurrentWeaponIndex() == 0;
}

// Whether fire mode i of the owner's current weapon may fire: a hands model, no grenade in hand, an action that lets
// it, a fire mode that is not reloading, blocked or waiting to be armed, and, of a pair, the other one not
// reloading.
bool MayFire(FirstPerson& view, int index)
{
    Actor* owner = view.GetOwner();
    WeaponInstanceService* weapon = view.GetCurrentWeapon();
    if (view.GetBinding() == nullptr || GrenadeInHand(owner) || weapon == nullptr ||
        index >= weapon->GetFireModeCount())
    {
        return false;
    }
    if (HumanoidActor* humanoid = AsHumanoid(owner))
    {
        if (ActorAction* action = humanoid->GetAction(); action != nullptr && !action->AllowsFiring(index))
        {
            return false;
        }
    }
    WeaponFunctionService* mode = weapon->GetFireMode(index);
    if (mode == nullptr || mode->IsReloading() || mode->IsBlocked() || (mode->RequiresArming() && !mode->IsArmed()))
    {
        return false;
    }
    if (weapon->GetFireModeCount() == 2)
    {
        WeaponFunctionService* other = weapon->GetFireMode(1 - index);
        return other == nullptr || !other->IsReloading();
    }
    return true;
}

// The kind each of the eight layers carries while on (the fade's layer, 4, is its writer's); off is kind 0.
constexpr uint32_t kLayerKinds[PostProcessState::kSlotCount] = {2, 3, 4, 5, 9, 6, 7, 8};

uint32_t LayerKind(int layer, bool on)
{
    return on ? kLayerKinds[layer] : 0u;
}

} // namespace

void FirstPerson::UpdateHud(const MsgUpdate&)
{
    HudState& hud = *mHudState;
    if (!IsOwnerAlive())
    {
        hud.mWeaponHud = nullptr;
        return;
    }
    if (mPendingHudItem != -1)
    {
        hud.mMessageItem = mPendingHudItem;
        hud.mMessageValue = mPendingHudValue;
        mPendingHudItem = -1;
    }
    mPendingHudValue = 0.0f;

    hud.mAbilityOn = 0;
    hud.mAbilityCount = 0;
    if (PlayableCharacter* character = GetPlayableCharacter())
    {
        character->GetAbilityState(hud.mAbilityOn, hud.mAbilityCount);
    }

    // The aim line where it meets the near plane, through the scene's projection.
    WeaponFunctionService* fireMode = GetFireMode(0);
    const Vector2 recoil = GetRecoilOffset(fireMode);
    Quaternion aim;
    aim.FromEuler(-(mHandsPitch + recoil.y), 0.0f, mAimYaw + recoil.x);
    Matrix3x3 rotation;
    aim.ToMatrix3x3(rotation);
    const Vector3 direction = rotation.GetRow(1);
    // A line parallel to the near plane (only straight up or down) meets it nowhere: the offset stays as reset.
    if (direction.y != 0.0f)
    {
        const Vector3 point = direction * (mCameraNearPlane / direction.y);
        const Vector4 projected = mViewProjection.Transform(Vector4(point.x, point.y, point.z, 1.0f));
        if (projected.w != 0.0f)
        {
            hud.mScreenOffset = Vector2(projected.x / projected.w, projected.z / projected.w);
        }
    }

    if (fireMode != nullptr)
    {
        hud.mWeaponType = fireMode->GetType();
        hud.mFireModeState = fireMode->GetHudStateWord();
        hud.mCanFire = MayFire(*this, 0) || MayFire(*this, 1) ? 1 : 0;
        hud.mReloadStage = mReloadStage;
        hud.mWeaponHud.Reset(fireMode->GetHudIcon());
    }
    else
    {
        hud.mWeaponHud = nullptr;
    }
    if ((mViewFlags & kViewActionPrompt) != 0)
    {
        (void)hud.SetActionPrompt(kHudActionPrompt);
    }

    Actor* owner = mOwner.Get();
    HumanoidActor* humanoid = AsHumanoid(owner);
    if (humanoid != nullptr && humanoid->GetViewMode() == kZoomedViewMode)
    {
        hud.mViewModeCode = kCodeZoomed;
        mShowWeaponHud = 0;
    }
    else if (GrenadeInHand(owner))
    {
        hud.mViewModeCode = kCodeGrenade;
    }
    else
    {
        hud.mViewModeCode = kCodeNone;
        mShowWeaponHud = humanoid == nullptr || humanoid->GetAction() == nullptr ? 1 : 0;
    }

    hud.mAimResult = mAimAssistTarget;
    if (humanoid != nullptr)
    {
        hud.mZoom = humanoid->GetAimSpeedDivisor();
    }
    if (CarriesGrenades(owner))
    {
        hud.mGrenadeCount = owner->FirstWeaponAmmo();
    }
    hud.mStamina = mStamina;
    hud.mSprinting = (mFlags & kFlagSprinting) != 0 ? 1 : 0;
}

void FirstPerson::UpdateScreenEffects(PostProcessState* state)
{
    if (state == nullptr)
    {
        return;
    }
    // The zone's preset, unless it is the one blended to already; outside every zone the last one stays.
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        auto* zones =
            static_cast<RenderZoneManager*>(database->FindManagerOfClass(&RenderZoneManager::StaticClassDescriptor));
        RenderZoneSettings settings;
        if (zones != nullptr && zones->GetSettingsAt(GetCameraWorldMatrix().GetTranslation(), settings))
        {
            PostProcessPreset* current = state->GetBasePreset();
            if (current == nullptr || current->GetName() != settings.mFilterName)
            {
                state->SetPreset(PostProcessState::FindPreset(settings.mFilterName), kZoneBlendTime);
            }
        }
    }

    PostProcessSlot& blur = state->GetSlot(PostProcessState::kSlotBlurFloor);
    PostProcessSlot& effect = state->GetSlot(PostProcessState::kSlotOverlayBlur);
    PostProcessSlot& filter = state->GetSlot(PostProcessState::kSlotOverride5);
    PostProcessSlot& table = state->GetSlot(PostProcessState::kSlotOverride6);
    PostProcessSlot& zoom = state->GetSlot(PostProcessState::kSlotOverride7);
    if (!IsOwnerAlive())
    {
        filter.mKind = LayerKind(PostProcessState::kSlotOverride5, true);
        filter.mPreset = nullptr;
        zoom.mKind = LayerKind(PostProcessState::kSlotOverride7, true);
        zoom.mPreset = nullptr;
        table.mKind = LayerKind(PostProcessState::kSlotOverride6, true);
        table.mPreset = nullptr;
        effect.mKind = LayerKind(PostProcessState::kSlotOverlayBlur, true);
        effect.mValue = 1.0f;
        effect.mOverlay = nullptr;
        effect.mKind = 0;
        table.mColourTable = nullptr;
        blur.mValue = 0.0f;
        blur.mKind = 0;
        return;
    }

    WeaponFunctionService* fireMode = GetFireMode(0);
    HumanoidActor* humanoid = AsHumanoid(mOwner.Get());
    filter.mKind = LayerKind(PostProcessState::kSlotOverride5, true);
    filter.mPreset.Reset(fireMode != nullptr && mFilterOn != 0 ? fireMode->GetFilterOverlay() : nullptr);
    const bool zoomed = humanoid != nullptr && humanoid->GetViewMode() == kZoomedViewMode;
    zoom.mKind = LayerKind(PostProcessState::kSlotOverride7, true);
    zoom.mPreset.Reset(fireMode != nullptr && zoomed ? fireMode->GetZoomOverlay() : nullptr);

    const float hitBlur = !mHudState->mReceivedHits.IsEmpty() ? kHitBlur : 0.0f;
    const bool zoomChanged =
        humanoid != nullptr && humanoid->GetAimSpeedDivisor() != humanoid->GetPreviousAimSpeedDivisor();
    const float amount = std::max(hitBlur, zoomChanged ? kZoomBlur : 0.0f);
    blur.mKind = LayerKind(PostProcessState::kSlotBlurFloor, amount > 0.0f);
    blur.mValue = amount;

    PlayableCharacter* character = GetPlayableCharacter();
    effect.mOverlay.Reset(character != nullptr ? character->GetStaminaEffect() : nullptr);
    effect.mValue = mSprintBlend;
    effect.mKind = LayerKind(PostProcessState::kSlotOverlayBlur, mSprintBlend > 0.0f);
}

void FirstPerson::OnHit(const HitInfo& hit)
{
    mHudState->mReceivedHits.Add(hit);

    PlayableCharacter* character = GetPlayableCharacter();
    PostProcessState* effects = character != nullptr ? character->GetPostProcessState() : nullptr;
    if ((hit.mKind & kHitStrong) != 0)
    {
        mHudState->mHitTint = 1;
        if (effects != nullptr)
        {
            PostProcessSlot& flash = effects->GetSlot(PostProcessState::kSlotFlash);
            flash.mKind = LayerKind(PostProcessState::kSlotFlash, true);
            flash.mTimer = kStrongHitTime;
        }
    }
    if (effects != nullptr)
    {
        PostProcessSlot& tint = effects->GetSlot(PostProcessState::kSlotHitTint);
        tint.mKind = LayerKind(PostProcessState::kSlotHitTint, true);
        tint.mTimer = kHitTintTime;
    }

    if (ActorControllerImp* top = mControllers.GetTop())
    {
        top->OnHit(hit);
    }

    if ((hit.mKind & kHitNoKick) == 0)
    {
        // The shared generator's state is the axis's seed: three steps, each a component.
        const float x = 2.0f * HalfFloat(RandomStep());
        const float y = 2.0f * HalfFloat(RandomStep());
        const float z = 2.0f * HalfFloat(RandomStep());
        AddViewKick(Vector3(x, y, z), kKickDuration);
    }
    if (hit.mAmmoType >= 3 && hit.mAmmoType <= 5)
    {
        AddShake(std::clamp(hit.mAmount, 0.0f, kShakeMaxAmount) * kShakePerPoint, kShakeDuration);
    }

    AIManagerService* ai = AIManagerService::Get();
    if (!mBuddies.IsEmpty() && mBuddies[0] != nullptr && ai != nullptr)
    {
        if (CoreObject* agent = mBuddies[0]->FindAIAgent())
        {
            ai->ResetDirectedSquad(agent);
        }
    }
}
