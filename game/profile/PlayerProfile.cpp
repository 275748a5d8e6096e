/*
 * Wraps one player's stored record and turns requests by level number, option text or key name
 * into reads and writes at byte offsets. Initialize creates the record; AttachFile can then fill
 * it from a stored profile and lends that profile a raw pointer to it, so the loan has to end
 * before the record is replaced or destroyed. Level results go into the record's counters, and the
 * unlock queries read them back unless the profile's name overrides them. Controller edits change
 * the record in place, while StoreControllerConfig takes the snapshot that the change test and the
 * restore work from.
 */
#include "game/profile/PlayerProfile.h"

#include "base/containers/TextUtilities.h"
#include "entity/control/ControllerBindings.h"
#include "game/profile/ProfileFile.h"
#include "game/profile/ProfileStatistics.h"
#include "game/system/GameSystem.h"
#include "weapons/WeaponTypes.h"

#include <algorithm>
#include <cstring>

using namespace ProfileRecordLayout;

namespace
{
// Shared by all profiles and compared on each query, so a change through SetUnlockNames takes
// effect at once for profiles that already exist.
String gUnlockAllName("Marblefoxy");
String gUnlockFirstLevelsName("Marblefoxy2");

constexpr int kUnlockedDifficulty = 2;
// Counted from level 1, so this opens indexes 0 to 4, which are levels 1 to 5.
constexpr int kFirstLevelsUnlocked = 5;

// The options named after bindings 5 to 15, and the actions GetActionOfKey gives for them.
constexpr const char* kBindingOptions[] = {
    "Sprint",       "Primary Fire", "Secondary Fire", "Action / Use", "Select Weapon", "Throw Grenade",
    "Special Item", "Reload",       "Stance Change",  "Zoom Switch",  "Zoom"};
// Runs parallel to kBindingOptions: entry i of both stands for binding kFirstNamedBinding + i. An
// action added or moved in one table has to be added or moved in the other, or GetActionOfKey
// would report the wrong action.
constexpr const char* kBindingActions[] = {"Sprint",       "PrimaryFire",  "SecondaryFire", "ActionOrUse",
                                           "SelectWeapon", "ThrowGrenade", "SpecialItem",   "Reload",
                                           "StanceChange", "ZoomSwitch",   "Zoom"};
constexpr int kFirstNamedBinding = 5;

// The options that are the application object's switches, and those switches' attribute names.
constexpr const char* kSwitchOptions[][2] = {{"God Mode", "Overrides.God mode"},
                                             {"Hit Info", "Overrides.Debug HitInfo"},
                                             {"Victory Status", "Overrides.Debug VictoryStat"},
                                             {"Lock Circle", "Overrides.Show Lock Circle"},
                                             {"Spread Circle", "Overrides.Show Spread Circle"}};
constexpr char kRumbleEnable[] = "Controller settings.Rumble enable";

// The same two words serve as the answer to option queries and as the text written to the
// application's attributes.
String BoolText(bool value)
{
    return String(value ? "True" : "False");
}

// Turns a level number counted from 1 into an index for the per-level tables. Numbers out of range
// are pulled to the nearest end, so 0 and -3 give index 0 like level 1, and a number above
// kLevelCount gives the last index. The offsets built from it therefore stay inside the tables.
int LevelIndex(int32_t level)
{
    return std::clamp(level - 1, 0, kLevelCount - 1);
}
} // namespace

