/*
 * Ties a stored profile's file id, card device and record together, and turns them into card
 * paths, file bytes and a list of saves. The id comes from a hash of the profile's name and the
 * paths are put together from the id, so after a rename UpdateFileId has to run before the paths
 * follow the new name. The record pointer changes hands through DetachRecord, which frees only an
 * owned record. Profiles found on a card start with an empty record that still has to be loaded.
 */
#include "game/profile/ProfileFile.h"

#include "base/containers/Array.h"
#include "base/containers/Md5.h"
#include "base/containers/TextUtilities.h"
#include "base/files/FileDevice.h"
#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "game/profile/PlayerProfileRecord.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr char kMagic[] = "DVM_PP__";
constexpr int kFileIdLength = 8;

void StoreFloats(uint8_t* out, float a, float b, float c, float d)
{
    const float values[4] = {a, b, c, d};
    std::memcpy(out, values, sizeof(values));
}
} // namespace

ProfileFile::ProfileFile()
{
    // Eight characters without the terminating zero, then the four version bytes, fill the 12-byte
    // header exactly.
    std::memcpy(mHeader, kMagic, 8);
    const uint32_t version = kVersion;
    std::memcpy(mHeader + 8, &version, 4);
}

ProfileFile::~ProfileFile()
{
    DetachRecord();
}

// The stored save time is not carried over, so it is 0 in the copy.
std::unique_ptr<ProfileFile> ProfileFile::Clone() const
{
    auto copy = std::make_unique<ProfileFile>();
    copy->mFileId = mFileId;
    copy->mDevice = mDevice;
    copy->mTimeStamp = mTimeStamp;
    return copy;
}

void ProfileFile::AdoptRecord(std::unique_ptr<PlayerProfileRecord> record)
{
    DetachRecord();
    mRecord = record.release();
    mOwnsRecord = mRecord != nullptr;
}

// The old record goes first, so a record this object already owns must not be passed in: it would
// be freed before its pointer is stored.
void ProfileFile::LendRecord(PlayerProfileRecord* record)
{
    DetachRecord();
    mRecord = record;
    mOwnsRecord = false;
}

void ProfileFile::DetachRecord()
{
    if (mOwnsRecord)
    {
        delete mRecord;
    }
    // With both fields reset, a second call, such as the destructor's, finds nothing to free.
    mRecord = nullptr;
    mOwnsRecord = false;
}

void ProfileFile::UpdateFileId()
{
    mFileId = GetProfileFileId(GetName());
}

void ProfileFile::SetName(const String& name)
{
    if (mRecord)
    {
        mRecord->SetName(name);
    }
}

String ProfileFile::GetName() const
{
    return mRecord ? mRecord->GetName() : String();
}

String ProfileFile::GetPassword() const
{
    return mRecord ? mRecord->GetPassword() : String();
}

String ProfileFile::GetUniverseName() const
{
    return mRecord ? mRecord->GetUniverseName() : String();
}

String ProfileFile::GetServer() const
{
    return mRecord ? mRecord->GetServer() : String();
}

String ProfileFile::GetDirectoryName() const
{
    String name = GetProfileSavePrefix();
    name += mFileId;
    return name;
}

PathString ProfileFile::GetDirectoryPath() const
{
    PathString path(mDevice);
    path += GetDirectoryName();
    path += "/";
    return path;
}

PathString ProfileFile::GetProfilePath() const
{
    PathString path = GetDirectoryPath();
    // The profile file is named as its directory, so the directory name appears twice in the path.
    path += GetDirectoryName();
    return path;
}

PathString ProfileFile::GetPathOf(const char* fileName) const
{
    PathString path = GetDirectoryPath();
    path += fileName;
    return path;
}

String GetProfileSavePrefix()
{
    String prefix("B");
    prefix += gApplicationVersion.mRegionLetter;
    prefix += gApplicationVersion.mProductCode;
    return prefix;
}

String GetProfileFileId(const String& name)
{
    String id;
    // Padding to eight digits matters because EnumerateProfiles takes the last eight characters as
    // the id: hash 0x1A2B gives "00001A2B".
    id.Format("%08X", unsigned(name.GetHash()));
    return id;
}

void BuildProfileFileBytes(const PlayerProfileRecord& record, uint8_t out[ProfileFile::kFileSize])
{
    ProfileFile header;
    std::memcpy(out, header.GetHeader(), ProfileFile::kHeaderSize);
    std::memcpy(out + ProfileFile::kHeaderSize, record.GetBytes(), ProfileRecordLayout::kSize);
    // The digest covers the record alone, not the header, and starts at byte 12 + 1352 = 1364; its
    // 16 bytes end the file at 1380.
    Md5::Digest(out + ProfileFile::kHeaderSize + ProfileRecordLayout::kSize, record.GetBytes(),
                ProfileRecordLayout::kSize);
}

void BuildIconSys(const PlayerProfileRecord& record, uint8_t out[ProfileFile::kIconSysSize])
{
    // Clearing first leaves every byte not written below at zero, which also ends the title and
    // the icon names.
    std::memset(out, 0, ProfileFile::kIconSysSize);
    std::memcpy(out, "PS2D", 4);
    // The title's second line (the name) starts at byte 16 of the title: after the eight-character prefix.
    const uint16_t lineBreak = 16;
    std::memcpy(out + 6, &lineBreak, 2);
    StoreFloats(out + 80, 10, 0, 0, 0);
    StoreFloats(out + 96, 0, 10, -10, 0);
    StoreFloats(out + 112, 0, 10, -10, 0);
    StoreFloats(out + 128, 1, 1, 0, 1);
    StoreFloats(out + 144, 1, 1, 1, 1);
    StoreFloats(out + 160, 1, 1, 1, 1);
    StoreFloats(out + 176, 1, 1, 1, 1);
    String title;
    ToShiftJis(record.GetTitle(), title);
    // The title's field ends at 192 + 68 = 260, where the first icon name begins, so a longer text
    // is cut there.
    std::memcpy(out + 192, title.GetText(), std::min(title.GetLength(), 68));
    const int iconOffsets[3] = {260, 324, 388};
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(out + iconOffsets[i], ProfileFile::kIconNames[i], std::strlen(ProfileFile::kIconNames[i]));
    }
}

void EnumerateProfiles(const String& device, std::vector<std::unique_ptr<ProfileFile>>& profiles)
{
    PathString pattern(device);
    pattern += "*.*";
    Array<FileInfo> files;
    Array<FileInfo> directories;
    FileSystem::ListDirectory(pattern, &files, &directories);
    String prefix = GetProfileSavePrefix();
    for (const Array<FileInfo>* list : {&files, &directories})
    {
        for (int i = 0; i < list->GetCount(); ++i)
        {
            const PathString& path = (*list)[i].mPath;
            String name = path.Mid(device.GetLength());
            // The prefix may stand anywhere in the name, and at least eight characters are needed
            // to take an id from its end.
            if (name.Find(prefix) < 0 || name.GetLength() < kFileIdLength)
            {
                continue;
            }
            auto profile = std::make_unique<ProfileFile>();
            profile->SetFileId(name.Right(kFileIdLength));
            profile->SetDevice(device);
            profile->AdoptRecord(std::make_unique<PlayerProfileRecord>());
            profiles.push_back(std::move(profile));
        }
    }
}
