/*
 * Runs Kovra's character object through her heat vision palettes, knife loop, checkpoint record
 * and sound registration. The fixture builds a player, the character and a view; a test sets
 * attributes by their text names, then sends the init message, which builds the palettes, or calls
 * the character directly. Sound calls are read from the services' transcript, cleared before the
 * calls under test.
 */
#include "entity/view/Kovra.h"

#include "base/image/PixelFormat.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/FirstPerson.h"
#include "render/core/HwPalette.h"
#include "render/core/HwTexture.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Kovra's player, her character object, and a sound resource of each of her sounds.
class KovraCharacter : public ViewWorld
{
protected:
    KovraCharacter()
    {
        mActor = MakePlayerActor("player", kEntityKovra);
        mKovra = RttiCast<Kovra>(MakeCharacter("Kovra"));
        mView = MakeView(mActor);
    }

    SoundResource* MakeSound(const char* name)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* sound =
            RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback));
        sound->SetName(String(name));
        return sound;
    }

    // A texture whose hardware texture holds a palette of that many entries (none for 0), entry i = i + 1.
    Texture* MakePaletteTexture(const char* name, int entries)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* texture = RttiCast<Texture>(ClassRegistry::CreateObject(&Texture::StaticClassDescriptor, callback));
        texture->SetName(String(name));
        auto* hardware = new HwTexture();
        if (entries != 0)
        {
            HwPalette* palette = HwPalette::Create(entries, PixelFormat::RGBA_8888);
            for (int i = 0; i < entries; ++i)
            {
                // Counting from 1 keeps 0 out of the source, so a copied colour can't pass for an
                // untouched entry of the new palette.
                palette->GetEntries()[i] = uint32_t(i + 1);
            }
            hardware->SetPalette(palette);
        }
        texture->SetHwTexture(hardware);
        return texture;
    }

    // May be sent again after an attribute changes: the palettes are built anew from what is set
    // then.
    void Initialise()
    {
        MsgInit init(nullptr, mDatabase);
        mKovra->SendMessage(init);
    }

    view_test::CharacterActor* mActor = nullptr;
    Kovra* mKovra = nullptr;
    FirstPerson* mView = nullptr;
};

// A texture's own colours go into the new palette only when its palette holds all 256 of them: a 4-bit texture's
// 16-entry palette is not read past its end, and the new palette stays as made.
TEST_F(KovraCharacter, ThePalettesTakeTheTexturesOwnColoursOnlyWhenItHasAllOfThem)
{
    struct Case
    {
        const char* mName;
        int mEntries;
        bool mCopied;
    };
    // With the full texture first, the zeros expected of the later cases also show that no colours
    // of the earlier palette remain.
    const Case cases[] = {{"Full", 256, true}, {"Small", 16, false}, {"Bare", 0, false}};
    Counted<Material> material(new Material());
    view_test::SetReferenceAttribute(mKovra, "HeatVision.Draw material", material.Get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Texture* texture = MakePaletteTexture(c.mName, c.mEntries);
        view_test::SetReferenceAttribute(mKovra, "HeatVision.Palette texture", texture);
        view_test::SetReferenceAttribute(mKovra, "HeatVision.Glow texture", texture);
        Initialise();
        for (HwPalette* palette : {mKovra->GetPalette(), mKovra->GetGlowPalette()})
        {
            ASSERT_NE(palette, nullptr);
            EXPECT_EQ(palette->GetEntryCount(), 256);
            int copied = 0;
            for (int i = 0; i < 256; ++i)
            {
                // A 16-entry source must give 0 matches, not 16: a short palette is ignored as a
                // whole, not copied in part.
                copied += palette->GetEntries()[i] == uint32_t(i + 1) ? 1 : 0;
                if (!c.mCopied)
                {
                    EXPECT_EQ(palette->GetEntries()[i], 0u) << i;
                }
            }
            EXPECT_EQ(copied, c.mCopied ? 256 : 0);
        }
    }
}

// The second init adds the draw material and builds the palette; the glow palette stays null
// because its own texture was never set.
TEST_F(KovraCharacter, WithoutADrawMaterialOrATextureNoPaletteIsBuilt)
{
    Texture* texture = MakePaletteTexture("Full", 256);
    view_test::SetReferenceAttribute(mKovra, "HeatVision.Palette texture", texture);
    Initialise();
    EXPECT_EQ(mKovra->GetPalette(), nullptr);
    Counted<Material> material(new Material());
    view_test::SetReferenceAttribute(mKovra, "HeatVision.Draw material", material.Get());
    Initialise();
    EXPECT_NE(mKovra->GetPalette(), nullptr);
    EXPECT_EQ(mKovra->GetGlowPalette(), nullptr);
}

