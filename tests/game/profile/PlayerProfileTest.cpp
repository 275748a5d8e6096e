/*
 * Checks what a player profile builds on its record: unlocked levels, controller options and
 * templates, named key bindings, saved game queries and the attaching of a stored file. Tests set
 * values by offset or through the profile and read them back by either way. The unlocking names
 * are shared between profiles, so a test that changes them has to put them back. A profile that
 * was never initialised has no record, and its calls are checked as well.
 */
#include "game/profile/PlayerProfile.h"

#include "base/containers/Counted.h"
#include "entity/control/PadKeys.h"
#include "game/profile/ProfileFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ProfileRecordLayout;

namespace
{
// Initialize is what gives the profile its record; one that is only constructed has none.
Counted<PlayerProfile> MakeProfile(const char* name)
{
    Counted<PlayerProfile> profile(new PlayerProfile());
    profile->Initialize(String(name), 1);
    return profile;
}

// Codes in action order with a space after each, so the expected texts end in a space too.
std::string Bindings(const PlayerProfile& profile)
{
    int32_t bindings[kBindingCount];
    profile.GetRecord()->GetBindings(bindings);
    std::string text;
    for (int32_t code : bindings)
    {
        text += std::to_string(code) + " ";
    }
    return text;
}

TEST(PlayerProfile, TheUnlockingNamesOpenWhatOthersEarn)
{
    Counted<PlayerProfile> all = MakeProfile("Marblefoxy");
    Counted<PlayerProfile> five = MakeProfile("Marblefoxy2");
    // The names are compared with their case, so this one opens nothing beyond level 1.
    Counted<PlayerProfile> other = MakeProfile("marblefoxy");
    for (int level = 1; level <= 48; ++level)
    {
        EXPECT_TRUE(all->IsLevelUnlocked(level));
        EXPECT_EQ(all->GetMaxDifficulty(level), 2);
        EXPECT_EQ(five->IsLevelUnlocked(level), level <= 5) << level;
        EXPECT_EQ(other->IsLevelUnlocked(level), level == 1) << level;
    }
    EXPECT_TRUE(all->IsAnimaticUnlocked(7));
    EXPECT_FALSE(five->IsAnimaticUnlocked(7));
    EXPECT_EQ(other->GetMaxDifficulty(3), 0);
}

TEST(PlayerProfile, TheUnlockingNamesComeFromTheSettings)
{
    // The names are static and outlive this test. The checks below are EXPECTs, which go on after
    // a failure, so the line that restores the names is still reached.
    const String savedAll = PlayerProfile::GetUnlockAllName();
    const String savedFive = PlayerProfile::GetUnlockFirstLevelsName();
    PlayerProfile::SetUnlockNames(String("Opener"), String("Halfway"));
    Counted<PlayerProfile> builtIn = MakeProfile("Marblefoxy");
    Counted<PlayerProfile> named = MakeProfile("Opener");
    EXPECT_FALSE(builtIn->IsLevelUnlocked(10));
    EXPECT_TRUE(named->IsLevelUnlocked(10));
    PlayerProfile::SetUnlockNames(savedAll, savedFive);
}

TEST(PlayerProfile, ALevelOpensWhenTheOneBeforeItWasWon)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    EXPECT_TRUE(profile->IsLevelUnlocked(0));
    EXPECT_FALSE(profile->IsLevelUnlocked(60));
    // Element 46 holds the wins of level 47, which open level 48. Levels outside 1 to 48 are
    // limited first, so 60 asks about 48 and 0 about 1. Level 47 stays shut because it depends on
    // element 45, the wins of level 46.
    profile->GetRecord()->SetInt(kWinsPerLevel + 4 * 46, 1);
    EXPECT_TRUE(profile->IsLevelUnlocked(60));
    EXPECT_TRUE(profile->IsLevelUnlocked(48));
    EXPECT_FALSE(profile->IsLevelUnlocked(47));
    profile->GetRecord()->SetInt(kDifficultyPerLevel + 4 * 47, 3);
    EXPECT_EQ(profile->GetMaxDifficulty(60), 3);
}

