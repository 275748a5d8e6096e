#pragma once

#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "online/session/MessageStream.h"

#include <cstdint>

// The numbered game events the consoles of one world send one another as application messages: bytes 0 to 3 the
// length (written by the send), bytes 4 to 7 the code, then the payload. Integers are 32-bit little-endian, floats
// single precision, a text its bytes and one NUL, a position three floats and an orientation four.
enum GameEventCode : int32_t
{
    PlayersJoiningEvent = 0,
    PlayersPlacedEvent = 1,
    // 2 is never sent and the dispatcher does not know it.
    HealthPickupTakenEvent = 3,
    AmmoPickupTakenEvent = 4,
    GrenadePickupTakenEvent = 5,
    WeaponPickupTakenEvent = 6,
    ObjectRespawnedEvent = 7,
    DominationSwitchChangedEvent = 8,
    FlagTakenEvent = 9,
    FlagDroppedEvent = 10,
    FlagSecuredEvent = 11,
    FlagReturnedEvent = 12,
    ActorButtonPulseEvent = 13,
    RespawnRequestEvent = 14,
    PlayerRespawnedEvent = 15,
    WorldSnapshotEvent = 16,
    ChatLineEvent = 17,
    WeaponStateRequestEvent = 18,
    WeaponStateEvent = 19,
    kGameEventCodeCount = 20,
};

// A code the dispatcher knows: 0 to 19 but 2.
bool IsKnownGameEvent(int32_t code);
// An event only the host decides, applied only when the server stamps the host as its sender.
bool IsHostOnlyGameEvent(int32_t code);

// Caps on the counts a message carries, beyond the bytes left: the players of one console, the weapons of one actor.
constexpr uint32_t kMaxEventPlayers = 8;
constexpr uint32_t kMaxEventWeapons = 32;
// The longest text a game event carries; a longer one is refused as the whole message.
constexpr int kMaxEventText = 256;

// Starts a game-event message: the length word (0 until the send writes it) and the code.
void BeginGameEvent(MessageStream& stream, int32_t code);
void AppendPosition(MessageStream& stream, const Vector3& position);
void AppendOrientation(MessageStream& stream, const Quaternion& orientation);

// Reads a received game event's payload. Every read checks what is left; the first read that fails (too few bytes,
// a text without its NUL or over the longest, a float that is not finite, a count over its cap or over what the
// bytes left could hold) marks the reader failed, and every later read fails too, so that a bad message is dropped
// whole before anything of it is applied.
class GameEventReader
{
public:
    explicit GameEventReader(MessageStream& stream) : mStream(stream) {}

    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadU8(uint8_t& value);
    bool ReadFloat(float& value);
    bool ReadString(String& text);
    bool ReadPosition(Vector3& position);
    bool ReadOrientation(Quaternion& orientation);
    // A count of entries each at least minEntryBytes long, at most maximum.
    bool ReadCount(uint32_t& count, uint32_t maximum, int minEntryBytes);

    bool Failed() const { return mFailed; }
    int BytesLeft() const { return mStream.BytesLeft(); }

private:
    bool Fail();

    MessageStream& mStream;
    bool mFailed = false;
};
