/*
 * Keeps a heat-vision byte, two palettes built from textures, and the handle of a knife sound.
 * Initialisation builds the palettes, which this object owns and releases itself. The per-frame
 * knife update creates its sound instance when it holds no handle, then starts or stops it to
 * follow the firing flag. Loading a checkpoint drops the handles, so the next knife update makes a
 * new instance.
 */
#include "entity/view/Kovra.h"

#include "base/math/Matrix.h"
#include "core/object/CheckpointStream.h"
#include "core/object/MsgBase.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/post/PostProcessPreset.h"
#include "entity/actor/Actor.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"
#include "render/core/HwPalette.h"
#include "render/core/HwTexture.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"

#include <cstring>

DROVMARK_DEFINE_CLASS(Kovra, PlayableCharacter)
{
    DROVMARK_CLASS_FLAGS(Kovra::kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Filters");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Heatvision filter", PostProcessPreset, DROVMARK_MEMBER(mHeatVisionFilter));
    DROVMARK_ATTRIBUTE_CATEGORY("HeatVision");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Draw material", Material, DROVMARK_MEMBER(mDrawMaterial));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Glow texture", Texture, DROVMARK_MEMBER(mGlowTexture));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Palette texture", Texture, DROVMARK_MEMBER(mPaletteTexture));
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Knife attack", SoundResource, DROVMARK_MEMBER(mKnifeAttack));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Heat Vision Turn On", SoundResource, DROVMARK_MEMBER(mHeatVisionTurnOn));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Heat Vision Turn Off", SoundResource, DROVMARK_MEMBER(mHeatVisionTurnOff));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Heat Vision On", SoundResource, DROVMARK_MEMBER(mHeatVisionLoop));
}

namespace
{

GameSoundPlayerService* FindSoundPlayer()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetSoundPlayer() : nullptr;
}

} // namespace

Kovra::Kovra() = default;

Kovra::~Kovra()
{
    // The palettes are raw pointers, so unlike the Counted members they need an explicit release.
    HwPalette::Release(mPalette);
    HwPalette::Release(mGlowPalette);
}

void Kovra::GetAbilityState(uint8_t& active, int32_t& count)
{
    // Only the active flag varies; the count is a constant 1, as nothing here uses up charges.
    active = mHeatVisionOn;
    count = 1;
}

void Kovra::RegisterSounds()
{
    PlayableCharacter::RegisterSounds();
    GameSoundPlayerService* player = FindSoundPlayer();
    // The base call makes the same two checks for itself, so this return skips just the four
    // sounds below. SetView must have come first, because the sounds are registered under the
    // view's owner.
    if (GetView() == nullptr || player == nullptr)
    {
        return;
    }
    Actor* owner = GetView()->GetOwner();
    for (SoundResource* sound :
         {mKnifeAttack.Get(), mHeatVisionTurnOn.Get(), mHeatVisionTurnOff.Get(), mHeatVisionLoop.Get()})
    {
        player->RegisterOwnerSound(owner, sound, kSoundGroup, kSoundScale);
    }
}

void Kovra::SaveState(CheckpointStream& stream)
{
    // Must stay the same size as the read in LoadState. Palettes and sound handles are not saved.
    stream.WriteBytes(&mHeatVisionOn, 1);
}

void Kovra::LoadState(CheckpointStream& stream)
{
    uint8_t on = 0;
    // A failed read leaves the current heat-vision state as it was, but the handles below are
    // still reset.
    if (stream.ReadBytes(&on, 1))
    {
        mHeatVisionOn = on;
    }
    // The instances of before the checkpoint are not this level state's: they are made again when wanted.
    mKnifeSound = -1;
    for (int& handle : mHeatVisionSounds)
    {
        handle = -1;
    }
}

// The caller owns the result and must release it. Null also comes back when creation fails. A
// texture without a hardware texture, or without a palette of its own, still yields a palette,
// just with no colours copied in.
HwPalette* Kovra::BuildPalette(Texture* texture)
{
    if (texture == nullptr)
    {
        return nullptr;
    }
    HwPalette* palette = HwPalette::Create(kPaletteEntries, kPaletteFormat);
    if (palette == nullptr)
    {
        return nullptr;
    }
    // The entries are written only between this Lock and the Unlock below, which takes the same
    // mode.
    palette->Lock(kPaletteLock);
    HwTexture* hardware = texture->GetHwTexture();
    HwPalette* own = hardware != nullptr ? hardware->GetPalette() : nullptr;
    // A 16-entry palette (a 4-bit texture's) holds too few colours to copy 256 of: the new palette stays as made.
    if (own != nullptr && own->GetEntryCount() >= kPaletteEntries)
    {
        // Copies 256 entries of 4 bytes, 1024 in all. The count test above keeps the read inside
        // the source, since 16 entries would hold only 64 bytes.
        std::memcpy(palette->GetEntries(), own->GetEntries(), sizeof(uint32_t) * kPaletteEntries);
    }
    palette->Unlock(kPaletteLock);
    if (hardware != nullptr)
    {
        (void)hardware->SetLevelData(0, kLevelFlags);
    }
    return palette;
}

void Kovra::OnInit(MsgInit&)
{
    // Without a draw material the palettes are left as they are, which is null on a first
    // initialisation.
    if (mDrawMaterial.Get() == nullptr)
    {
        return;
    }
    // Gives back the pair from an earlier MsgInit before the pointers are overwritten; otherwise a
    // repeated message would leak them.
    HwPalette::Release(mPalette);
    HwPalette::Release(mGlowPalette);
    mPalette = BuildPalette(mPaletteTexture.Get());
    mGlowPalette = BuildPalette(mGlowTexture.Get());
}

void Kovra::UpdateKnifeSound(bool firing, float, const Matrix4x4&)
{
    GameSoundPlayerService* player = FindSoundPlayer();
    if (player == nullptr)
    {
        return;
    }
    // The instance is made whether or not the knife is firing, then reused. If creation gives
    // kNoHandle, the method returns below and tries again on the next call.
    if (mKnifeSound == GameSoundPlayerService::kNoHandle)
    {
        mKnifeSound = player->CreateInstance(nullptr, Matrix4x4::Identity, mKnifeAttack.Get(), kSoundGroup, false);
    }
    if (mKnifeSound == GameSoundPlayerService::kNoHandle)
    {
        return;
    }
    // Comparing with the real playing state sends a command only on a mismatch. Three firing
    // frames start the sound once while it stays active; if it ends during firing, the next call
    // starts it again.
    const bool playing = player->IsInstanceActive(mKnifeSound);
    if (!firing && playing)
    {
        player->StopInstance(mKnifeSound);
    }
    else if (firing && !playing)
    {
        player->StartInstance(mKnifeSound);
    }
}