DROVMARK_DEFINE_CLASS(PlayerProfile, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("ControllerConfig");
    DROVMARK_ATTRIBUTE(BoolAttribute, "Vibration", DROVMARK_ACCESSORS(IsVibration, SetVibration), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "AutoLevel", DROVMARK_ACCESSORS(IsAutoLevel, SetAutoLevel), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "InvertLook", DROVMARK_ACCESSORS(IsInvertLook, SetInvertLook), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "LeftHanded", DROVMARK_ACCESSORS(IsLeftHanded, SetLeftHanded), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "AutoReload", DROVMARK_ACCESSORS(IsAutoReload, SetAutoReload), false);
    DROVMARK_ATTRIBUTE(BoolAttribute, "CrouchToggle", DROVMARK_ACCESSORS(IsCrouchToggle, SetCrouchToggle), false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "YawSensitivity", DROVMARK_ACCESSORS(GetYawSensitivity, SetYawSensitivity),
                       0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "PitchSensitivity", DROVMARK_ACCESSORS(GetPitchSensitivity, SetPitchSensitivity),
                       0.0f);
    // Scripts get mName as it is, without the fallback to the class name that the C++ GetName has.
    DROVMARK_NAMED_SCRIPT_METHOD("GetName", GetProfileName, "", "s");
    // The first text lists the argument types and the second the result, in step with the C++
    // signature: GetSavedAmmo has "ii" and "i" for two integers in and one out. A changed
    // signature needs its texts changed too.
    DROVMARK_SCRIPT_METHOD(GetMaxDifficulty, "i", "i");
    DROVMARK_SCRIPT_METHOD(IsLevelUnlocked, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsAnimaticUnlocked, "i", "b");
    DROVMARK_SCRIPT_METHOD(LoadControllerTemplate, "s", "");
    DROVMARK_SCRIPT_METHOD(StoreControllerConfig, "", "");
    DROVMARK_SCRIPT_METHOD(IsControllerConfigChanged, "", "b");
    DROVMARK_SCRIPT_METHOD(RestoreControllerConfig, "", "");
    DROVMARK_SCRIPT_METHOD(GetPassword, "", "s");
    DROVMARK_SCRIPT_METHOD(GetUniverseName, "", "s");
    DROVMARK_SCRIPT_METHOD(GetTVRSDNS, "", "s");
    DROVMARK_SCRIPT_METHOD(GetTVRSPort, "", "i");
    DROVMARK_SCRIPT_METHOD(InvalidateSaveGame, "", "i");
    DROVMARK_SCRIPT_METHOD(GetSavedLevel, "", "i");
    DROVMARK_SCRIPT_METHOD(GetSavedWeapon, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetSavedAmmo, "ii", "i");
    DROVMARK_SCRIPT_METHOD(GetSavedHealth, "", "f");
    DROVMARK_SCRIPT_METHOD(GetSavedCharacter, "", "s");
}

PlayerProfile::PlayerProfile() = default;

PlayerProfile::~PlayerProfile()
{
    // Members are destroyed in reverse order of declaration, so mRecord would go before mFile.
    // Ending the loan here keeps the file from holding a pointer to a deleted record.
    ReleaseFile();
}

String PlayerProfile::GetName() const
{
    // A profile that has not been named yet answers with its class name instead of an empty text.
    return mName.GetLength() > 0 ? mName : String(GetClassDescriptor()->GetName());
}

// Changes only mName, which the unlock checks compare. The name bytes inside the record stay as
// Initialize or AttachFile left them.
bool PlayerProfile::SetName(const String& name)
{
    mName = name;
    return true;
}

bool PlayerProfile::HasOwnName() const
{
    return true;
}

void PlayerProfile::SetUnlockNames(const String& unlockAll, const String& unlockFirstLevels)
{
    gUnlockAllName = unlockAll;
    gUnlockFirstLevelsName = unlockFirstLevels;
}

const String& PlayerProfile::GetUnlockAllName()
{
    return gUnlockAllName;
}

const String& PlayerProfile::GetUnlockFirstLevelsName()
{
    return gUnlockFirstLevelsName;
}

void PlayerProfile::ReleaseFile()
{
    if (mFile)
    {
        mFile->DetachRecord();
        mFile.reset();
    }
}

void PlayerProfile::Initialize(const String& name, int32_t kind)
{
    mName = name;
    // The file still points at the old record, so it has to go before the assignment below deletes
    // that record.
    ReleaseFile();
    mRecord = std::make_unique<PlayerProfileRecord>();
    mRecord->Create(name, kind);
}

