#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstddef>
#include <cstdint>

// The lobby client's connection record of one server: the authentication server the player names, the lobby server a
// login answer names, a chat channel's server. A connect request connects with a copy of its record. The record's
// 256 bytes belong to the lobby client but for the server block (its first 156 bytes, as login and channel answers
// carry it), the host text at 8, the port at 24, the session key or ticket at 120 and the size word 256 at 240.
class TalvexServerSettings : public CoreObject
{
    DROVMARK_DECLARE_CLASS(TalvexServerSettings)

public:
    static constexpr uint32_t kClassFlags = 0x100;
    static constexpr size_t kRecordBytes = 256;
    static constexpr size_t kServerBlockBytes = 156;
    static constexpr size_t kHostOffset = 8;
    static constexpr size_t kHostBytes = 16;
    static constexpr size_t kPortOffset = 24;
    static constexpr size_t kSessionKeyOffset = 120;
    static constexpr size_t kSizeOffset = 240;

    TalvexServerSettings();

    // The record becomes the block followed by zeros, but for the size word.
    void CopyServerRecord(const uint8_t* block);
    void SetHostName(const String& host);
    void SetPort(int32_t port);

    String GetHostName() const;
    int32_t GetPort() const;
    const uint8_t* GetRecord() const { return mRecord; }

private:
    alignas(8) uint8_t mRecord[kRecordBytes] = {};
};
