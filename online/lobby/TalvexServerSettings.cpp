/*
 * Builds and edits the 256-byte connection record by viewing the object's raw bytes as a
 * ServerConnectionRecord. A record starts with an empty host and port 0, then takes a whole server
 * block or a host and port set singly. Copying a block replaces both, so single changes must come
 * after it.
 */
#include "online/lobby/TalvexServerSettings.h"

#include "host/talvex/TalvexLobby.h"

#include <cstring>

// These tie the header's plain numbers to the real layout; a record that changes shape stops the
// build.
static_assert(TalvexServerSettings::kRecordBytes == sizeof(ServerConnectionRecord));
static_assert(TalvexServerSettings::kHostOffset == offsetof(ServerConnectionRecord, mHost));
static_assert(TalvexServerSettings::kPortOffset == offsetof(ServerConnectionRecord, mPort));
static_assert(TalvexServerSettings::kSessionKeyOffset == offsetof(ServerConnectionRecord, mSessionKey));
static_assert(TalvexServerSettings::kSizeOffset == offsetof(ServerConnectionRecord, mSize));
static_assert(TalvexServerSettings::kServerBlockBytes == kServerBlockBytes);

DROVMARK_DEFINE_CLASS(TalvexServerSettings, CoreObject)
{
    DROVMARK_CLASS_FLAGS(TalvexServerSettings::kClassFlags);
}

namespace
{
ServerConnectionRecord& AsRecord(uint8_t* bytes)
{
    return *reinterpret_cast<ServerConnectionRecord*>(bytes);
}
const ServerConnectionRecord& AsRecord(const uint8_t* bytes)
{
    return *reinterpret_cast<const ServerConnectionRecord*>(bytes);
}
} // namespace

TalvexServerSettings::TalvexServerSettings()
{
    ServerConnectionRecord& record = AsRecord(mRecord);
    TalvexMakeServerAddress(&record, "", 0, "", 1);
    TalvexInitServerSettings(mRecord + kServerClientPartOffset);
    // Written last, so the size word holds 256 whatever the two calls above put there.
    record.mSize = static_cast<int32_t>(kRecordBytes);
}

void TalvexServerSettings::CopyServerRecord(const uint8_t* block)
{
    std::memset(mRecord, 0, sizeof mRecord);
    std::memcpy(mRecord, block, kServerBlockBytes);
    // The size word at 240 lies beyond the 156 copied bytes, so the clearing wiped it and it must
    // be put back. The block must not point into this record, which is cleared before the copy.
    AsRecord(mRecord).mSize = static_cast<int32_t>(kRecordBytes);
}

void TalvexServerSettings::SetHostName(const String& host)
{
    ServerConnectionRecord& record = AsRecord(mRecord);
    std::memset(record.mHost, 0, sizeof record.mHost);
    // One byte is held back for the ending zero: in a 16-byte field, a name of 20 characters keeps
    // its first 15.
    std::strncpy(record.mHost, host.GetText(), sizeof record.mHost - 1);
}

void TalvexServerSettings::SetPort(int32_t port)
{
    AsRecord(mRecord).mPort = port;
}

String TalvexServerSettings::GetHostName() const
{
    const ServerConnectionRecord& record = AsRecord(mRecord);
    // A copied server block may fill the host field without an ending zero; the extra byte
    // supplies one.
    char host[sizeof record.mHost + 1] = {};
    std::memcpy(host, record.mHost, sizeof record.mHost);
    return String(host);
}

int32_t TalvexServerSettings::GetPort() const
{
    return AsRecord(mRecord).mPort;
}