// Needs a record made by Initialize. When any of the three checks fails, the profile keeps its
// present file, record and name.
bool PlayerProfile::AttachFile(const ProfileFile* file, bool keepRecord)
{
    if (!file || !file->GetRecord() || !mRecord)
    {
        return false;
    }
    ReleaseFile();
    mFile = file->Clone();
    // From here the clone works on this profile's record, while the source file keeps its own,
    // which is what the copy below reads.
    mFile->LendRecord(mRecord.get());
    if (!keepRecord)
    {
        // The bytes are copied into the existing record object rather than replacing it, so the
        // pointer just lent to mFile remains valid.
        std::memcpy(mRecord->GetBytes(), file->GetRecord()->GetBytes(), kSize);
        // Taken from the record, so it is cut to the length of the name field. After Initialize,
        // by contrast, mName holds the full name even if the record had to shorten it.
        mName = mRecord->GetName();
    }
    return true;
}

void PlayerProfile::ReattachRecord()
{
    if (mFile)
    {
        mFile->LendRecord(mRecord.get());
    }
}

void PlayerProfile::RecordLevelResult(const LevelResult& result)
{
    if (mRecord)
    {
        mRecord->RecordLevelResult(result);
    }
}

bool PlayerProfile::IsUnlockAll() const
{
    return mName == gUnlockAllName;
}

// Answers the highest difficulty recorded for the level. RecordLevelResult raises that entry for
// lost levels as well as won ones, so it does not prove a win.
int32_t PlayerProfile::GetMaxDifficulty(int32_t level) const
{
    if (IsUnlockAll())
    {
        return kUnlockedDifficulty;
    }
    // Entries are 4-byte integers: level 3 has index 2 and is read 8 bytes into the table.
    return mRecord ? mRecord->GetInt(kDifficultyPerLevel + 4 * LevelIndex(level)) : 0;
}

bool PlayerProfile::IsLevelUnlocked(int32_t level) const
{
    int n = LevelIndex(level);
    // Index 0 is open to everyone because there is no earlier level to win; without this test the
    // lookup below would use index -1. As LevelIndex clamps, level 0 and negative numbers count as
    // open too.
    if (IsUnlockAll() || (mName == gUnlockFirstLevelsName && n < kFirstLevelsUnlocked) || n == 0)
    {
        return true;
    }
    // A level opens when the one before it has been won.
    return mRecord && mRecord->GetInt(kWinsPerLevel + 4 * (n - 1)) > 0;
}

// The level number plays no part: animatics open only by the profile's name, not by progress.
bool PlayerProfile::IsAnimaticUnlocked(int32_t) const
{
    return IsUnlockAll();
}

// Rebuilds the binding table from the defaults plus a short list of changes, then sets the
// matching options. The name is compared in lower case, and an unknown one returns before anything
// is written. The sensitivities are not touched.
void PlayerProfile::LoadControllerTemplate(const String& name)
{
    if (!mRecord)
    {
        return;
    }
    String lower = name.GetLower();
    struct Change
    {
        int mIndex;
        int32_t mCode;
    };
    // Each pair is an index into the binding table and the key code to put there; indexes not
    // listed keep their default.
    static const Change kSingleHandedLayout[] = {{0, -101}, {1, 103}, {2, 101}, {3, -100}, {4, 10},
                                                 {11, 2},   {13, 3},  {14, 7},  {15, -102}};
    static const Change kTwoHandedAlt[] = {{1, 103}, {3, -100}};
    const Change* changes = nullptr;
    int count = 0;
    bool autoLevel = false;
    bool crouchToggle = false;
    bool singleHanded = false;
    // This layout is the plain defaults, so the branch stays empty: no changes and the three flags
    // false. It must still be listed, or the name would fall into the final branch and be ignored.
    if (lower == "twohanded")
    {
    }
    else if (lower == "singlehanded")
    {
        changes = kSingleHandedLayout;
        count = int(std::size(kSingleHandedLayout));
        autoLevel = crouchToggle = singleHanded = true;
    }
    else if (lower == "twohandedalt")
    {
        changes = kTwoHandedAlt;
        count = int(std::size(kTwoHandedAlt));
        autoLevel = true;
    }
    else
    {
        return;
    }
    int32_t bindings[kBindingCount];
    // Starting from the defaults rather than the player's table makes the result independent of
    // earlier edits. For "twohandedalt", entry 1 becomes 103, entry 3 becomes -100 and the rest
    // are defaults.
    ControllerBindings::SetDefaults(bindings);
    for (int i = 0; i < count; ++i)
    {
        bindings[changes[i].mIndex] = changes[i].mCode;
    }
    mRecord->SetBindings(bindings);
    mRecord->SetBool(kVibration, true);
    mRecord->SetBool(kAutoLevel, autoLevel);
    mRecord->SetBool(kAutoReload, true);
    mRecord->SetBool(kCrouchToggle, crouchToggle);
    mRecord->SetBool(kSingleHanded, singleHanded);
}

