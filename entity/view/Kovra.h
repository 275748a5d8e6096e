#pragma once

#include "base/containers/Counted.h"
#include "entity/view/PlayableCharacter.h"

#include <cstdint>

class HwPalette;
class Material;
class MsgInit;
class PostProcessPreset;
class SoundResource;
class Texture;
struct Matrix4x4;

// The character with heat vision and a knife attack of her own sound. While her heat vision is on, the humanoids and
// the first-person hands are drawn with the "Draw material", whose palettes are built from the two heat-vision
// textures when she is initialised. What switches the heat vision is not this class's business: the state, its
// saving and its effects are. The knife sound loops while the view's primary fire mode fires a knife.
class Kovra : public PlayableCharacter
{
    DROVMARK_DECLARE_CLASS(Kovra)

public:
    static constexpr uint32_t kClassFlags = 4;
    // The palettes' entry count and format, and the lock mode of their writing.
    static constexpr int kPaletteEntries = 256;
    static constexpr int kPaletteFormat = 5;
    static constexpr int kPaletteLock = 6;
    // The level flags with which a palette texture's level is handed back.
    static constexpr int kLevelFlags = 9;

    Kovra();
    ~Kovra() override;

    void GetAbilityState(uint8_t& active, int32_t& count) override;
    // The base's sounds, then "Knife attack" and the three heat-vision sounds, likewise.
    void RegisterSounds() override;
    void SaveState(CheckpointStream& stream) override;
    // Reads the heat-vision byte; every sound handle is -1 afterwards, whatever played before.
    void LoadState(CheckpointStream& stream) override;
    bool IsHeatVisionOn() const override { return mHeatVisionOn != 0; }
    Material* GetHeatVisionMaterial() const override { return mDrawMaterial.Get(); }

    // With a "Draw material", builds the palette and the glow palette from their textures.
    void OnInit(MsgInit& message);
    // Called each frame by the view's post-update: the knife sound (made once) plays while firing and stops while
    // not. dt and the transform are not used.
    void UpdateKnifeSound(bool firing, float dt, const Matrix4x4& transform) override;

    void SetHeatVisionOn(bool on) { mHeatVisionOn = on ? 1 : 0; }
    PostProcessPreset* GetHeatVisionFilter() const { return mHeatVisionFilter.Get(); }
    HwPalette* GetPalette() const { return mPalette; }
    HwPalette* GetGlowPalette() const { return mGlowPalette; }
    int GetKnifeSound() const { return mKnifeSound; }
    // The knife's and the three heat-vision sounds' handles, in that order.
    int GetSoundHandle(int index) const { return index == 0 ? mKnifeSound : mHeatVisionSounds[index - 1]; }
    static constexpr int kSoundHandles = 4;

private:
    // A palette of 256 entries with the texture's own colours when its first level holds 256 of them; null without
    // a texture.
    static HwPalette* BuildPalette(Texture* texture);

    Counted<PostProcessPreset> mHeatVisionFilter;
    uint8_t mHeatVisionOn = 0;
    HwPalette* mPalette = nullptr;
    HwPalette* mGlowPalette = nullptr;
    Counted<Material> mDrawMaterial;
    Counted<Texture> mGlowTexture;
    Counted<Texture> mPaletteTexture;
    Counted<SoundResource> mKnifeAttack;
    Counted<SoundResource> mHeatVisionTurnOn;
    Counted<SoundResource> mHeatVisionTurnOff;
    Counted<SoundResource> mHeatVisionLoop;
    int mKnifeSound = -1;
    int mHeatVisionSounds[3] = {-1, -1, -1};
};