TEST(PlayerProfile, ControllerTemplatesStartFromTheDefaults)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    profile->SetInvertLook(true);
    profile->SetYawSensitivity(0.75f);
    profile->WriteControllerSettings(String("Reload"), String("L1"));

    profile->LoadControllerTemplate(String("SingleHanded"));
    EXPECT_EQ(Bindings(*profile), "-101 103 101 -100 10 14 9 11 6 5 8 2 4 3 7 -102 12 13 ");
    EXPECT_TRUE(profile->IsAutoLevel());
    EXPECT_TRUE(profile->IsCrouchToggle());
    EXPECT_TRUE(profile->GetRecord()->GetBool(kSingleHanded));
    // The options the templates do not name stay.
    EXPECT_TRUE(profile->IsInvertLook());
    EXPECT_EQ(profile->GetYawSensitivity(), 0.75f);

    std::string before = Bindings(*profile);
    profile->LoadControllerTemplate(String("lefty"));
    EXPECT_EQ(Bindings(*profile), before);

    profile->LoadControllerTemplate(String("TwoHandedAlt"));
    EXPECT_EQ(Bindings(*profile), "-101 103 102 -100 -1 14 9 11 6 5 8 7 4 10 15 105 12 13 ");
    EXPECT_TRUE(profile->IsAutoLevel());
    // SingleHanded had turned this on, so a load also has to clear flags that its own template
    // does not set.
    EXPECT_FALSE(profile->IsCrouchToggle());
    profile->LoadControllerTemplate(String("twohanded"));
    // These are the codes of a new record, so nothing remains of the two earlier templates or of
    // the Reload binding.
    EXPECT_EQ(Bindings(*profile), "-101 100 102 -103 -1 14 9 11 6 5 8 7 4 10 15 105 12 13 ");
    EXPECT_FALSE(profile->IsAutoLevel());
}

TEST(PlayerProfile, TheControllerConfigChangesAgainstTheStoredCopy)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    // Until a copy is stored, the configuration counts as changed.
    EXPECT_TRUE(profile->IsControllerConfigChanged());
    profile->StoreControllerConfig();
    EXPECT_FALSE(profile->IsControllerConfigChanged());
    // Fields outside the controller part do not count.
    profile->GetRecord()->SetInt(kKills, 5);
    EXPECT_FALSE(profile->IsControllerConfigChanged());
    profile->SetPitchSensitivity(0.5f);
    EXPECT_TRUE(profile->IsControllerConfigChanged());
    // Restoring writes back the controller part alone, so the kills set after the copy was taken
    // survive.
    profile->RestoreControllerConfig();
    EXPECT_FALSE(profile->IsControllerConfigChanged());
    EXPECT_EQ(profile->GetRecord()->GetInt(kKills), 5);
    profile->WriteControllerSettings(String("zoom"), String("Square"));
    EXPECT_TRUE(profile->IsControllerConfigChanged());
}

TEST(PlayerProfile, OptionsByName)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    profile->WriteControllerSettings(String("stance TOGGLE"), String("True"));
    EXPECT_TRUE(profile->IsCrouchToggle());
    // This option can be written by name but reads back as an empty text even while it is on;
    // IsCrouchToggle gives its state.
    EXPECT_STREQ(profile->ReadControllerSettings(String("Stance toggle")).GetText(), "");
    EXPECT_STREQ(profile->ReadControllerSettings(String("auto-reload")).GetText(), "True");
    profile->WriteControllerSettings(String("Invert Look"), String("True"));
    EXPECT_TRUE(profile->IsInvertLook());
    // Inverting the look changes the sign of the third binding, 102 to -102, at offset 4 * 2 = 8.
    EXPECT_EQ(profile->GetRecord()->GetInt(kBindings + 8), -102);
    profile->WriteControllerSettings(String("Left handed"), String("True"));
    EXPECT_STREQ(profile->ReadControllerSettings(String("Left Handed")).GetText(), "True");
    // Left-handed play mirrors the codes and leaves each sign with its action: 101 and 102 change
    // places, as do 100 and 103, 8 and 9, 10 and 11, 14 and 15. The first entry goes from -101 to
    // -102 and the second from 100 to 103, while codes without a partner, such as 105, stay.
    EXPECT_EQ(Bindings(*profile), "-102 103 -101 -100 -1 15 8 10 6 5 9 7 4 11 14 105 12 13 ");
    EXPECT_STREQ(profile->ReadControllerSettings(String("Primary Fire")).GetText(), "L1");
    // Key names are taken in any case and read back in one fixed spelling.
    profile->WriteControllerSettings(String("Primary Fire"), String("triangle"));
    EXPECT_STREQ(profile->ReadControllerSettings(String("Primary Fire")).GetText(), "Triangle");
    // Part of a name is no match: it reads empty, and writing to it changes no binding.
    EXPECT_STREQ(profile->ReadControllerSettings(String("Primary")).GetText(), "");
    std::string before = Bindings(*profile);
    profile->WriteControllerSettings(String("Primary"), String("R1"));
    EXPECT_EQ(Bindings(*profile), before);
}

