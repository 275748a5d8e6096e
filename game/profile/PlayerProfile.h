#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/services/PlayerProfileService.h"
#include "game/profile/PlayerProfileRecord.h"

#include <cstdint>
#include <memory>

class ProfileFile;

// The script-visible profile of one player: it owns one PlayerProfileRecord (made by Initialize) and, once the profile
// was found on or written to a memory card, the ProfileFile that says where it is stored, to which it lends its record.
// Menus read and change it through its script methods, properties and options by name; the game description records
// each finished level into it; the memory-card interface binds it to stored profiles. Without a record the properties
// read false or 0 and write nothing, and the other operations answer neutral values.
//
// Two profile names unlock what is otherwise earned: one every level and animatic at difficulty 2, the other the
// first five levels. They are read from the main settings file at start-up ("Marblefoxy" and "Marblefoxy2" unless it
// names others). The online password is kept in the record as the stored format has it; it is never logged or shown,
// and scripts reach it only through GetPassword.
class PlayerProfile : public CoreObject, public PlayerProfileService
{
    DROVMARK_DECLARE_CLASS(PlayerProfile)

public:
    PlayerProfile();
    ~PlayerProfile() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override;

    static void SetUnlockNames(const String& unlockAll, const String& unlockFirstLevels);
    static const String& GetUnlockAllName();
    static const String& GetUnlockFirstLevelsName();

    // Sets the name and makes a new record of the kind with the name's first 24 characters; a stored profile is let
    // go first.
    void Initialize(const String& name, int32_t kind);
    // Binds the profile to a copy of the stored profile's identity and lends it this profile's record; without
    // keepRecord the stored record's bytes and name are taken over. False for a null file or one without a record.
    bool AttachFile(const ProfileFile* file, bool keepRecord);
    ProfileFile* GetFile() const { return mFile.get(); }
    PlayerProfileRecord* GetRecord() const { return mRecord.get(); }
    // Lends the record to the stored profile again (after a command borrowed the stored profile for another record).
    void ReattachRecord();

    void RecordLevelResult(const LevelResult& result);

    // Script methods.
    String GetProfileName() const { return mName; }
    int32_t GetMaxDifficulty(int32_t level) const;
    bool IsLevelUnlocked(int32_t level) const;
    bool IsAnimaticUnlocked(int32_t level) const;
    void LoadControllerTemplate(const String& name);
    void StoreControllerConfig();
    bool IsControllerConfigChanged() const;
    void RestoreControllerConfig();
    String GetPassword() const;
    String GetUniverseName() const;
    String GetTVRSDNS() const;
    int32_t GetTVRSPort() const;
    int32_t InvalidateSaveGame();
    int32_t GetSavedLevel() const;
    String GetSavedWeapon(int32_t index) const;
    int32_t GetSavedAmmo(int32_t weapon, int32_t mode) const;
    float GetSavedHealth() const;
    String GetSavedCharacter() const;

    // The controller part: the 18 bindings followed by the options (88 bytes), null without a record.
    const uint8_t* GetControllerConfig() const;
    bool IsAutoLevel() const { return ReadBool(ProfileRecordLayout::kAutoLevel); }
    bool IsAutoReload() const { return ReadBool(ProfileRecordLayout::kAutoReload); }
    bool IsCrouchToggle() const { return ReadBool(ProfileRecordLayout::kCrouchToggle); }
    bool IsVibration() const { return ReadBool(ProfileRecordLayout::kVibration); }
    bool IsInvertLook() const { return ReadBool(ProfileRecordLayout::kInvertLook); }
    bool IsLeftHanded() const { return ReadBool(ProfileRecordLayout::kLeftHanded); }
    void ResetControllerConfig();
    String ReadControllerSettings(const String& option) const;
    void WriteControllerSettings(const String& option, const String& value);
    // Every function bound to the key loses it (bound to no key); nothing without a record.
    void UnbindControllerKey(int32_t code);
    // One entry of the binding table by its index (0 to 17); nothing without a record or for another index.
    void SetBinding(int action, int32_t code);
    String GetActionOfKey(const String& keyName) const;
    String GetStatisticText(int32_t table, int32_t statistic) const;

    // What the pad controllers read; without a record every action is unbound and every option off.
    int32_t GetBinding(int action) override;
    bool GetVibration() override { return IsVibration(); }
    bool GetAutoLevel() override { return IsAutoLevel(); }
    bool GetInvertLook() override { return IsInvertLook(); }
    bool GetAutoReload() override { return IsAutoReload(); }
    bool GetCrouchToggle() override { return IsCrouchToggle(); }
    float GetYawSensitivity() override { return ReadFloat(ProfileRecordLayout::kYawSensitivity); }
    float GetPitchSensitivity() override { return ReadFloat(ProfileRecordLayout::kPitchSensitivity); }

    // Property accessors.
    void SetVibration(bool on);
    void SetAutoLevel(bool on) { WriteBool(ProfileRecordLayout::kAutoLevel, on); }
    void SetInvertLook(bool on) { WriteBool(ProfileRecordLayout::kInvertLook, on); }
    void SetLeftHanded(bool on);
    void SetAutoReload(bool on) { WriteBool(ProfileRecordLayout::kAutoReload, on); }
    void SetCrouchToggle(bool on) { WriteBool(ProfileRecordLayout::kCrouchToggle, on); }
    void SetYawSensitivity(float value) { WriteFloat(ProfileRecordLayout::kYawSensitivity, value); }
    void SetPitchSensitivity(float value) { WriteFloat(ProfileRecordLayout::kPitchSensitivity, value); }

private:
    bool ReadBool(int offset) const { return mRecord && mRecord->GetBool(offset); }
    float ReadFloat(int offset) const { return mRecord ? mRecord->GetFloat(offset) : 0.0f; }
    void WriteBool(int offset, bool on);
    void WriteFloat(int offset, float value);
    // Lets the stored profile go: its record pointer is cleared before it is deleted.
    void ReleaseFile();
    bool IsUnlockAll() const;

    String mName;
    std::unique_ptr<ProfileFile> mFile;
    std::unique_ptr<PlayerProfileRecord> mRecord;
    std::unique_ptr<PlayerProfileRecord> mStoredCopy;
};