void PlayerProfile::StoreControllerConfig()
{
    // Dropped first, so that a call without a record leaves no older snapshot behind.
    mStoredCopy.reset();
    if (mRecord)
    {
        // Copies the whole record, though the comparison and the restore use only its controller
        // part.
        mStoredCopy = std::make_unique<PlayerProfileRecord>(*mRecord);
    }
}

// Answers kNoKey for an index outside the table or when there is no record, so callers need not
// check either first.
int32_t PlayerProfile::GetBinding(int action)
{
    if (!mRecord || action < 0 || action >= ProfileRecordLayout::kBindingCount)
    {
        return ControllerBindings::kNoKey;
    }
    int32_t bindings[ProfileRecordLayout::kBindingCount];
    mRecord->GetBindings(bindings);
    return bindings[action];
}

void PlayerProfile::SetBinding(int action, int32_t code)
{
    if (!mRecord || action < 0 || action >= ProfileRecordLayout::kBindingCount)
    {
        return;
    }
    int32_t bindings[ProfileRecordLayout::kBindingCount];
    mRecord->GetBindings(bindings);
    bindings[action] = code;
    mRecord->SetBindings(bindings);
}

// Without a snapshot to compare with, the answer is true, so StoreControllerConfig has to run
// before the edits for a false answer to be possible. The comparison is by bytes: an edit that is
// undone by hand counts as unchanged again.
bool PlayerProfile::IsControllerConfigChanged() const
{
    if (!mStoredCopy || !mRecord)
    {
        return true;
    }
    return std::memcmp(mRecord->GetBytes() + kControllerPart, mStoredCopy->GetBytes() + kControllerPart,
                       kControllerPartLength) != 0;
}

void PlayerProfile::RestoreControllerConfig()
{
    if (mStoredCopy && mRecord)
    {
        // Only the controller part goes back, so level results recorded since the snapshot
        // survive. The snapshot is kept and can be restored again.
        std::memcpy(mRecord->GetBytes() + kControllerPart, mStoredCopy->GetBytes() + kControllerPart,
                    kControllerPartLength);
    }
}

String PlayerProfile::GetPassword() const
{
    return mRecord ? mRecord->GetPassword() : String();
}

String PlayerProfile::GetUniverseName() const
{
    return mRecord ? mRecord->GetUniverseName() : String();
}

String PlayerProfile::GetTVRSDNS() const
{
    return mRecord ? mRecord->GetServer() : String();
}

int32_t PlayerProfile::GetTVRSPort() const
{
    return mRecord ? mRecord->GetInt(kServerPort) : 0;
}

// The result is 0 whether or not there was a record to change, so it tells the script nothing
// about success.
int32_t PlayerProfile::InvalidateSaveGame()
{
    if (mRecord)
    {
        mRecord->InvalidateSavedGame();
    }
    return 0;
}

int32_t PlayerProfile::GetSavedLevel() const
{
    return mRecord ? mRecord->GetInt(kSavedLevel) : 0;
}

String PlayerProfile::GetSavedWeapon(int32_t index) const
{
    // The mask keeps the index within 0 to 3 by wrapping, not clamping: 5 reads slot 1 and -1
    // reads slot 3.
    return mRecord ? GetWeaponTypeName(mRecord->GetInt(kSavedWeapons + 4 * (index & 3))) : String();
}