TEST(PlayerProfile, KeysNameTheirActionsAndTheSticksFollowTheHand)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    EXPECT_STREQ(profile->GetActionOfKey(String("r1")).GetText(), "PrimaryFire");
    EXPECT_STREQ(profile->GetActionOfKey(String("Circle")).GetText(), "SelectWeapon");
    EXPECT_STREQ(profile->GetActionOfKey(String("LeftStick")).GetText(), "Move");
    EXPECT_STREQ(profile->GetActionOfKey(String("Start")).GetText(), "");
    // The hand moves the paired buttons along with the sticks: PrimaryFire leaves R1, which now
    // gives ThrowGrenade.
    profile->SetLeftHanded(true);
    EXPECT_STREQ(profile->GetActionOfKey(String("LeftStick")).GetText(), "Look");
    EXPECT_STREQ(profile->GetActionOfKey(String("RightStick")).GetText(), "Move");
    EXPECT_STREQ(profile->GetActionOfKey(String("r1")).GetText(), "ThrowGrenade");
}

TEST(PlayerProfile, SavedGameQueriesWrapTheirIndexes)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    PlayerProfileRecord& record = *profile->GetRecord();
    record.SetInt(kSavedAmmunition + 8 * 2 + 4, 17);
    record.SetInt(kSavedAmmunition + 8 * 1, 5);
    // Weapons wrap at four and ammunition kinds at two, negative indexes included: (2, 3) reads
    // (2, 1), while (5, 0) and (-3, 2) both read (1, 0). A plain % would leave -3 negative and
    // read before the array.
    EXPECT_EQ(profile->GetSavedAmmo(2, 3), 17);
    EXPECT_EQ(profile->GetSavedAmmo(5, 0), 5);
    EXPECT_EQ(profile->GetSavedAmmo(-3, 2), 5);
    // Weapons by their type names; an unknown type reads empty.
    record.SetInt(kSavedWeapons + 4 * 1, 4);
    record.SetInt(kSavedWeapons + 4 * 2, 99);
    EXPECT_STREQ(profile->GetSavedWeapon(5).GetText(), "Pistol");
    EXPECT_STREQ(profile->GetSavedWeapon(2).GetText(), "");
    EXPECT_STREQ(profile->GetSavedWeapon(0).GetText(), "");
    // Codes without a character of their own, here 0 and 9, fall back to the same name as code 1.
    const struct
    {
        int32_t mCode;
        const char* mName;
    } characters[] = {{2, "Kovra"}, {3, "Velnir"}, {4, "Yrsel"}, {1, "Corwell"}, {0, "Corwell"}, {9, "Corwell"}};
    for (const auto& c : characters)
    {
        record.SetInt(kSavedCharacter, c.mCode);
        EXPECT_STREQ(profile->GetSavedCharacter().GetText(), c.mName);
    }
}

TEST(PlayerProfile, AttachingAStoredProfileCopiesItUnlessTheRecordIsKept)
{
    ProfileFile stored;
    auto record = std::make_unique<PlayerProfileRecord>();
    record->Create(String("Stored"), 1);
    record->SetInt(kKills, 12);
    stored.AdoptRecord(std::move(record));
    stored.SetFileId(String("0000ABCD"));
    stored.SetDevice(String("mc00:"));
    stored.SetTimeStamp(77);

    Counted<PlayerProfile> kept = MakeProfile("Mine");
    EXPECT_TRUE(kept->AttachFile(&stored, true));
    EXPECT_STREQ(kept->GetProfileName().GetText(), "Mine");
    EXPECT_EQ(kept->GetRecord()->GetInt(kKills), 0);
    // The profile and its file point to the same record, so a change through one is seen through
    // the other, and just one of them may free it.
    EXPECT_EQ(kept->GetFile()->GetRecord(), kept->GetRecord());
    EXPECT_EQ(kept->GetFile()->GetTimeStamp(), 77);

    // The same stored file is attached a second time and still has its 12 kills, so the first
    // attach left it intact.
    Counted<PlayerProfile> copied = MakeProfile("Mine");
    EXPECT_TRUE(copied->AttachFile(&stored, false));
    EXPECT_STREQ(copied->GetProfileName().GetText(), "Stored");
    EXPECT_EQ(copied->GetRecord()->GetInt(kKills), 12);
    EXPECT_STREQ(copied->GetFile()->GetFileId().GetText(), "0000ABCD");

    ProfileFile empty;
    EXPECT_FALSE(copied->AttachFile(&empty, false));
    EXPECT_FALSE(copied->AttachFile(nullptr, false));

    // Initialising again lets the stored profile go; the record is freed once (the heap check sees a double free).
    copied->Initialize(String("Again"), 1);
    EXPECT_EQ(copied->GetFile(), nullptr);
    EXPECT_STREQ(copied->GetRecord()->GetName().GetText(), "Again");
}

