#pragma once

#include "base/containers/String.h"
#include "base/system/ByteOrder.h"

#include <cstddef>
#include <cstdint>

// The three records of an online game that cross to the lobby middleware as bytes: the create-game record, the game
// world's connection block and the world update record. Each is its bytes, little-endian, with its fields at fixed
// offsets, written and read through the accessors below and never overlaid by a struct. Every text field holds its
// text NUL-terminated inside the field: a longer text is cut to the field less one byte, and a text read back stops
// at the first NUL or at that length, whatever bytes the record arrived with.

// Byte helpers of the records.
// The text is copied up to its first NUL and cut to size - 1 characters; the rest of the field is zeroed.
void WriteRecordText(uint8_t* bytes, size_t offset, size_t size, const String& text);
String ReadRecordText(const uint8_t* bytes, size_t offset, size_t size);

// The create-game record, which the create-game request sends as it lies.
struct LobbyGameRecord
{
    static constexpr size_t kSize = 208;

    static constexpr size_t kMessageIdOffset = 0;
    static constexpr size_t kMessageIdSize = 21;
    static constexpr size_t kSessionKeyOffset = 21;
    static constexpr size_t kSessionKeySize = 17;
    static constexpr size_t kTitleIdOffset = 40; // after two bytes of zero
    static constexpr size_t kMinPlayersOffset = 44;
    static constexpr size_t kMaxPlayersOffset = 48;
    static constexpr size_t kLevelOffset = 52;
    static constexpr size_t kGameNameOffset = 56;
    static constexpr size_t kGameNameSize = 64;
    static constexpr size_t kPasswordOffset = 120;
    static constexpr size_t kPasswordSize = 32;
    static constexpr size_t kUnusedTextOffset = 152; // a text field this program never fills
    static constexpr size_t kUnusedTextSize = 32;
    static constexpr size_t kSkillLevelOffset = 184;
    static constexpr size_t kRulesOffset = 188;
    static constexpr size_t kGeneric1Offset = 192;
    static constexpr size_t kGeneric2Offset = 196;
    static constexpr size_t kGeneric3Offset = 200;
    static constexpr size_t kWorldKindOffset = 204;

    // What the world kind word always holds.
    static constexpr int32_t kWorldKind = 4;

    uint8_t mBytes[kSize] = {};

    int32_t GetWord(size_t offset) const { return static_cast<int32_t>(LoadLittleU32(mBytes + offset)); }
    void SetWord(size_t offset, int32_t value) { StoreLittleU32(mBytes + offset, static_cast<uint32_t>(value)); }
};
static_assert(LobbyGameRecord::kMessageIdOffset + LobbyGameRecord::kMessageIdSize ==
              LobbyGameRecord::kSessionKeyOffset);
static_assert(LobbyGameRecord::kSessionKeyOffset + LobbyGameRecord::kSessionKeySize + 2 ==
              LobbyGameRecord::kTitleIdOffset);
static_assert(LobbyGameRecord::kTitleIdOffset + 4 == LobbyGameRecord::kMinPlayersOffset);
static_assert(LobbyGameRecord::kMinPlayersOffset + 4 == LobbyGameRecord::kMaxPlayersOffset);
static_assert(LobbyGameRecord::kMaxPlayersOffset + 4 == LobbyGameRecord::kLevelOffset);
static_assert(LobbyGameRecord::kLevelOffset + 4 == LobbyGameRecord::kGameNameOffset);
static_assert(LobbyGameRecord::kGameNameOffset + LobbyGameRecord::kGameNameSize == LobbyGameRecord::kPasswordOffset);
static_assert(LobbyGameRecord::kPasswordOffset + LobbyGameRecord::kPasswordSize == LobbyGameRecord::kUnusedTextOffset);
static_assert(LobbyGameRecord::kUnusedTextOffset + LobbyGameRecord::kUnusedTextSize ==
              LobbyGameRecord::kSkillLevelOffset);
static_assert(LobbyGameRecord::kSkillLevelOffset + 4 == LobbyGameRecord::kRulesOffset);
static_assert(LobbyGameRecord::kRulesOffset + 4 == LobbyGameRecord::kGeneric1Offset);
static_assert(LobbyGameRecord::kGeneric1Offset + 4 == LobbyGameRecord::kGeneric2Offset);
static_assert(LobbyGameRecord::kGeneric2Offset + 4 == LobbyGameRecord::kGeneric3Offset);
static_assert(LobbyGameRecord::kGeneric3Offset + 4 == LobbyGameRecord::kWorldKindOffset);
static_assert(LobbyGameRecord::kWorldKindOffset + 4 == LobbyGameRecord::kSize);
static_assert(sizeof(LobbyGameRecord) == LobbyGameRecord::kSize);

// Where the session component finds the game world's server when it joins.
struct WorldConnectionBlock
{
    static constexpr size_t kSize = 156;

    static constexpr size_t kAddressKindOffset = 0;
    static constexpr size_t kHostOffset = 8; // after a zero word
    static constexpr size_t kHostSize = 16;
    static constexpr size_t kPortOffset = 24;
    static constexpr size_t kWorldIdOffset = 52; // after 24 bytes of zero; 100 bytes of zero follow

