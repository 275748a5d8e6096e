#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class CheckpointStream;
class FirstPerson;
class Font;
class Material;
struct Matrix4x4;
class PostProcessState;
class SoundResource;
class Texture;
class Typeface;

// What a player's HUD, sounds and screen effects need of the character being played, and the character's ability:
// one object of each character's class comes with the level's objects. The first-person view of a player binds the
// one of its actor's character when it starts (SetView) and reads its attributes each frame.
//
// Not made by name: each character is a class of its own (Corwell, Kovra, Yrsel, Velnir). Destruction gives back
// every resource reference.
class PlayableCharacter : public CoreObject
{
    DROVMARK_DECLARE_CLASS(PlayableCharacter)

public:
    static constexpr uint32_t kClassFlags = 1;
    // The sound group and range scale the character's sounds are registered with for the player's actor.
    static constexpr int kSoundGroup = 3;
    static constexpr float kSoundScale = 1.25f;

    PlayableCharacter();
    ~PlayableCharacter() override;

    virtual void ApplySoundSetting() {}
    // Whether the ability is on, and its count (charges, uses).
    virtual void GetAbilityState(uint8_t& active, int32_t& count) = 0;
    virtual void Update(float dt) { (void)dt; }
    // Registers "Ladder down" and "Bullet whizzes" with the game's sound player for the view's actor; nothing
    // without a view or a sound player.
    virtual void RegisterSounds();
    // Forgets every sound of the view's actor in the game's sound player; nothing without a view or a sound player.
    virtual void ReleaseSounds();
    // The character's own checkpoint state: as much as LoadState reads back.
    virtual void SaveState(CheckpointStream& stream) = 0;
    virtual void LoadState(CheckpointStream& stream) = 0;
    // Kovra's heat vision: whether it is on, and the material the hands and the actors are drawn with meanwhile (null
    // draws them as they are). Off for every other character.
    virtual bool IsHeatVisionOn() const { return false; }
    virtual Material* GetHeatVisionMaterial() const { return nullptr; }
    // The button and per-frame calls the view's post-update makes: Corwell calls his missile for the view; Kovra's
    // knife sound follows the firing (fires), with the frame's dt and the view matrix moved a unit forward. Nothing
    // for the other characters.
    virtual void CallMissile(FirstPerson* view) { (void)view; }
    virtual void UpdateKnifeSound(bool fires, float dt, const Matrix4x4& transform)
    {
        (void)fires;
        (void)dt;
        (void)transform;
    }

    // The view served; not counted.
    void SetView(FirstPerson* view) { mView = view; }
    FirstPerson* GetView() const { return mView; }
    // The post-process state of the game's player entry whose view this character serves; null without a view, a
    // game system or such an entry.
    PostProcessState* GetPostProcessState() const;

    SoundResource* GetLadderDownSound() const { return mLadderDown.Get(); }
    SoundResource* GetBulletWhizzesSound() const { return mBulletWhizzes.Get(); }
    Texture* GetHudParts() const { return mHudParts.Get(); }
    Texture* GetHudIcons() const { return mHudIcons.Get(); }
    Texture* GetAmmoIcons() const { return mAmmoIcons.Get(); }
    Font* GetHudFont() const { return mHudFont.Get(); }
    Typeface* GetPickupTypeface() const { return mPickupTypeface.Get(); }
    Texture* GetHitOverlay() const { return mHitOverlay.Get(); }
    Texture* GetTutorial() const { return mTutorial.Get(); }
    // Stamina spent and regained per second.
    float GetStaminaDecrease() const { return mStaminaDecrease; }
    float GetStaminaIncrease() const { return mStaminaIncrease; }
    Texture* GetStaminaEffect() const { return mStaminaEffect.Get(); }

private:
    FirstPerson* mView = nullptr;
    Counted<SoundResource> mLadderDown;
    Counted<SoundResource> mBulletWhizzes;
    Counted<Texture> mHudParts;
    Counted<Texture> mHudIcons;
    Counted<Texture> mAmmoIcons;
    Counted<Font> mHudFont;
    Counted<Typeface> mPickupTypeface;
    Counted<Texture> mHitOverlay;
    Counted<Texture> mTutorial;
    float mStaminaDecrease = 10.0f;
    float mStaminaIncrease = 10.0f;
    Counted<Texture> mStaminaEffect;
};