int32_t PlayerProfile::GetSavedAmmo(int32_t weapon, int32_t mode) const
{
    // A weapon has two 4-byte counts side by side, 8 bytes in all. Weapon 2 with mode 1 is read at
    // 16 + 4 = 20 bytes into the table.
    return mRecord ? mRecord->GetInt(kSavedAmmunition + 8 * (weapon & 3) + 4 * (mode & 1)) : 0;
}

float PlayerProfile::GetSavedHealth() const
{
    return ReadFloat(kSavedHealth);
}

String PlayerProfile::GetSavedCharacter() const
{
    // A missing record is looked up as code 0, and a code without a case of its own reads as
    // Corwell.
    switch (mRecord ? mRecord->GetInt(kSavedCharacter) : 0)
    {
        case kCharacterKovra:
            return String("Kovra");
        case kCharacterVelnir:
            return String("Velnir");
        case kCharacterYrsel:
            return String("Yrsel");
        default:
            return String("Corwell");
    }
}

// The pointer leads into the live record: it shows later edits and is valid only until Initialize
// replaces the record or the profile is destroyed.
const uint8_t* PlayerProfile::GetControllerConfig() const
{
    return mRecord ? mRecord->GetBytes() + kControllerPart : nullptr;
}

void PlayerProfile::ResetControllerConfig()
{
    if (mRecord)
    {
        mRecord->ResetControllerConfig();
    }
}

void PlayerProfile::WriteBool(int offset, bool on)
{
    if (mRecord)
    {
        mRecord->SetBool(offset, on);
    }
}

void PlayerProfile::WriteFloat(int offset, float value)
{
    if (mRecord)
    {
        mRecord->SetFloat(offset, value);
    }
}

void PlayerProfile::SetVibration(bool on)
{
    WriteBool(kVibration, on);
}

// Handedness is kept twice, as an option flag and in the layout of the binding table. Both are
// updated here because GetActionOfKey judges by the table while IsLeftHanded reads the flag.
void PlayerProfile::SetLeftHanded(bool on)
{
    if (!mRecord)
    {
        return;
    }
    mRecord->SetBool(kLeftHanded, on);
    int32_t bindings[kBindingCount];
    mRecord->GetBindings(bindings);
    ControllerBindings::SetLeftHanded(bindings, on);
    mRecord->SetBindings(bindings);
}

// Looks the option up without regard to case, first among the flags, then the named bindings, then
// the application's switches. An empty text can mean no record, an unknown option or a switch that
// could not be read.
String PlayerProfile::ReadControllerSettings(const String& option) const
{
    if (!mRecord)
    {
        return String();
    }
    const struct
    {
        const char* mName;
        int mOffset;
    } flags[] = {{"Auto-Level", kAutoLevel},   {"Auto-Reload", kAutoReload}, {"Invert Look", kInvertLook},
                 {"Left handed", kLeftHanded}, {"Vibration", kVibration},    {"SingleHanded", kSingleHanded}};
    for (const auto& flag : flags)
    {
        if (option.EqualsNoCase(flag.mName))
        {
            return BoolText(mRecord->GetBool(flag.mOffset));
        }
    }
    for (int i = 0; i < int(std::size(kBindingOptions)); ++i)
    {
        if (option.EqualsNoCase(kBindingOptions[i]))
        {
            // "Reload" is entry 7 of the names, so it reads binding 5 + 7 = 12, stored 48 bytes
            // into the table.
            return ControllerBindings::KeyCodeToName(mRecord->GetInt(kBindings + 4 * (kFirstNamedBinding + i)));
        }
    }
    GameSystem* application = GetApplication();
    for (const auto& entry : kSwitchOptions)
    {
        if (option.EqualsNoCase(entry[0]))
        {
            String text;
            if (application)
            {
                (void)application->GetAttributeText(entry[1], text); // an unknown name leaves the text empty
            }
            return text;
        }
    }
    // "Stance toggle" reads as the empty text, though it can be set.
    return String();
}

void PlayerProfile::UnbindControllerKey(int32_t code)
{
    if (!mRecord)
    {
        return;
    }
    int32_t bindings[kBindingCount];
    mRecord->GetBindings(bindings);
    ControllerBindings::Unbind(bindings, code);
    mRecord->SetBindings(bindings);
}

