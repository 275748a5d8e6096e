/*
 * Registers the attributes shared by the characters and ties their sounds and post-process state
 * to the bound view. The game system is looked up on each call instead of being kept, so its
 * absence is handled every time. SetView must come before RegisterSounds, and the view must still
 * be bound when ReleaseSounds runs, because both reach the actor through it.
 */
#include "entity/view/PlayableCharacter.h"

#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/Actor.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(PlayableCharacter, CoreObject)
{
    DROVMARK_CLASS_FLAGS(PlayableCharacter::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Ladder down", SoundResource, DROVMARK_MEMBER(mLadderDown));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Bullet whizzes", SoundResource, DROVMARK_MEMBER(mBulletWhizzes));
    DROVMARK_ATTRIBUTE_CATEGORY("HUD");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Parts", Texture, DROVMARK_MEMBER(mHudParts));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Icons", Texture, DROVMARK_MEMBER(mHudIcons));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Ammo Icons", Texture, DROVMARK_MEMBER(mAmmoIcons));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Font", Font, DROVMARK_MEMBER(mHudFont));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Pickup Typeface", Typeface, DROVMARK_MEMBER(mPickupTypeface));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Hit overlay", Texture, DROVMARK_MEMBER(mHitOverlay));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Tutorial", Texture, DROVMARK_MEMBER(mTutorial));
    DROVMARK_ATTRIBUTE_CATEGORY("Stamina");
    // The default of 10 is repeated in the member initialisers in the header; change both
    // together.
    DROVMARK_FLOAT_ATTRIBUTE("Decrease", mStaminaDecrease, 10.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Increase", mStaminaIncrease, 10.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Effects");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Stamina", Texture, DROVMARK_MEMBER(mStaminaEffect));
}

PlayableCharacter::PlayableCharacter() = default;

PlayableCharacter::~PlayableCharacter() = default;

namespace
{

GameSoundPlayerService* FindSoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

} // namespace

// An override replaces this method, so it has to call it to keep these two sounds, as Kovra's
// does.
void PlayableCharacter::RegisterSounds()
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (mView == nullptr || player == nullptr)
    {
        return;
    }
    Actor* owner = mView->GetOwner();
    player->RegisterOwnerSound(owner, mLadderDown.Get(), kSoundGroup, kSoundScale);
    player->RegisterOwnerSound(owner, mBulletWhizzes.Get(), kSoundGroup, kSoundScale);
}

void PlayableCharacter::ReleaseSounds()
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (mView == nullptr || player == nullptr)
    {
        return;
    }
    // Removal goes by owner, not by sound, so it also covers what an override registered for the
    // same actor. The view must therefore still have the owner it had at registration.
    player->RemoveOwner(mView->GetOwner());
}

PostProcessState* PlayableCharacter::GetPostProcessState() const
{
    GameSystemService* game = GameSystemService::Get();
    // The conditional binds looser than &&, so both null tests guard the call.
    return game != nullptr && mView != nullptr ? game->GetPostProcessState(mView) : nullptr;
}
