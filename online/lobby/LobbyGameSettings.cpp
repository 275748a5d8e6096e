/*
 * Keeps one game's settings directly in the byte layout of the create-game record, so most setters
 * are a single write at a fixed offset. The world update is assembled on demand from that record
 * plus the world id, player count, settings text and status, which live in members outside it.
 * Create uses the installed factory, or makes the plain record class when none is set.
 */
#include "online/lobby/LobbyGameSettings.h"

#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"

#include <cstring>

namespace
{
LobbyGameSettings::Factory gFactory;

// Offsets into the 208-byte record: the name's 64 bytes fill 56 to 119, right up to the password,
// and the word at 204 ends the record exactly.
constexpr size_t kTitleId = 40;
constexpr size_t kMinPlayers = 44;
constexpr size_t kMaxPlayers = 48;
constexpr size_t kLevel = 52;
constexpr size_t kName = 56;
constexpr size_t kPassword = 120;
constexpr size_t kSkillLevel = 184;
constexpr size_t kRules = 188;
constexpr size_t kGeneric = 192;
constexpr size_t kWorldKind = 204;
} // namespace

void LobbyGameSettings::SetFactory(Factory factory)
{
    gFactory = std::move(factory);
}

std::shared_ptr<LobbyGameSettings> LobbyGameSettings::Create()
{
    return gFactory ? gFactory() : std::make_shared<LobbyGameRecordSettings>();
}

LobbyGameRecordSettings::LobbyGameRecordSettings()
{
    // No setter covers these two words, so they are put in here, over a record its member
    // initialiser has already zeroed.
    PutWord(kTitleId, TalvexGetTitleId());
    PutWord(kWorldKind, 4);
}

void LobbyGameRecordSettings::PutWord(size_t offset, int32_t value)
{
    PutRecordWord(mRecord, offset, value);
}

int32_t LobbyGameRecordSettings::GetRecordWord(size_t offset) const
{
    int32_t value = 0;
    // The offset is not checked; 204 is the last one that leaves room for a whole word.
    std::memcpy(&value, mRecord + offset, sizeof value);
    return value;
}

void LobbyGameRecordSettings::SetGameName(const String& name)
{
    // Keeps at most 63 characters; the zero fill leaves the NUL that GetGameName stops at.
    PutRecordText(mRecord, kName, 64, name.GetText());
}

String LobbyGameRecordSettings::GetGameName() const
{
    return String(reinterpret_cast<const char*>(mRecord + kName));
}

void LobbyGameRecordSettings::SetPassword(const String& password)
{
    PutRecordText(mRecord, kPassword, 32, password.GetText());
}

void LobbyGameRecordSettings::SetMinPlayers(int32_t count)
{
    PutWord(kMinPlayers, count);
}

void LobbyGameRecordSettings::SetMaxPlayers(int32_t count)
{
    PutWord(kMaxPlayers, count);
}

void LobbyGameRecordSettings::SetLevel(int32_t level)
{
    PutWord(kLevel, level);
}

void LobbyGameRecordSettings::SetSkillLevel(int32_t level)
{
    PutWord(kSkillLevel, level);
}

void LobbyGameRecordSettings::SetRules(int32_t rules)
{
    PutWord(kRules, rules);
}

void LobbyGameRecordSettings::SetGeneric1(int32_t value)
{
    PutWord(kGeneric, value);
}

void LobbyGameRecordSettings::SetGeneric2(int32_t value)
{
    PutWord(kGeneric + 4, value);
}

void LobbyGameRecordSettings::SetGeneric3(int32_t value)
{
    PutWord(kGeneric + 8, value);
}

void LobbyGameRecordSettings::BuildWorldUpdateRecord(uint8_t* record) const
{
    // The caller's buffer must hold all 384 bytes. Bytes 0 to 19 get no value below, so they stay
    // zero.
    std::memset(record, 0, kWorldUpdateBytes);
    PutRecordWord(record, 20, mWorldId);
    PutRecordWord(record, 24, mPlayerCount);
    PutRecordText(record, 28, 64, reinterpret_cast<const char*>(mRecord + kName));
    PutRecordText(record, 92, 255, mSettingsText.GetText());
    record[347] = '0';
    // The order here is the update's layout: entry i lands at 348 + 4 * i, so kLevel (i = 2) goes
    // to 356 and the last entry to 376, just before the status at 380.
    const size_t words[] = {kMinPlayers, kMaxPlayers, kLevel,       kSkillLevel,
                            kRules,      kGeneric,    kGeneric + 4, kGeneric + 8};
    for (size_t i = 0; i < 8; ++i)
    {
        PutRecordWord(record, 348 + 4 * i, GetRecordWord(words[i]));
    }
    PutRecordWord(record, 380, mWorldStatus);
}