// Accepts the option names that ReadControllerSettings knows, plus "Stance toggle". A name that
// matches nothing changes nothing and is not reported.
void PlayerProfile::WriteControllerSettings(const String& option, const String& value)
{
    if (!mRecord)
    {
        return;
    }
    bool on = false;
    // Text that is no boolean switches a boolean option off, since the branches store isBool &&
    // on. Key options ignore both variables and read the value as a key name.
    bool isBool = ParseBool(value, on);
    int32_t bindings[kBindingCount];
    mRecord->GetBindings(bindings);
    if (option.EqualsNoCase("Auto-Level"))
    {
        mRecord->SetBool(kAutoLevel, isBool && on);
    }
    else if (option.EqualsNoCase("Auto-Reload"))
    {
        mRecord->SetBool(kAutoReload, isBool && on);
    }
    else if (option.EqualsNoCase("Invert Look"))
    {
        mRecord->SetBool(kInvertLook, isBool && on);
        // The inversion is also held in the binding table, so the flag and the table are written
        // together.
        ControllerBindings::SetInvertLook(bindings, isBool && on);
        mRecord->SetBindings(bindings);
    }
    else if (option.EqualsNoCase("Left handed"))
    {
        // SetLeftHanded reads and writes the table itself. The local copy is out of date
        // afterwards and must not be written back.
        SetLeftHanded(isBool && on);
    }
    else if (option.EqualsNoCase("Vibration"))
    {
        // The record keeps the player's choice, and the application's rumble attribute is set as
        // well so that the running game follows it.
        mRecord->SetBool(kVibration, isBool && on);
        if (GameSystem* application = GetApplication())
        {
            (void)application->SetAttributeText(kRumbleEnable, BoolText(isBool && on)); // the attribute exists
        }
    }
    else if (option.EqualsNoCase("Stance toggle"))
    {
        mRecord->SetBool(kCrouchToggle, isBool && on);
    }
    else if (option.EqualsNoCase("SingleHanded"))
    {
        mRecord->SetBool(kSingleHanded, isBool && on);
    }
    else
    {
        for (int i = 0; i < int(std::size(kBindingOptions)); ++i)
        {
            if (option.EqualsNoCase(kBindingOptions[i]))
            {
                // "Primary Fire" is entry 1, so its key goes to binding 6. The other entries are
                // written back as they were read.
                bindings[kFirstNamedBinding + i] = ControllerBindings::KeyNameToCode(value);
                mRecord->SetBindings(bindings);
                return;
            }
        }
        GameSystem* application = GetApplication();
        for (const auto& entry : kSwitchOptions)
        {
            if (option.EqualsNoCase(entry[0]) && application)
            {
                (void)application->SetAttributeText(entry[1], BoolText(isBool && on)); // the attribute exists
            }
        }
    }
}

// Searches the named bindings in table order, so a key bound to several actions answers with the
// first of them. The sticks are tried only after that.
String PlayerProfile::GetActionOfKey(const String& keyName) const
{
    if (!mRecord)
    {
        return String();
    }
    for (int i = 0; i < int(std::size(kBindingActions)); ++i)
    {
        String bound = ControllerBindings::KeyCodeToName(mRecord->GetInt(kBindings + 4 * (kFirstNamedBinding + i)));
        // A binding whose key has no name is skipped; otherwise an empty key name would match it.
        if (bound.GetLength() > 0 && keyName.EqualsNoCase(bound))
        {
            return String(kBindingActions[i]);
        }
    }
    int32_t bindings[kBindingCount];
    mRecord->GetBindings(bindings);
    bool leftHanded = ControllerBindings::IsLeftHanded(bindings);
    if (keyName.EqualsNoCase("LeftStick"))
    {
        return String(leftHanded ? "Look" : "Move");
    }
    if (keyName.EqualsNoCase("RightStick"))
    {
        return String(leftHanded ? "Move" : "Look");
    }
    return String();
}

String PlayerProfile::GetStatisticText(int32_t table, int32_t statistic) const
{
    // The leading :: is needed because this method hides the free function of the same name.
    return mRecord ? ::GetStatisticText(*mRecord, table, statistic) : String();
}
