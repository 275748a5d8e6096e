#pragma once

#include "base/containers/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// One online game as the lobby's game requests read and write it: the 208-byte create-game record that goes out as
// it lies, the 156-byte world connection block the session component joins with, the 384-byte world update, and the
// fields a list entry or a game-information answer sets. This is the seam to the game settings record of the
// records folder (GameSettings, DrovmarkGameSettings): until those classes take its place, LobbyGameRecordSettings
// keeps the same byte layouts, and the game states make new list entries through the factory below.
class LobbyGameSettings
{
public:
    static constexpr size_t kLobbyRecordBytes = 208;
    static constexpr size_t kWorldBlockBytes = 156;
    static constexpr size_t kWorldUpdateBytes = 384;

    virtual ~LobbyGameSettings() = default;

    virtual uint8_t* GetLobbyGameRecord() = 0;
    virtual uint8_t* GetWorldConnectionBlock() = 0;
    // Zeroes the record and fills it from the settings (the session key is written over its start by the sender).
    virtual void BuildWorldUpdateRecord(uint8_t* record) const = 0;

    virtual int32_t GetWorldId() const = 0;
    virtual void SetWorldId(int32_t worldId) = 0;
    virtual void SetGameName(const String& name) = 0;
    virtual void SetPlayerCount(int32_t count) = 0;
    virtual void SetMinPlayers(int32_t count) = 0;
    virtual void SetMaxPlayers(int32_t count) = 0;
    virtual void SetSettingsText(const String& text) = 0;
    virtual const String& GetSettingsText() const = 0;
    virtual void SetLevel(int32_t level) = 0;
    virtual void SetSkillLevel(int32_t level) = 0;
    virtual void SetWorldStatus(int32_t status) = 0;
    virtual void SetRules(int32_t rules) = 0;
    virtual void SetGeneric1(int32_t value) = 0;
    virtual void SetGeneric2(int32_t value) = 0;
    virtual void SetGeneric3(int32_t value) = 0;

    // The maker of a game list's entries (null: LobbyGameRecordSettings).
    using Factory = std::function<std::shared_ptr<LobbyGameSettings>()>;
    static void SetFactory(Factory factory);
    static std::shared_ptr<LobbyGameSettings> Create();
};

// The settings over the records' byte layouts alone.
class LobbyGameRecordSettings final : public LobbyGameSettings
{
public:
    LobbyGameRecordSettings();

    uint8_t* GetLobbyGameRecord() override { return mRecord; }
    uint8_t* GetWorldConnectionBlock() override { return mBlock; }
    void BuildWorldUpdateRecord(uint8_t* record) const override;

    int32_t GetWorldId() const override { return mWorldId; }
    void SetWorldId(int32_t worldId) override { mWorldId = worldId; }
    void SetGameName(const String& name) override;
    String GetGameName() const;
    void SetPassword(const String& password);
    void SetPlayerCount(int32_t count) override { mPlayerCount = count; }
    int32_t GetPlayerCount() const { return mPlayerCount; }
    void SetMinPlayers(int32_t count) override;
    void SetMaxPlayers(int32_t count) override;
    void SetSettingsText(const String& text) override { mSettingsText = text; }
    const String& GetSettingsText() const override { return mSettingsText; }
    void SetLevel(int32_t level) override;
    void SetSkillLevel(int32_t level) override;
    void SetWorldStatus(int32_t status) override { mWorldStatus = status; }
    int32_t GetWorldStatus() const { return mWorldStatus; }
    void SetRules(int32_t rules) override;
    void SetGeneric1(int32_t value) override;
    void SetGeneric2(int32_t value) override;
    void SetGeneric3(int32_t value) override;
    int32_t GetRecordWord(size_t offset) const;

private:
    void PutWord(size_t offset, int32_t value);

    alignas(4) uint8_t mRecord[kLobbyRecordBytes] = {};
    int32_t mWorldId = 0;
    int32_t mPlayerCount = 0;
    String mSettingsText;
    int32_t mWorldStatus = 1;
    alignas(4) uint8_t mBlock[kWorldBlockBytes] = {};
};