TEST(PlayerProfile, WithoutARecordPropertiesAndQueriesAreNeutral)
{
    Counted<PlayerProfile> profile(new PlayerProfile());
    EXPECT_STREQ(profile->GetName().GetText(), "PlayerProfile");
    // Without a record the setters do nothing and the queries give false, 0, empty text, null or
    // -1. GetControllerConfig can return null, so callers have to check it.
    profile->SetVibration(true);
    profile->SetLeftHanded(true);
    profile->LoadControllerTemplate(String("singlehanded"));
    profile->RestoreControllerConfig();
    EXPECT_FALSE(profile->IsVibration());
    EXPECT_EQ(profile->GetYawSensitivity(), 0.0f);
    EXPECT_STREQ(profile->GetPassword().GetText(), "");
    EXPECT_EQ(profile->GetControllerConfig(), nullptr);
    EXPECT_EQ(static_cast<PlayerProfileService&>(*profile).GetBinding(0), -1);
}

// The pad controllers read a player's bindings and options through the profile service.
TEST(PlayerProfile, ThePadControllersReadTheRecordsBindingsAndOptions)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    PlayerProfileService& service = *profile;
    int32_t defaults[kBindingCount];
    profile->GetRecord()->GetBindings(defaults);
    for (int action = 0; action < kBindingCount; ++action)
    {
        EXPECT_EQ(service.GetBinding(action), PadKeys::kDefaultBindings[action]) << action;
        EXPECT_EQ(defaults[action], PadKeys::kDefaultBindings[action]) << action;
    }
    // One step outside either end gives -1, the same value as an action with no key, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(service.GetBinding(-1), -1);
    EXPECT_EQ(service.GetBinding(kBindingCount), -1);

    profile->WriteControllerSettings(String("Reload"), String("L1"));
    profile->SetCrouchToggle(true);
    profile->SetPitchSensitivity(0.25f);
    // The service reads the live record: the changes show without a store or any other call in
    // between.
    EXPECT_EQ(service.GetBinding(PadKeys::kReload), PadKeys::kL1);
    EXPECT_TRUE(service.GetCrouchToggle());
    EXPECT_EQ(service.GetPitchSensitivity(), 0.25f);
}
} // namespace

namespace
{

// Unbinding a key leaves every function that used it on no key and the others as they were.
TEST(PlayerProfile, UnbindingAKeyFreesEveryFunctionOnIt)
{
    Counted<PlayerProfile> profile = MakeProfile("Tester");
    profile->WriteControllerSettings(String("Reload"), String("L1"));
    // The snapshot is taken after the rebinding, so Reload is among the actions that the loop
    // expects to lose their key.
    int32_t before[kBindingCount];
    profile->GetRecord()->GetBindings(before);
    profile->UnbindControllerKey(PadKeys::kL1);
    int32_t after[kBindingCount];
    profile->GetRecord()->GetBindings(after);
    for (int action = 0; action < kBindingCount; ++action)
    {
        EXPECT_EQ(after[action], before[action] == PadKeys::kL1 ? -1 : before[action]) << action;
    }
    EXPECT_EQ(profile->ReadControllerSettings(String("Reload")), "");
    // Without a record nothing happens.
    Counted<PlayerProfile> empty(new PlayerProfile());
    empty->UnbindControllerKey(PadKeys::kL1);
}

} // namespace