// The knife's loop is made once (no owner, group 3); it plays while the knife fires and stops while it does not.
TEST_F(KovraCharacter, TheKnifeSoundPlaysWhileTheKnifeFires)
{
    view_test::SetReferenceAttribute(mKovra, "Sounds.Knife attack", MakeSound("Knife"));
    mServices.mTranscript.Clear();
    struct Step
    {
        bool mFiring;
        bool mFinishedBefore;
        std::vector<std::string> mLines;
    };
    // The first update creates the instance and stops it, as the knife is idle; the second finds
    // it stopped and makes no call. Firing starts it once. In the fifth step the instance has gone
    // inactive while the knife still fires, so it is started again under the same handle, 0.
    const Step steps[] = {
        {false, false, {"GameSoundPlayer.CreateInstance null Knife group 3", "GameSoundPlayer.StopInstance 0"}},
        {false, false, {}},
        {true, false, {"GameSoundPlayer.StartInstance 0"}},
        {true, false, {}},
        {true, true, {"GameSoundPlayer.StartInstance 0"}},
        {false, false, {"GameSoundPlayer.StopInstance 0"}},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(index++);
        if (step.mFinishedBefore)
        {
            mServices.mSoundPlayer.SetActive(0, false);
        }
        // Cleared after SetActive, so the lines compared come from the update alone.
        mServices.mTranscript.Clear();
        mKovra->UpdateKnifeSound(step.mFiring, 0.02f, Matrix4x4::Identity);
        EXPECT_EQ(mServices.mTranscript.GetLines(), step.mLines);
        EXPECT_EQ(mKovra->GetKnifeSound(), 0);
    }
}

// The record is one byte, the heat vision flag. Loading restores it and sets the sound handles to
// -1, so no handle from before the load is used again.
TEST_F(KovraCharacter, ALoadedCheckpointLeavesEverySoundHandleUnset)
{
    view_test::SetReferenceAttribute(mKovra, "Sounds.Knife attack", MakeSound("Knife"));
    // Handles other than the first, so that a reset is seen.
    (void)mServices.mSoundPlayer.CreateInstance(nullptr, Matrix4x4::Identity, MakeSound("Other"), 3, false);
    mKovra->UpdateKnifeSound(true, 0.02f, Matrix4x4::Identity);
    ASSERT_EQ(mKovra->GetKnifeSound(), 1);
    for (uint8_t saved : {uint8_t(1), uint8_t(0)})
    {
        SCOPED_TRACE(int(saved));
        mKovra->SetHeatVisionOn(saved != 0);
        CheckpointStream stream;
        mKovra->SaveState(stream);
        EXPECT_EQ(stream.GetSize(), 1);
        // Flipped before loading, so a load that did nothing would fail: with 1 saved the flag is
        // off here and must come back on.
        mKovra->SetHeatVisionOn(saved == 0);
        stream.StartReading();
        mKovra->LoadState(stream);
        EXPECT_EQ(mKovra->IsHeatVisionOn(), saved != 0);
        for (int i = 0; i < Kovra::kSoundHandles; ++i)
        {
            EXPECT_EQ(mKovra->GetSoundHandle(i), -1) << i;
        }
        // Neither start value is an expected result, so the call must write both; the count is 1
        // even with heat vision off.
        uint8_t active = 9;
        int32_t count = 0;
        mKovra->GetAbilityState(active, count);
        EXPECT_EQ(active, saved);
        EXPECT_EQ(count, 1);
        // Gives the knife a handle again, so the second pass also has something to reset.
        mKovra->UpdateKnifeSound(true, 0.02f, Matrix4x4::Identity);
    }
}

TEST_F(KovraCharacter, HerSoundsAreRegisteredAfterTheCharactersOwn)
{
    view_test::SetReferenceAttribute(mKovra, "Sounds.Ladder down", MakeSound("Ladder"));
    view_test::SetReferenceAttribute(mKovra, "Sounds.Knife attack", MakeSound("Knife"));
    view_test::SetReferenceAttribute(mKovra, "Sounds.Heat Vision Turn On", MakeSound("On"));
    view_test::SetReferenceAttribute(mKovra, "Sounds.Heat Vision Turn Off", MakeSound("Off"));
    view_test::SetReferenceAttribute(mKovra, "Sounds.Heat Vision On", MakeSound("Loop"));
    mServices.mTranscript.Clear();
    mKovra->RegisterSounds();
    const std::vector<std::string> lines =
        mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound");
    ASSERT_EQ(lines.size(), 6u);
    const std::string owner = ServiceTranscript::Name(mActor);
    EXPECT_EQ(lines[0], "GameSoundPlayer.RegisterOwnerSound " + owner + " Ladder group 3 scale 1.250000");
    EXPECT_EQ(lines[2], "GameSoundPlayer.RegisterOwnerSound " + owner + " Knife group 3 scale 1.250000");
    EXPECT_EQ(lines[5], "GameSoundPlayer.RegisterOwnerSound " + owner + " Loop group 3 scale 1.250000");
}

} // namespace
