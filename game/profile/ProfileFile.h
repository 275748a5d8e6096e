#pragma once

#include "base/containers/PathString.h"
#include "base/containers/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlayerProfileRecord;

// One profile stored on a memory card and where it lives. A profile's save is the directory <prefix><id> on the card
// device, where the prefix is "B", the disc's region letter and its product code, and the id the 8 upper-case
// hexadecimal digits of the 31-bit hash of the profile's name. The directory holds the profile file (named as the
// directory: the 12-byte header "DVM_PP__" and version 258, the 1352-byte record, the record's MD5 digest; 1380 bytes),
// "icon.sys" and the three icons copied from "source:memorycard/".
//
// The record a ProfileFile points at is either its own, or lent by a PlayerProfile, which clears the pointer before
// the ProfileFile goes so that the record is freed once, by its owner.
class ProfileFile
{
public:
    static constexpr int kHeaderSize = 12;
    static constexpr int kVersion = 258;
    static constexpr int kDigestSize = 16;
    static constexpr int kFileSize = 1380;
    static constexpr int kIconSysSize = 964;
    static constexpr const char* kIconNames[3] = {"static.icn", "copying.icn", "deleting.icn"};

    ProfileFile();
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    // File id, device and time stamp; no record.
    std::unique_ptr<ProfileFile> Clone() const;

    const uint8_t* GetHeader() const { return mHeader; }
    PlayerProfileRecord* GetRecord() const { return mRecord; }
    int GetRecordSize() const { return mRecord ? kRecordSize : 0; }
    // Takes a record of its own (the old one, if owned, is freed).
    void AdoptRecord(std::unique_ptr<PlayerProfileRecord> record);
    // Points at a record it does not own.
    void LendRecord(PlayerProfileRecord* record);
    // Forgets the record (freeing it when owned): no record, size 0.
    void DetachRecord();

    const String& GetFileId() const { return mFileId; }
    void SetFileId(const String& id) { mFileId = id; }
    // The file id of the record's name.
    void UpdateFileId();
    const String& GetDevice() const { return mDevice; }
    void SetDevice(const String& device) { mDevice = device; }
    int64_t GetTimeStamp() const { return mTimeStamp; }
    void SetTimeStamp(int64_t time) { mTimeStamp = time; }
    // The save time the profile file itself held when it was last loaded (the load then stores the card's time stamp
    // in the record), so that a rewrite of a loaded record can keep the stored bytes as they were.
    int64_t GetStoredSaveTime() const { return mStoredSaveTime; }
    void SetStoredSaveTime(int64_t time) { mStoredSaveTime = time; }

    // Copies at most 24 characters into the record's name field.
    void SetName(const String& name);
    // The record's fields, each read within its field's bound; empty without a record.
    String GetName() const;
    String GetPassword() const;
    String GetUniverseName() const;
    String GetServer() const;

    String GetDirectoryName() const;
    // device + directory name + "/"
    PathString GetDirectoryPath() const;
    PathString GetProfilePath() const;
    PathString GetPathOf(const char* fileName) const;

private:
    static constexpr int kRecordSize = 1352;

    uint8_t mHeader[kHeaderSize];
    PlayerProfileRecord* mRecord = nullptr;
    bool mOwnsRecord = false;
    String mFileId;
    String mDevice;
    int64_t mTimeStamp = -1;
    int64_t mStoredSaveTime = 0;
};

// "B", the region letter and the product code of the running disc.
String GetProfileSavePrefix();
// The 8 hexadecimal digits of a name's hash.
String GetProfileFileId(const String& name);
// The bytes of a profile file for a record: header, record, digest (kFileSize bytes).
void BuildProfileFileBytes(const PlayerProfileRecord& record, uint8_t out[ProfileFile::kFileSize]);
// The save description of a record's save (kIconSysSize bytes).
void BuildIconSys(const PlayerProfileRecord& record, uint8_t out[ProfileFile::kIconSysSize]);
// The saves on the card's root whose names hold the save prefix, each with a new record of its own.
void EnumerateProfiles(const String& device, std::vector<std::unique_ptr<ProfileFile>>& profiles);