    // The address kind once a server is set.
    static constexpr int32_t kAddressKindServer = 3;

    uint8_t mBytes[kSize] = {};

    int32_t GetWord(size_t offset) const { return static_cast<int32_t>(LoadLittleU32(mBytes + offset)); }
    void SetWord(size_t offset, int32_t value) { StoreLittleU32(mBytes + offset, static_cast<uint32_t>(value)); }
};
static_assert(WorldConnectionBlock::kAddressKindOffset + 8 == WorldConnectionBlock::kHostOffset);
static_assert(WorldConnectionBlock::kHostOffset + WorldConnectionBlock::kHostSize == WorldConnectionBlock::kPortOffset);
static_assert(WorldConnectionBlock::kPortOffset + 4 + 24 == WorldConnectionBlock::kWorldIdOffset);
static_assert(WorldConnectionBlock::kWorldIdOffset + 4 + 100 == WorldConnectionBlock::kSize);
static_assert(sizeof(WorldConnectionBlock) == WorldConnectionBlock::kSize);

// The state of a hosted game as the host reports it to the lobby.
struct GameWorldUpdateRecord
{
    static constexpr size_t kSize = 384;

    static constexpr size_t kSessionKeyOffset = 0;
    static constexpr size_t kSessionKeySize = 17;
    static constexpr size_t kWorldIdOffset = 20; // after three bytes of zero
    static constexpr size_t kPlayerCountOffset = 24;
    static constexpr size_t kGameNameOffset = 28;
    static constexpr size_t kGameNameSize = 64;
    static constexpr size_t kSettingsTextOffset = 92;
    static constexpr size_t kSettingsTextSize = 255;
    static constexpr size_t kMarkerOffset = 347; // the character '0'
    static constexpr size_t kMinPlayersOffset = 348;
    static constexpr size_t kMaxPlayersOffset = 352;
    static constexpr size_t kLevelOffset = 356;
    static constexpr size_t kSkillLevelOffset = 360;
    static constexpr size_t kRulesOffset = 364;
    static constexpr size_t kGeneric1Offset = 368;
    static constexpr size_t kGeneric2Offset = 372;
    static constexpr size_t kGeneric3Offset = 376;
    static constexpr size_t kWorldStatusOffset = 380;

    uint8_t mBytes[kSize] = {};

    int32_t GetWord(size_t offset) const { return static_cast<int32_t>(LoadLittleU32(mBytes + offset)); }
    void SetWord(size_t offset, int32_t value) { StoreLittleU32(mBytes + offset, static_cast<uint32_t>(value)); }
};
static_assert(GameWorldUpdateRecord::kSessionKeyOffset + GameWorldUpdateRecord::kSessionKeySize + 3 ==
              GameWorldUpdateRecord::kWorldIdOffset);
static_assert(GameWorldUpdateRecord::kWorldIdOffset + 4 == GameWorldUpdateRecord::kPlayerCountOffset);
static_assert(GameWorldUpdateRecord::kPlayerCountOffset + 4 == GameWorldUpdateRecord::kGameNameOffset);
static_assert(GameWorldUpdateRecord::kGameNameOffset + GameWorldUpdateRecord::kGameNameSize ==
              GameWorldUpdateRecord::kSettingsTextOffset);
static_assert(GameWorldUpdateRecord::kSettingsTextOffset + GameWorldUpdateRecord::kSettingsTextSize ==
              GameWorldUpdateRecord::kMarkerOffset);
static_assert(GameWorldUpdateRecord::kMarkerOffset + 1 == GameWorldUpdateRecord::kMinPlayersOffset);
static_assert(GameWorldUpdateRecord::kMinPlayersOffset + 4 == GameWorldUpdateRecord::kMaxPlayersOffset);
static_assert(GameWorldUpdateRecord::kMaxPlayersOffset + 4 == GameWorldUpdateRecord::kLevelOffset);
static_assert(GameWorldUpdateRecord::kLevelOffset + 4 == GameWorldUpdateRecord::kSkillLevelOffset);
static_assert(GameWorldUpdateRecord::kSkillLevelOffset + 4 == GameWorldUpdateRecord::kRulesOffset);
static_assert(GameWorldUpdateRecord::kRulesOffset + 4 == GameWorldUpdateRecord::kGeneric1Offset);
static_assert(GameWorldUpdateRecord::kGeneric1Offset + 4 == GameWorldUpdateRecord::kGeneric2Offset);
static_assert(GameWorldUpdateRecord::kGeneric2Offset + 4 == GameWorldUpdateRecord::kGeneric3Offset);
static_assert(GameWorldUpdateRecord::kGeneric3Offset + 4 == GameWorldUpdateRecord::kWorldStatusOffset);
static_assert(GameWorldUpdateRecord::kWorldStatusOffset + 4 == GameWorldUpdateRecord::kSize);
static_assert(sizeof(GameWorldUpdateRecord) == GameWorldUpdateRecord::kSize);
