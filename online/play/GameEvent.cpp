/*
 * Sorts game-event codes and turns payload values into bytes and back. The writing side starts
 * with BeginGameEvent and appends values; GameEventReader takes them out in the same order. The
 * integer and float reads rest on ReadU32, and a failed read sets a flag that nothing here clears,
 * so a caller can chain reads and test once.
 */
#include "online/play/GameEvent.h"

#include <cmath>
#include <cstring>

bool IsKnownGameEvent(int32_t code)
{
    return code >= 0 && code < kGameEventCodeCount && code != 2;
}

bool IsHostOnlyGameEvent(int32_t code)
{
    // The range test relies on the enum's order: codes 3 to 12 are the pickup, respawn, switch and
    // flag events.
    return code == PlayersPlacedEvent || (code >= HealthPickupTakenEvent && code <= FlagReturnedEvent) ||
           code == RespawnRequestEvent || code == WorldSnapshotEvent;
}

void BeginGameEvent(MessageStream& stream, int32_t code)
{
    stream.AppendInt32(0);
    stream.AppendInt32(code);
}

void AppendPosition(MessageStream& stream, const Vector3& position)
{
    stream.AppendFloat(position.x);
    stream.AppendFloat(position.y);
    stream.AppendFloat(position.z);
}

void AppendOrientation(MessageStream& stream, const Quaternion& orientation)
{
    stream.AppendFloat(orientation.x);
    stream.AppendFloat(orientation.y);
    stream.AppendFloat(orientation.z);
    stream.AppendFloat(orientation.w);
}

bool GameEventReader::Fail()
{
    mFailed = true;
    return false;
}

bool GameEventReader::ReadU32(uint32_t& value)
{
    value = 0;
    if (mFailed || mStream.BytesLeft() < 4)
    {
        return Fail();
    }
    uint8_t bytes[4];
    mStream.ReadBytes(bytes, 4);
    // Built byte by byte, so the console's own byte order does not matter: 2C 01 00 00 gives 300.
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool GameEventReader::ReadI32(int32_t& value)
{
    uint32_t word = 0;
    const bool read = ReadU32(word);
    value = static_cast<int32_t>(word);
    return read;
}

bool GameEventReader::ReadU8(uint8_t& value)
{
    value = 0;
    if (mFailed || mStream.BytesLeft() < 1)
    {
        return Fail();
    }
    mStream.ReadBytes(&value, 1);
    return true;
}

bool GameEventReader::ReadFloat(float& value)
{
    uint32_t word = 0;
    value = 0.0f;
    if (!ReadU32(word))
    {
        return false;
    }
    float read = 0.0f;
    std::memcpy(&read, &word, 4);
    if (!std::isfinite(read))
    {
        return Fail();
    }
    value = read;
    return true;
}

bool GameEventReader::ReadString(String& text)
{
    if (mFailed)
    {
        text = String();
        return false;
    }
    // The position must advance by the text's length and its NUL: "abc" has to use up 4 bytes,
    // otherwise the text is refused.
    const int start = mStream.GetReadPosition();
    if (!mStream.ReadString(text) || text.GetLength() > kMaxEventText ||
        mStream.GetReadPosition() - start != text.GetLength() + 1)
    {
        text = String();
        return Fail();
    }
    return true;
}

bool GameEventReader::ReadPosition(Vector3& position)
{
    return ReadFloat(position.x) && ReadFloat(position.y) && ReadFloat(position.z);
}

bool GameEventReader::ReadOrientation(Quaternion& orientation)
{
    return ReadFloat(orientation.x) && ReadFloat(orientation.y) && ReadFloat(orientation.z) && ReadFloat(orientation.w);
}

bool GameEventReader::ReadCount(uint32_t& count, uint32_t maximum, int minEntryBytes)
{
    if (!ReadU32(count))
    {
        return false;
    }
    // With 20 bytes left and entries of 9, two fit, so a count of 3 fails before the caller loops
    // over it.
    if (count > maximum || (minEntryBytes > 0 && count > uint32_t(mStream.BytesLeft() / minEntryBytes)))
    {
        count = 0;
        return Fail();
    }
    return true;
}
