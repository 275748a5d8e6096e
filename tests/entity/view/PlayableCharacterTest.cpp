/*
 * Checks how a name becomes a character bit and code, and what playable characters do with
 * checkpoints and sounds. The naming tests use free functions on flag words. The others build a
 * character, an actor and a view in that order, and starting the view ties the character's sounds
 * to the actor, as the transcript shows.
 */
#include "entity/view/PlayableCharacter.h"

#include "base/containers/String.h"
#include "core/object/CheckpointStream.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/PlayableCharacterNames.h"
#include "entity/view/Velnir.h"
#include "sound/SoundResource.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace
{

struct NameCase
{
    const char* mName;
    uint32_t mBit;
    int mCharacter;
};

// Names are matched anywhere and without regard to case, in the table's order: Corwell before Kovra, Velnir before
// Yrsel; the online characters count as Corwell.
const NameCase kNameCases[] = {
    {"velnir_player", kEntityVelnir, 3},
    {"VELNIR", kEntityVelnir, 3},
    {"Kovra_and_Corwell", kEntityCorwell, 1},
    {"YrselKovra", kEntityKovra, 2},
    {"yrsel", kEntityYrsel, 4},
    {"UCFonline2", kEntityCorwell, 1},
    {"DRKonline", kEntityCorwell, 1},
    {"Guard", 0, 0},
    {"", 0, 0},
    {"Kovr", 0, 0},
};

// The table's order decides, not the place in the text: Kovra_and_Corwell begins with Kovra and
// still gives Corwell. An entry must appear whole, so Kovr gives 0.
TEST(PlayableCharacterNames, ANameGivesTheBitOfTheFirstEntryItContains)
{
    for (const NameCase& c : kNameCases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(CharacterBitOfName(String(c.mName)), c.mBit);
        EXPECT_EQ(CharacterOfFlags(WithCharacterOfName(kEntityPlayer, String(c.mName))), c.mCharacter);
    }
}

TEST(PlayableCharacterNames, RenamingReplacesTheCharacterBitsAndKeepsTheOthers)
{
    const uint32_t kovra = WithCharacterOfName(kEntityPlayer | kEntityUCF, String("Kovra"));
    EXPECT_EQ(kovra, kEntityPlayer | kEntityUCF | kEntityKovra);
    // A name without a match still clears the old character bit.
    const uint32_t guard = WithCharacterOfName(kovra, String("Guard"));
    EXPECT_EQ(guard, kEntityPlayer | kEntityUCF);
    EXPECT_EQ(CharacterOfFlags(guard), 0);
    // A word that somehow holds two character bits answers the first in the table's order.
    EXPECT_EQ(CharacterOfFlags(kEntityYrsel | kEntityKovra), 2);
}

// Not the inverse of CharacterOfFlags: that answers 0 for no character, yet 0 is named Corwell
// here.
TEST(PlayableCharacterNames, AProfileNamesEveryOtherCodeCorwell)
{
    EXPECT_STREQ(CharacterName(2), "Kovra");
    EXPECT_STREQ(CharacterName(3), "Velnir");
    EXPECT_STREQ(CharacterName(4), "Yrsel");
    for (int code : {0, 1, 5, -1})
    {
        EXPECT_STREQ(CharacterName(code), "Corwell") << code;
    }
}

using PlayableCharacters = ViewWorld;

TEST_F(PlayableCharacters, VelnirHasNoAbilityAndKeepsNoCheckpointState)
{
    auto* velnir = RttiCast<Velnir>(MakeCharacter("Velnir"));
    ASSERT_NE(velnir, nullptr);
    // Starting at 7 shows that the call writes both zeros.
    uint8_t active = 7;
    int32_t count = 7;
    velnir->GetAbilityState(active, count);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(velnir->GetStaminaDecrease(), 10.0f);
    EXPECT_FLOAT_EQ(velnir->GetStaminaIncrease(), 10.0f);

    // What follows the character's record reads back in place.
    CheckpointStream stream;
    // Velnir's record is empty, so the four bytes after it are the whole stream. Had LoadState
    // read even one byte, the int32 behind it would not come back as 0x2a, or 42.
    velnir->SaveState(stream);
    stream.WriteBytes("\x2a\0\0\0", 4);
    EXPECT_EQ(stream.GetSize(), 4);
    ASSERT_TRUE(stream.SetReadPosition(0));
    velnir->LoadState(stream);
    int32_t after = 0;
    ASSERT_TRUE(stream.ReadBytes(&after, 4));
    EXPECT_EQ(after, 42);
}

TEST_F(PlayableCharacters, RegisterTheirSoundsForTheViewsActorOnceBound)
{
    PlayableCharacter* velnir = MakeCharacter("Velnir");
    // Both calls may come before a view exists; they then send nothing to the sound player.
    velnir->RegisterSounds();
    velnir->ReleaseSounds();
    EXPECT_TRUE(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.").empty());

    Actor* actor = MakePlayerActor("velnir_player", kEntityVelnir);
    MakeView(actor);
    // MakeView alone causes these lines. No sound attribute is set, so both sounds appear as null
    // and are registered all the same.
    EXPECT_EQ(
        mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound"),
        (std::vector<std::string>{"GameSoundPlayer.RegisterOwnerSound velnir_player null group 3 scale 1.250000",
                                  "GameSoundPlayer.RegisterOwnerSound velnir_player null group 3 scale 1.250000"}));
    // Release names the owner once, not each sound.
    velnir->ReleaseSounds();
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RemoveOwner"),
              (std::vector<std::string>{"GameSoundPlayer.RemoveOwner velnir_player"}));
}

// The level's materials record their footstep and impact sounds with the actor of the view that starts.
TEST_F(PlayableCharacters, AStartingViewRegistersTheMaterialSoundsForItsActor)
{
    MakeCharacter("Velnir");
    Actor* actor = MakePlayerActor("velnir_player", kEntityVelnir);
    // Making the character and the actor registers nothing; starting the view does.
    EXPECT_TRUE(mServices.mTranscript.LinesStartingWith("ImpactEffects.RegisterSounds").empty());
    MakeView(actor);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("ImpactEffects.RegisterSounds"),
              (std::vector<std::string>{"ImpactEffects.RegisterSounds velnir_player"}));
}

} // namespace
